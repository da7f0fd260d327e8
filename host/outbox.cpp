#include "host/outbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>
#include <system_error>

#include "host/books.h"
#include "host/game_text.h"
#include "host/hex.h"
#include "host/history.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/imap_inbox.h"
#include "host/mail_access.h"
#include "platform/posix_file.h"
#include "platform/shown_text.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr const char* kAnswersFile = "answers";
// The first line of the answers file: this and the hex of the message's place in the inbox.
constexpr const char* kAnswersFileLine = "file ";
constexpr const char* kTurnExtension = ".turn";
// The To of a turn in the outbox: the address is looked up when it is delivered.
constexpr const char* kPendingAddress = "pending@drex-host.invalid";

std::string RandomHex() {
  std::random_device random;
  std::string hex;
  for (int i = 0; i < 16; ++i) hex += "0123456789abcdef"[random() % 16];
  return hex;
}

std::string DomainOf(std::string_view address) {
  const std::size_t at = address.rfind('@');
  return at == std::string_view::npos ? "drex-host.invalid" : std::string(address.substr(at + 1));
}

// A file of a batch not yet committed: the hidden directory is what makes it whole, so the file
// needs no name of its own while it is written.
void WriteFlushed(const fs::path& path, std::string_view bytes) {
  platform::UniqueFd fd = platform::OpenFile(path, O_WRONLY | O_CREAT | O_EXCL, kPrivateFile);
  if (!fd.valid()) ThrowFileError("Cannot write", path, errno);
  int error = platform::WriteAll(fd.get(), bytes);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && !fd.Close()) error = errno;
  if (error != 0) ThrowFileError("Cannot write", path, error);
}

std::vector<fs::path> Batches(const Installation& installation) {
  std::vector<fs::path> batches;
  std::error_code error;
  for (fs::directory_iterator it(installation.outbox(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().front() != '.' && it->is_directory(error)) {
      batches.push_back(it->path());
    }
  }
  if (error && error != std::errc::no_such_file_or_directory) {
    ThrowFileError("Cannot read", installation.outbox(), error.value());
  }
  std::sort(batches.begin(), batches.end());
  return batches;
}

std::vector<fs::path> TurnFiles(const fs::path& batch) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(batch, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == kTurnExtension) files.push_back(it->path());
  }
  if (error) ThrowFileError("Cannot read", batch, error.value());
  std::sort(files.begin(), files.end());
  return files;
}

// Hands the message to sendmail -t, which takes the addressee from the To header. -oi: a line
// holding a single "." does not end the message; -f: the envelope sender, where a bounce goes.
// $DREX_HOST_SENDMAIL, when set, is the one program used instead of the search (a stand-in, or
// one that is not there, whatever the machine has installed).
void SendWithSendmail(const std::string& bytes, const std::string& sender) {
  std::optional<fs::path> program;
  if (const char* chosen = std::getenv("DREX_HOST_SENDMAIL"); chosen != nullptr && *chosen != 0) {
    std::error_code error;
    if (!fs::is_regular_file(chosen, error)) {
      throw HostError("No sendmail program at " + platform::ShownInMessage(chosen) +
                      " (DREX_HOST_SENDMAIL)");
    }
    program = chosen;
  } else {
    program = FindOnPath("sendmail");
    for (const char* known : {"/usr/sbin/sendmail", "/usr/lib/sendmail"}) {
      std::error_code error;
      if (!program && fs::is_regular_file(known, error)) program = known;
    }
  }
  if (!program) throw HostError("No sendmail program on the PATH or in /usr/sbin");
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) ThrowFileError("Cannot start", *program, errno);
  platform::UniqueFd read_end(pipe_fds[0]);
  platform::UniqueFd write_end(pipe_fds[1]);
  std::string path = program->string();
  std::string name = "sendmail", to_header = "-t", dots = "-oi", from = "-f", address = sender;
  char* argv[] = {name.data(), to_header.data(), dots.data(), from.data(), address.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) ThrowFileError("Cannot start", *program, errno);
  if (pid == 0) {
    if (::dup2(read_end.get(), STDIN_FILENO) < 0) ::_exit(126);
    ::execv(path.c_str(), argv);
    ::_exit(127);
  }
  read_end.Close();
  // A sendmail that stops reading must not kill this program with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const int write_error = platform::WriteAll(write_end.get(), bytes);
  write_end.Close();
  ::sigaction(SIGPIPE, &previous, nullptr);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) ThrowFileError("Cannot wait for", *program, errno);
  }
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    throw HostError(path + " failed (" +
                    (WIFEXITED(wstatus) ? "status " + std::to_string(WEXITSTATUS(wstatus))
                                        : "signal " + std::to_string(WTERMSIG(wstatus))) +
                    ")");
  }
  if (write_error != 0) ThrowFileError("Cannot write to", *program, write_error);
}

