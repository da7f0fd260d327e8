#include "host/watch.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "host/desktop_notifier.h"
#include "host/game_identity.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/imap_waiter.h"
#include "host/inbox_scan.h"
#include "host/inbox_watch.h"
#include "host/installation.h"
#include "host/play.h"
#include "host/status.h"
#include "host/turn_kind.h"
#include "host/turn_notice.h"
#include "platform/errors.h"

extern char** environ;

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kAnnouncedLimitBytes = 1024 * 1024;
constexpr std::size_t kKeyScriptLimitBytes = 16 * 1024 * 1024;

// A turn as the announced file names it: the game's key, the move and the kind's header letter.
// None of it is text from the mail as it came: the key is a digest, the move a number.
std::string TurnKey(const TurnMessage& turn) {
  return GameKey(GameIdentityOf(turn)) + " " + std::to_string(turn.move) + " " +
         HeaderLetterOf(turn.kind);
}

bool IsTurnKey(const std::string& line) {
  std::istringstream words(line);
  std::string key, move, letter, more;
  words >> key >> move >> letter;
  return !(words >> more) && key.size() == 8 &&
         key.find_first_not_of("0123456789abcdef") == std::string::npos && !move.empty() &&
         move.size() <= 6 && move.find_first_not_of("0123456789") == std::string::npos &&
         TurnKindOfHeader(letter).has_value() && line == key + " " + move + " " + letter;
}

// What a run's exit status says, for the line that names a failed run.
std::string RunEnding(int wait_status) {
  if (WIFSIGNALED(wait_status))
    return "was ended by signal " + std::to_string(WTERMSIG(wait_status));
  switch (WEXITSTATUS(wait_status)) {
    case 3:
      return "left the turn waiting (exit status 3)";
    case 4:
      return "found no turn of that game waiting (exit status 4)";
    default:
      return "failed (exit status " + std::to_string(WEXITSTATUS(wait_status)) + ")";
  }
}

