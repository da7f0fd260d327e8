// The recipes of the manual page that file turns into a folder of their own: an exim filter, a
// procmail recipe and a Sieve script for Dovecot, each run by its own program (exim's filter
// test, procmail delivering into a Maildir, Pigeonhole's sieve-test) on a turn as the host
// writes it and on mail that is no turn. The recipes are read from the manual page, and the
// README must show the same text, so what is tested is what a player copies.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "example_turn.h"
#include "host/mail_message.h"
#include "mail_tools.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::ReadWholeFile;
using test_support::TempDir;
using test_support::WriteWholeFile;

constexpr const char* kEximFilter = "exim: a filter in ~/.forward";
constexpr const char* kProcmail = "procmail: a recipe in ~/.procmailrc";
constexpr const char* kSieve = "Dovecot: a Sieve script";

fs::path ManualPage() {
  return fs::path(DROPLINE_SOURCE_DIR) / "packaging" / "drex-host.6";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The lines between ".nf" and ".fi" after the subsection `heading` of the manual page, with
// the escapes the page uses there undone ("\-" is "-", "\e" is "\"); "" when there is no such
// block, or it holds another escape.
std::string RecipeInManualPage(const std::string& heading) {
  const std::vector<std::string> lines = Lines(ReadWholeFile(ManualPage()));
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != ".SS \"" + heading + "\"") ++at;
  while (at < lines.size() && lines[at] != ".nf") ++at;
  std::string recipe;
  for (++at; at < lines.size() && lines[at] != ".fi"; ++at) {
    std::string line;
    for (std::size_t i = 0; i < lines[at].size(); ++i) {
      if (lines[at][i] != '\\') {
        line += lines[at][i];
      } else if (i + 1 < lines[at].size() && lines[at][i + 1] == '-') {
        line += '-';
        ++i;
      } else if (i + 1 < lines[at].size() && lines[at][i + 1] == 'e') {
        line += '\\';
        ++i;
      } else {
        return "";
      }
    }
    recipe += line + "\n";
  }
  return at < lines.size() ? recipe : "";
}

// Mail as the mail system delivers it (lines ending in LF), and whether it is a turn.
struct Sample {
  const char* what;
  std::string bytes;
  bool turn;
};

std::string WithLineFeeds(std::string text) {
  return std::regex_replace(text, std::regex("\r\n"), "\n");
}

std::vector<Sample> Samples() {
  const std::string turn = WithLineFeeds(drex_host::FormatTurnMessage(drex_host::ExampleTurn()));
  return {
      {"a turn as the host writes it", "Return-path: <ann@example.org>\n" + turn, true},
      // The subject names the game and the body quotes the header: neither makes it a turn.
      {"a letter",
       "Return-path: <friend@example.org>\nFrom: friend@example.org\nTo: bob@example.org\n"
       "Subject: Dropline 14.03.07.88412 move 1\nMessage-ID: <letter.1@example.org>\n\n"
       "The turn said:\nX-Dropline-Game: 14.03.07.88412\n",
       false},
      // exim's bounce of a turn: the turn's headers only inside its body.
      {"a bounce of a turn",
       "Return-path: <>\nX-Failed-Recipients: karl@example.org\nAuto-Submitted: auto-replied\n"
       "From: Mail Delivery System <Mailer-Daemon@example.org>\nTo: ann@example.org\n"
       "References: <20261221053805.4242.9f8e7d6c@drex-host>\n"
       "Content-Type: multipart/report; report-type=delivery-status; boundary=b1\n"
       "MIME-Version: 1.0\nSubject: Mail delivery failed: returning message to sender\n\n"
       "--b1\nContent-type: text/plain; charset=us-ascii\n\n"
       "  karl@example.org\n    Unrouteable address\n\n"
       "--b1\nContent-type: message/delivery-status\n\nReporting-MTA: dns; example.org\n\n"
       "Action: failed\nFinal-Recipient: rfc822;karl@example.org\nStatus: 5.0.0\n\n"
       "--b1\nContent-type: message/rfc822\n\n" +
           turn + "\n--b1--\n",
       false},
  };
}

// Runs the command with standard input from the file, PATH only in its environment.
CommandRun RunWithInput(const std::vector<std::string>& command, const fs::path& input,
                        const fs::path& cwd) {
  std::string line = "exec";
  for (const std::string& word : command) line += " '" + word + "'";
  test_support::RunLimits limits;
  limits.timeout_seconds = 30;
  return test_support::RunCommand({"/bin/sh", "-c", line + " < '" + input.string() + "'"},
                                  {{"PATH", "/usr/bin:/usr/sbin:/bin"}}, cwd, limits);
}

TEST(RoutingRecipes, TheReadmeAndTheRenderedManualPageShowTheSameRecipes) {
  const std::string readme = ReadWholeFile(fs::path(DROPLINE_SOURCE_DIR) / "README.md");
  const CommandRun rendered = test_support::RunCommand(
      {"/usr/bin/groff", "-man", "-Tutf8", "-P-cbou", ManualPage().string()},
      {{"PATH", "/usr/bin:/bin"}}, fs::temp_directory_path());
  ASSERT_EQ(rendered.status, 0) << rendered.stderr_text;
  for (const char* heading : {kEximFilter, kProcmail, kSieve}) {
    SCOPED_TRACE(heading);
    const std::string recipe = RecipeInManualPage(heading);
    ASSERT_NE(recipe, "");
    EXPECT_NE(readme.find("```\n" + recipe + "```\n"), std::string::npos) << recipe;
    // Each line reads on the screen as it must be typed: plain ASCII, no dash or quote
    // turned typographic.
    for (const std::string& line : Lines(recipe)) {
      if (line.empty()) continue;
      EXPECT_TRUE(std::regex_search(
          rendered.stdout_text,
          std::regex("\n +" +
                     std::regex_replace(line, std::regex(R"([\^$.*+?()\[\]{}|\\])"), R"(\$&)") +
                     "\n")))
          << "not shown as typed: " << line;
    }
  }
}