// The answered turn in the inbox: where it was taken from, else under its unique name wherever a
// mail client has moved it since. Only a file that holds the turn's bytes is it: another
// message may share the unique name (the part before ":").
std::optional<Maildir::Message> AnsweredMessage(const Maildir& inbox, const std::string& first_line,
                                                const std::string& received) {
  const auto holds_turn = [&](const Maildir::Message& message) {
    try {
      const std::optional<std::string> bytes =
          ReadFileIfPresent(message.path, kTurnMessageLimitBytes);
      return bytes && (received.empty() || *bytes == received);
    } catch (const HostError&) {
      return false;  // gone, or replaced by something that is no message
    }
  };
  std::string unique = first_line;
  if (first_line.rfind(kAnswersFileLine, 0) == 0) {
    const std::optional<std::string> name =
        BytesOfHex(std::string_view(first_line).substr(std::string_view(kAnswersFileLine).size()));
    if (!name) return std::nullopt;
    const std::optional<Maildir::Message> taken = inbox.MessageAt(*name);
    if (taken && holds_turn(*taken)) return taken;
    unique = fs::path(*name).filename().string();
    unique = unique.substr(0, unique.find(':'));
  }
  std::optional<Maildir::Message> found = inbox.FindByUnique(unique);
  if (found && holds_turn(*found)) return found;
  return std::nullopt;
}

// Books the incoming turn a batch answers as answered and keeps it in the history; then flags
// it seen in the inbox. Done again after a kill, it finds its work done. The notice of a flag
// that could not be set, or "": then the batch keeps its answer, so the next command tries again.
std::string FinishAnswered(const Installation& installation, const fs::path& batch) {
  const std::optional<std::string> answers =
      ReadFileIfPresent(batch / kAnswersFile, 2 * kTurnMessageLimitBytes);
  if (!answers) return "";
  // "file <hex of new/NAME or cur/NAME>\n<the turn's bytes>"; an older host's batch names the
  // message by its unique name.
  const std::size_t newline = answers->find('\n');
  const Maildir inbox(installation.settings().inbox);
  std::string received =
      newline == std::string::npos ? std::string() : answers->substr(newline + 1);
  const std::optional<Maildir::Message> message =
      AnsweredMessage(inbox, answers->substr(0, newline), received);
  ParsedTurn parsed = ParseTurnMessage(received);
  if (!parsed.turn && message) {
    // A batch of an older host holds only the name and the flags: the turn is in the inbox.
    received = ReadExistingFile(message->path, kTurnMessageLimitBytes);
    parsed = ParseTurnMessage(received);
  }
  if (parsed.turn) {
    History(installation.history()).Record(Direction::kReceived, *parsed.turn, received);
    Books(installation.books()).Write(BookEntryOf(*parsed.turn, BookState::kAnswered));
  }
  // The copy of an IMAP folder's turn: the folder's books keep the keyword due until the
  // server takes it, so the batch need not.
  if (installation.settings().imap) {
    const std::string first_line = answers->substr(0, newline);
    const std::optional<std::string> place =
        first_line.rfind(kAnswersFileLine, 0) == 0
            ? BytesOfHex(std::string_view(first_line).substr(std::strlen(kAnswersFileLine)))
            : std::nullopt;
    std::string notice;
    if (place) {
      const std::string name = fs::path(*place).filename().string();
      notice = MarkPlayed(installation, name.substr(0, name.find(':')));
    }
    std::error_code error;
    fs::remove(batch / kAnswersFile, error);
    return notice;
  }
  // The books have it: a flag that cannot be set changes nothing for the host's turns.
  if (message) {
    try {
      inbox.AddFlag(*message, 'S');
    } catch (const HostError& failure) {
      return std::string(failure.what()) + "; the next command tries again";
    }
  }
  // Not flushed: should the removal be lost, the steps above find their work done.
  std::error_code error;
  fs::remove(batch / kAnswersFile, error);
  return "";
}