// The installation's lock when nobody holds it, else nothing; never waits. A lock that is not
// there yet is made as any command makes it.
std::optional<platform::UniqueFd> LockIfFree(const fs::path& lock_file) {
  platform::UniqueFd fd =
      platform::OpenWithoutWaiting(lock_file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (!fd.valid()) {
    if (errno != ENOENT) ThrowFileError("Cannot open", lock_file, errno);
    const FileLock made(lock_file);  // nobody held it: taken at once, and let go
    fd = platform::OpenWithoutWaiting(lock_file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (!fd.valid()) ThrowFileError("Cannot open", lock_file, errno);
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
  if (errno != EWOULDBLOCK) ThrowFileError("Cannot lock", lock_file, errno);
  return std::nullopt;
}

struct MainLoopDeleter {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

class Watcher {
 public:
  explicit Watcher(const WatchOptions& options)
      : options_(options),
        installation_(Installation::Open(options.dir)),
        local_(RequiredLocalUser(installation_)),
        inbox_({installation_.settings().inbox}),
        loop_(g_main_loop_new(nullptr, FALSE)) {
    if (options_.keys) {
      const std::vector<std::string> runs =
          SplitKeyScript(ReadExistingFile(*options_.keys, kKeyScriptLimitBytes));
      keyRuns_.assign(runs.begin(), runs.end());
    }
    LoadAnnounced();
    // Before anything starts a thread (the session bus does): the waiting process is forked.
    if (installation_.settings().imap) {
      imap_ = std::make_unique<ImapWaiter>(installation_.settings());
    }
    if (!options_.runAtOnce) {
      std::string problem;
      notifier_ = DesktopNotifier::Connect(problem);
      if (notifier_) {
        notifier_->OnOpen([this](std::uint32_t id) { Open(id); });
      } else {
        TellNoService(problem);
      }
    }
  }

  int Run() {
    const guint inbox_source = g_unix_fd_add(inbox_.fd(), G_IO_IN, &Watcher::InboxChanged, this);
    const guint term_source = g_unix_signal_add(SIGTERM, &Watcher::Stop, this);
    const guint int_source = g_unix_signal_add(SIGINT, &Watcher::Stop, this);
    if (imap_) g_unix_fd_add(imap_->fd(), G_IO_IN, &Watcher::FolderChanged, this);
    std::cout << "Watching " << InboxName(installation_.settings()) << " for the turns of "
              << local_ << (options_.runAtOnce ? " (each run at once)" : "") << std::endl;
    Rescan();
    g_main_loop_run(loop_.get());
    g_source_remove(inbox_source);
    g_source_remove(term_source);
    g_source_remove(int_source);
    return kExitStatusDone;
  }

 private:
  static constexpr int kExitStatusDone = 0;

  struct Pending {
    std::string key;
    std::string game;  // the game's name, as run --turn takes it
  };

  static gboolean InboxChanged(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    self->inbox_.Drain();
    self->Rescan();
    return G_SOURCE_CONTINUE;
  }

  // The IMAP folder changed, or a minute has gone by: the scan asks the server.
  static gboolean FolderChanged(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    if (!self->imap_->Drain()) {
      std::cerr << "drex-host: the wait for the IMAP folder ended; it is looked at no more"
                << std::endl;
      return G_SOURCE_REMOVE;
    }
    self->Rescan();
    return G_SOURCE_CONTINUE;
  }

  static gboolean Stop(gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    if (self->running_ > 0 && !self->stopping_) {
      self->stopping_ = true;
      std::cerr << "drex-host: stopping once the run of game " << self->current_.game
                << " has ended (a second signal stops at once)" << std::endl;
      return G_SOURCE_CONTINUE;
    }
    g_main_loop_quit(self->loop_.get());
    return G_SOURCE_CONTINUE;
  }

  static void RunEnded(GPid pid, gint wait_status, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    g_spawn_close_pid(pid);
    if (pid != self->running_) return;
    self->running_ = -1;
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
      std::cerr << "drex-host: the run of game " << self->current_.game << " "
                << RunEnding(wait_status) << "; watching goes on" << std::endl;
    }
    if (self->stopping_) {
      g_main_loop_quit(self->loop_.get());
      return;
    }
    self->Rescan();
  }

  void TellNoService(const std::string& problem) {
    if (toldNoService_) return;
    toldNoService_ = true;
    std::cerr << "drex-host: no desktop notifications (" << problem
              << "): each new turn is a line here" << std::endl;
  }

  void LoadAnnounced() {
    const std::optional<std::string> text =
        ReadFileIfPresent(AnnouncedFile(), kAnnouncedLimitBytes);
    if (!text) return;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
      if (IsTurnKey(line)) announced_.insert(line);
    }
    saved_ = announced_;
  }

  void SaveAnnounced() {
    if (announced_ == saved_) return;
    std::string text;
    for (const std::string& key : announced_) text += key + "\n";
    // Lost in a crash, it only makes a watch started again announce those turns once more.
    WriteFileAtomically(AnnouncedFile(), text, Flush::kNo);
    saved_ = announced_;
  }

  fs::path AnnouncedFile() const { return installation_.root() / kAnnouncedFileName; }

  // Looks at what waits: announces what is new, takes away the notifications of turns played
  // since, and starts the next run.
  void Rescan() {
    try {
      // With an IMAP folder the scan writes the copies of the folder's turns and its books, so
      // it holds the lock as a command does. It never waits for it (a run's game may hold it for
      // minutes): while another holds it, or the watch's own run is under way, the scan is left
      // to the end of that run or the folder's next change or minute.
      std::optional<platform::UniqueFd> lock;
      if (installation_.settings().imap) {
        if (running_ > 0) return;
        lock = LockIfFree(installation_.lockFile());
        if (!lock) return;
      }
      const InboxScan scan = ScanInbox(installation_, Booking::kLookOnly);
      const std::vector<GameIdentity> known = KnownGames(installation_, scan);
      std::set<std::string> waiting;
      for (const WaitingTurn& turn : scan.waiting) {
        const std::string key = TurnKey(turn.turn);
        waiting.insert(key);
        if (!announced_.insert(key).second) continue;
        Announce(turn, key, GameName(GameIdentityOf(turn.turn), known));
      }
      for (auto it = shown_.begin(); it != shown_.end();) {
        if (waiting.count(it->second.key) != 0) {
          ++it;
          continue;
        }
        notifier_->Close(it->first);
        it = shown_.erase(it);
      }
      std::erase_if(announced_, [&](const std::string& key) { return waiting.count(key) == 0; });
      SaveAnnounced();
    } catch (const HostError& error) {
      std::cerr << "drex-host: " << error.what() << std::endl;
    } catch (const FatalError& error) {
      std::cerr << "drex-host: " << error.message << ": " << error.path << std::endl;
    }
    StartNextRun();
  }

  void Announce(const WaitingTurn& turn, const std::string& key, const std::string& game) {
    const TurnNotice notice = NoticeOf(turn, game, local_);
    std::cout << notice.summary << ": " << notice.body << std::endl;
    if (options_.runAtOnce) {
      Enqueue({key, game});
      return;
    }
    if (!notifier_) return;
    std::string problem;
    if (const std::optional<std::uint32_t> id =
            notifier_->Show(notice.summary, notice.body, problem)) {
      shown_[*id] = {key, game};
    } else {
      TellNoService(problem);
    }
  }

  void Open(std::uint32_t id) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) return;  // another program's, or a turn played since
    Enqueue(it->second);
    StartNextRun();
  }

  void Enqueue(const Pending& run) {
    if (running_ > 0 && current_.key == run.key) return;
    if (std::any_of(queue_.begin(), queue_.end(),
                    [&](const Pending& queued) { return queued.key == run.key; })) {
      return;
    }
    queue_.push_back(run);
  }

  // One run at a time: the next starts when the last has ended. (The run takes the
  // installation's lock too, so a run started by hand meanwhile waits for it.)
  void StartNextRun() {
    while (running_ <= 0 && !stopping_ && !queue_.empty()) {
      const Pending next = queue_.front();
      queue_.pop_front();
      if (announced_.count(next.key) == 0) continue;  // played since it was asked for
      std::vector<std::string> args = {options_.host.string(), "run", installation_.root().string(),
                                       "--turn", next.game};
      args.insert(args.end(), options_.passOn.begin(), options_.passOn.end());
      if (options_.keys) {
        if (keyRuns_.empty()) {
          std::cerr << "drex-host: the key script " << options_.keys->string()
                    << " has no keys left for the run of game " << next.game << std::endl;
          continue;
        }
        const fs::path keys = installation_.root() / ".watch-keys";
        WriteFileAtomically(keys, keyRuns_.front());
        keyRuns_.pop_front();
        args.insert(args.end(), {"--keys", keys.string()});
      }
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      // The game's name goes as one argument of its own, never through a shell.
      pid_t pid = -1;
      const int failed = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
      if (failed != 0) {
        std::cerr << "drex-host: cannot run " << options_.host.string() << ": "
                  << std::strerror(failed) << std::endl;
        continue;
      }
      std::cout << "Running game " << next.game << std::endl;
      running_ = pid;
      current_ = next;
      g_child_watch_add(pid, &Watcher::RunEnded, this);
    }
  }

  WatchOptions options_;
  Installation installation_;
  std::string local_;
  InboxWatch inbox_;
  std::unique_ptr<GMainLoop, MainLoopDeleter> loop_;
  std::unique_ptr<ImapWaiter> imap_;  // with an IMAP folder
  std::unique_ptr<DesktopNotifier> notifier_;
  bool toldNoService_ = false;
  std::set<std::string> announced_;         // the turns announced that still wait
  std::set<std::string> saved_;             // as the announced file has them
  std::map<std::uint32_t, Pending> shown_;  // the notifications shown, by the service's number
  std::deque<Pending> queue_;               // runs asked for, in order
  std::deque<std::string> keyRuns_;
  pid_t running_ = -1;
  Pending current_;
  bool stopping_ = false;
};

}  // namespace

int WatchForTurns(const WatchOptions& options) {
  Watcher watcher(options);
  return watcher.Run();
}

}  // namespace drex_host