TEST(RoutingRecipes, TheEximFilterSavesOnlyTurnsInTheFolder) {
  SKIP_UNLESS_INSTALLED("/usr/sbin/exim4", "exim4-daemon-light");
  TempDir dir;
  fs::create_directories(dir.path() / "spool");
  // exim's filter test needs a configuration: a small one of the test's own.
  WriteWholeFile(
      dir.path() / "exim.conf",
      "primary_hostname = dropline.test\nspool_directory = " + (dir.path() / "spool").string() +
          "\nlog_file_path = " + dir.path().string() + "/%slog\nkeep_environment =\n");
  WriteWholeFile(dir.path() / "forward", RecipeInManualPage(kEximFilter));
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.what);
    WriteWholeFile(dir.path() / "message", sample.bytes);
    const CommandRun run =
        RunWithInput({"/usr/sbin/exim4", "-C", (dir.path() / "exim.conf").string(), "-bf",
                      (dir.path() / "forward").string()},
                     dir.path() / "message", dir.path());
    ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
    if (sample.turn) {
      EXPECT_TRUE(std::regex_search(
          run.stdout_text,
          std::regex("\nSave message to: /[^\n]*/Maildir/\\.Dropline/\n"
                     "Filtering set up at least one significant delivery or other action\\.\n"
                     "No other deliveries will occur\\.\n$")))
          << run.stdout_text;
    } else {
      EXPECT_TRUE(
          run.stdout_text.ends_with("\n\nFiltering did not set up a significant "
                                    "delivery.\nNormal delivery will occur.\n"))
          << run.stdout_text;
    }
  }
}

TEST(RoutingRecipes, ProcmailDeliversOnlyTurnsToTheFolder) {
  SKIP_UNLESS_INSTALLED("/usr/bin/procmail", "procmail");
  TempDir dir;
  const fs::path home = dir.path() / "home";
  for (const char* sub : {"tmp", "new", "cur"}) fs::create_directories(home / "Maildir" / sub);
  WriteWholeFile(dir.path() / "procmailrc", RecipeInManualPage(kProcmail));
  std::vector<std::string> in_folder, in_inbox;
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.what);
    WriteWholeFile(dir.path() / "message", sample.bytes);
    // HOME given as an assignment: procmail takes HOME from the password file otherwise.
    const CommandRun run = RunWithInput(
        {"/usr/bin/procmail", "HOME=" + home.string(),
         "DEFAULT=" + (home / "Maildir").string() + "/", (dir.path() / "procmailrc").string()},
        dir.path() / "message", dir.path());
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text, "");
    (sample.turn ? in_folder : in_inbox).push_back(sample.bytes);
  }
  const auto files_of = [](const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.push_back(ReadWholeFile(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  std::sort(in_folder.begin(), in_folder.end());
  std::sort(in_inbox.begin(), in_inbox.end());
  EXPECT_EQ(files_of(home / "Maildir" / ".Dropline" / "new"), in_folder);
  EXPECT_EQ(files_of(home / "Maildir" / "new"), in_inbox);
}

TEST(RoutingRecipes, TheSieveScriptFilesOnlyTurnsIntoTheFolder) {
  SKIP_UNLESS_INSTALLED("/usr/bin/sieve-test", "dovecot-sieve");
  TempDir dir;
  // sieve-test gives up root for a mail user: as root it runs as nobody, who must read the
  // script and may write its compiled form beside it; anyone else stays who they are.
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (uid == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  WriteWholeFile(dir.path() / "dropline.sieve", RecipeInManualPage(kSieve));
  for (const Sample& sample : Samples()) {
    WriteWholeFile(dir.path() / (std::string(sample.what) + ".eml"), sample.bytes);
  }
  if (::geteuid() == 0) {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      ASSERT_EQ(::chown(entry.path().c_str(), uid, gid), 0);
    }
    ASSERT_EQ(::chown(dir.path().c_str(), uid, gid), 0);
  }
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.what);
    const CommandRun run = test_support::RunCommand(
        {"/usr/bin/sieve-test", "-o", "mail_uid=" + std::to_string(uid), "-o",
         "mail_gid=" + std::to_string(gid), (dir.path() / "dropline.sieve").string(),
         (dir.path() / (std::string(sample.what) + ".eml")).string()},
        {{"PATH", "/usr/bin:/bin"}, {"HOME", dir.path().string()}}, dir.path());
    ASSERT_EQ(run.status, 0) << run.stdout_text << run.stderr_text;
    EXPECT_EQ(run.stdout_text,
              sample.turn ? "\nPerformed actions:\n\n * store message in folder: Dropline\n\n"
                            "Implicit keep:\n\n  (none)\n\n"
                          : "\nPerformed actions:\n\n  (none)\n\n"
                            "Implicit keep:\n\n * store message in folder: INBOX\n\n");
  }
}

}  // namespace