// The roster a turn carries: each player of its game with the address known now.
std::vector<RosterEntry> RosterOf(const Installation& installation, const TurnMessage& turn) {
  std::vector<RosterEntry> roster;
  const std::string local = installation.LocalUser();
  for (const std::string& player : SummariseGameText(turn.text).players) {
    const std::optional<std::string> address =
        player == local ? std::optional<std::string>(installation.settings().address)
                        : AddressOfPlayer(installation.settings(), player);
    if (address && roster.size() < kRosterLimit) roster.push_back({player, *address});
  }
  return roster;
}

// Delivers into the inbox of the address in the network folder, through the directory opened
// and checked once, so that no name changed meanwhile can send the turn elsewhere.
void DeliverToNetworkFolder(const fs::path& network, const std::string& address,
                            const std::string& unique, const std::string& bytes) {
  const std::optional<NetworkFolder::OpenedInbox> opened =
      NetworkFolder(network).OpenInbox(address);
  const Maildir inbox(opened ? opened->access() : fs::path());
  if (!opened || !inbox.Exists()) {
    throw HostError("no inbox for " + address + " in the network folder " + network.string());
  }
  try {
    inbox.Deliver(unique, bytes, opened->others ? std::optional<mode_t>(kGroupFile) : std::nullopt);
  } catch (const HostError& failure) {
    // The message names the inbox as it was found, not by its descriptor.
    std::string text = failure.what();
    const std::string via = opened->access().string();
    for (std::size_t at = text.find(via); at != std::string::npos; at = text.find(via, at)) {
      text.replace(at, via.size(), opened->shown.string());
      at += opened->shown.string().size();
    }
    throw HostError(text);
  }
}

// Delivers one turn of a batch; an empty text when it went out, else the problem.
std::string DeliverTurn(const Installation& installation, const fs::path& file) {
  const std::string stored = ReadExistingFile(file, kTurnMessageLimitBytes + 1024);
  const std::size_t newline = stored.find('\n');
  const std::optional<std::string> to =
      newline == std::string::npos ? std::nullopt : BytesOfHex(stored.substr(0, newline));
  ParsedTurn parsed = to ? ParseTurnMessage(std::string_view(stored).substr(newline + 1))
                         : ParsedTurn{std::nullopt, "no addressee"};
  if (!parsed.turn) return "damaged turn in the outbox (" + parsed.error + "): " + file.string();
  TurnMessage turn = std::move(*parsed.turn);
  const HostSettings& settings = installation.settings();
  const std::optional<std::string> address = AddressOfPlayer(settings, *to);
  if (!address) {
    // The name came by mail: it is quoted as a value, never put into a command line.
    return "no address for the player \"" + platform::ShownInMessage(*to) + "\": " + kGiveAddress;
  }
  turn.to = *address;
  turn.roster = RosterOf(installation, turn);
  const std::string bytes = FormatTurnMessage(turn);
  const std::string unique = file.stem().string();
  if (settings.transport == Transport::kSendmail) {
    SendWithSendmail(bytes, turn.from);
  } else if (settings.transport == Transport::kSmtp) {
    // The envelope sender is the player's own address, so a bounce comes back to him.
    SubmitMessage(*settings.smtp, AccountPassword(settings, *settings.smtp), AccountTls(settings),
                  turn.from, *address, bytes);
  } else {
    DeliverToNetworkFolder(settings.network, *address, unique, bytes);
  }
  const fs::path kept = History(installation.history()).Record(Direction::kSent, turn, bytes);
  // A turn sent names its addressee.
  BookEntry entry = BookEntryOf(turn, BookState::kSent);
  entry.player = *to;
  entry.address = *address;
  entry.history = kept.lexically_relative(installation.history()).string();
  Books(installation.books()).Write(entry);
  // Not flushed: a delivery repeated after a kill finds its name in the Maildir, and a turn
  // sent twice by sendmail is known by its Message-ID where it arrives.
  std::error_code error;
  fs::remove(file, error);
  if (error) ThrowFileError("Cannot remove", file, error.value());
  return "";
}

}  // namespace

void CommitTurns(const Installation& installation, const std::vector<OutgoingTurn>& turns,
                 const std::optional<AnsweredTurn>& answered) {
  const std::string name = NewUniqueName();
  const fs::path fresh = installation.outbox() / ("." + name);
  MakeDirectories(fresh);
  if (answered) {
    const fs::path place = answered->message.path.lexically_relative(installation.settings().inbox);
    WriteFlushed(fresh / kAnswersFile,
                 kAnswersFileLine + HexOf(place.string()) + "\n" + answered->bytes);
  }
  const std::string date = MessageDate(std::time(nullptr));
  int number = 0;
  for (const OutgoingTurn& outgoing : turns) {
    TurnMessage turn = outgoing.message;
    const std::string unique = name + "." + std::to_string(++number);
    turn.to = kPendingAddress;
    turn.date = date;
    turn.messageId = "dropline." + RandomHex() + "." + std::to_string(std::time(nullptr)) + "@" +
                     DomainOf(turn.from);
    WriteFlushed(fresh / (unique + kTurnExtension),
                 HexOf(outgoing.to) + "\n" + FormatTurnMessage(turn));
  }
  SyncDirectory(fresh);
  // The batch is in once it has its name, which never replaces another batch: its turns' unique
  // names come from it. A file system that cannot refuse to replace has the lock keep out every
  // other writer, so a look before the rename does.
  const fs::path committed = installation.outbox() / name;
  int renamed = ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, committed.c_str(), RENAME_NOREPLACE);
  if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
    struct stat info {};
    errno = EEXIST;
    if (::lstat(committed.c_str(), &info) != 0 && errno == ENOENT) {
      renamed = ::rename(fresh.c_str(), committed.c_str());
    }
  }
  if (renamed != 0) ThrowFileError("Cannot commit", committed, errno);
  SyncDirectory(installation.outbox());
}

std::vector<std::string> CommitAndDeliver(const Installation& installation,
                                          const std::vector<OutgoingTurn>& turns,
                                          const std::optional<AnsweredTurn>& answered) {
  CommitTurns(installation, turns, answered);
  return DeliverCommitted(installation);
}

std::vector<std::string> DeliverCommitted(const Installation& installation) {
  const DeliveryReport report = FlushOutbox(installation);
  if (!report.problems.empty()) {
    std::string text =
        "Not every turn could be delivered; the outbox keeps them and the next "
        "drex-host command on this installation tries again:";
    for (const std::string& problem : report.problems) text += "\n  " + problem;
    throw HostError(text);
  }
  return report.notices;
}

DeliveryReport FlushOutbox(const Installation& installation) {
  DeliveryReport report;
  // A batch still hidden was never committed (its host was stopped before): its run waits to be
  // played again, so what it held is dropped. The installation's lock keeps out any host that
  // could still be writing one.
  std::error_code error;
  for (fs::directory_iterator it(installation.outbox(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().front() == '.') {
      std::error_code removal;
      fs::remove_all(it->path(), removal);
      if (removal) ThrowFileError("Cannot remove", it->path(), removal.value());
    }
  }
  for (const fs::path& batch : Batches(installation)) {
    if (std::string notice = FinishAnswered(installation, batch); !notice.empty()) {
      report.notices.push_back(std::move(notice));
    }
    for (const fs::path& file : TurnFiles(batch)) {
      std::string problem;
      try {
        problem = DeliverTurn(installation, file);
      } catch (const HostError& failure) {
        problem = failure.what();
      }
      if (problem.empty()) {
        ++report.delivered;
      } else {
        report.problems.push_back(problem);
      }
    }
    // A batch whose answered turn still waits for its flag stays for the next command.
    std::error_code removal;
    if (TurnFiles(batch).empty() && !fs::exists(batch / kAnswersFile, removal)) {
      fs::remove(batch, removal);
    }
    if (removal) ThrowFileError("Cannot remove", batch, removal.value());
  }
  return report;
}

std::vector<std::string> ResendTurns(const Installation& installation, std::string_view game,
                                     int move, const std::set<std::string>& bounced) {
  std::vector<GameHistory> kept = History(installation.history()).Games();
  std::vector<GameIdentity> games;
  for (const GameHistory& history : kept) games.push_back(history.game);
  const FoundGame found = FindGameNamed(game, games, installation.root().string());
  if (found.game == nullptr) throw HostError(found.error);
  const Books books(installation.books());
  std::vector<HistoryEntry> sent;
  // games[i] is kept[i].game.
  const auto index = static_cast<std::size_t>(found.game - games.data());
  for (HistoryEntry& entry : kept[index].entries) {
    if (entry.direction == Direction::kSent) sent.push_back(std::move(entry));
  }
  if (move == 0) {
    for (const HistoryEntry& entry : sent) move = std::max(move, entry.turn.move);
  }
  std::erase_if(sent, [&](const HistoryEntry& entry) {
    const std::optional<BookEntry> booked = books.Find(entry.turn.messageId);
    return entry.turn.move != move || (booked && booked->state == BookState::kResent);
  });
  if (sent.empty()) {
    throw HostError("No turn of the game " + std::string(game) + " move " + std::to_string(move) +
                    " was sent from " + installation.root().string());
  }
  const bool any_bounced = std::any_of(sent.begin(), sent.end(), [&](const HistoryEntry& entry) {
    return bounced.count(entry.turn.messageId) != 0;
  });
  std::vector<OutgoingTurn> turns;
  std::vector<std::string> old_ids;
  std::vector<std::string> lines;
  for (const HistoryEntry& entry : sent) {
    if (any_bounced && bounced.count(entry.turn.messageId) == 0) continue;
    const std::optional<BookEntry> booked = books.Find(entry.turn.messageId);
    std::string player = booked ? booked->player : "";
    for (const auto& [name, address] : installation.settings().players) {
      if (player.empty() && address == entry.turn.to) player = name;
    }
    if (player.empty()) {
      lines.push_back("cannot tell whose turn " + entry.file.string() + " was: not sent again");
      continue;
    }
    TurnMessage turn = entry.turn;
    turn.from = installation.settings().address;
    turn.roster.clear();
    turns.push_back({player, std::move(turn)});
    old_ids.push_back(entry.turn.messageId);
    lines.push_back("game " + std::string(game) + " move " + std::to_string(move) + " " +
                    HeaderLetterOf(entry.turn.kind) + " to " + platform::ShownInMessage(player) +
                    " sent again");
  }
  if (turns.empty()) return lines;
  // Once the new turns are committed, the old ones are superseded.
  const auto mark_resent = [&] {
    for (const std::string& id : old_ids) {
      BookEntry entry = books.Find(id).value_or(BookEntry{});
      entry.messageId = id;
      entry.state = BookState::kResent;
      books.Write(entry);
    }
  };
  CommitTurns(installation, turns, std::nullopt);
  mark_resent();
  for (const std::string& notice : DeliverCommitted(installation)) lines.push_back(notice);
  return lines;
}

std::vector<std::string> DescribeOutbox(const Installation& installation) {
  std::vector<std::string> lines;
  for (const fs::path& batch : Batches(installation)) {
    for (const fs::path& file : TurnFiles(batch)) {
      const std::string stored = ReadExistingFile(file, kTurnMessageLimitBytes + 1024);
      const std::size_t newline = stored.find('\n');
      const std::optional<std::string> to =
          newline == std::string::npos ? std::nullopt : BytesOfHex(stored.substr(0, newline));
      const ParsedTurn parsed =
          to ? ParseTurnMessage(std::string_view(stored).substr(newline + 1)) : ParsedTurn{};
      if (parsed.turn) {
        lines.push_back("undelivered: game " + parsed.turn->gameIdent + " move " +
                        std::to_string(parsed.turn->move) + " " +
                        HeaderLetterOf(parsed.turn->kind) + " to " + platform::ShownInMessage(*to));
      } else {
        lines.push_back("undelivered, damaged: " + file.string());
      }
    }
  }
  return lines;
}

}  // namespace drex_host
