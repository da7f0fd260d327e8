// The settings of a mail account: what drex-host.conf says of the IMAP folder, the SMTP server,
// the password's source and the CA, as the host reads and writes it and as config and init set
// it. No password is ever in the file, on the screen or in a message.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/host_settings.h"
#include "support/host_world.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using drex_host::HostError;
using drex_host::HostSettings;
using drex_host::ReadHostSettings;
using drex_host::ServerSecurity;
using drex_host::Transport;
using drex_host::WriteHostSettings;
using test_support::CommandRun;
using test_support::HostWorld;
using test_support::ReadWholeFile;
using test_support::TempDir;
using test_support::WriteWholeFile;

constexpr const char* kHeader =
    "# drex-host settings of this installation (drex-host config changes them)\n";

// Settings of an account are read whole and written back byte for byte; the inbox is the
// installation's own imap/.
TEST(AccountSettingsTest, ReadsAndWritesEverySettingOfAnAccount) {
  TempDir dir;
  const fs::path file = dir.path() / "drex-host.conf";
  const std::string text = std::string(kHeader) +
                           "address = ann@example.org\n"
                           "transport = smtp\n"
                           "imap = imaps://ann@mail.example.org:1993/Dropline\n"
                           "smtp = submission://ann@mail.example.org\n"
                           "password-command = pass show mail/ann\n"
                           "ca-file = /etc/ssl/test-ca.pem\n"
                           "player BOB = bob@example.org\n";
  WriteWholeFile(file, text);
  const HostSettings settings = ReadHostSettings(file);
  EXPECT_EQ(settings.transport, Transport::kSmtp);
  EXPECT_EQ(settings.inbox, dir.path() / "imap");
  ASSERT_TRUE(settings.imap);
  EXPECT_EQ(settings.imap->security, ServerSecurity::kTls);
  EXPECT_EQ(settings.imap->user, "ann");
  EXPECT_EQ(settings.imap->host, "mail.example.org");
  EXPECT_EQ(settings.imap->port, 1993);
  EXPECT_EQ(settings.imap->folder, "Dropline");
  ASSERT_TRUE(settings.smtp);
  EXPECT_EQ(settings.smtp->security, ServerSecurity::kStartTls);
  EXPECT_EQ(settings.smtp->port, 587);
  EXPECT_EQ(settings.password.command, "pass show mail/ann");
  EXPECT_FALSE(settings.password.secretService);
  EXPECT_EQ(settings.caFile, "/etc/ssl/test-ca.pem");

  const fs::path copy = dir.path() / "copy.conf";
  WriteHostSettings(copy, settings);
  EXPECT_EQ(ReadWholeFile(copy), text);

  HostSettings secret = settings;
  secret.password = {"", true};
  secret.caFile.clear();
  WriteHostSettings(copy, secret);
  EXPECT_EQ(ReadWholeFile(copy), std::string(kHeader) +
                                     "address = ann@example.org\n"
                                     "transport = smtp\n"
                                     "imap = imaps://ann@mail.example.org:1993/Dropline\n"
                                     "smtp = submission://ann@mail.example.org\n"
                                     "password = secret-service\n"
                                     "player BOB = bob@example.org\n");
  EXPECT_TRUE(ReadHostSettings(copy).password.secretService);
}

struct RefusedSettings {
  const char* what;
  const char* lines;        // after "address = ..." on line 1
  const char* error;        // after the file's name
  const char* secret = "";  // what the message must not show
};

TEST(AccountSettingsTest, RefusesWhatItCannotUseWithoutShowingAPassword) {
  const RefusedSettings cases[] = {
      {"a password in the address", "imap = imaps://ann:hunter2@mail.example.org/INBOX\n",
       ", line 2: not an IMAP folder's address: imaps://USER@HOST[:PORT][/FOLDER], imap://... "
       "for STARTTLS, imap+plain://... for a test server without TLS; no password in it",
       "hunter2"},
      {"another scheme", "transport = sendmail\nimap = pop3://ann@mail.example.org\n",
       ", line 3: not an IMAP folder's address: imaps://USER@HOST[:PORT][/FOLDER], imap://... "
       "for STARTTLS, imap+plain://... for a test server without TLS; no password in it"},
      {"a password in the SMTP address",
       "inbox = /m\nsmtp = smtps://ann:hunter2@mail.example.org\n",
       ", line 3: not an SMTP server's address: smtps://USER@HOST[:PORT], submission://... for "
       "STARTTLS, smtp+plain://... for a test server without TLS; no password in it",
       "hunter2"},
      {"a password where its source goes",
       "imap = imaps://ann@mail.example.org\npassword = hunter2\n",
       ", line 3: the password setting can only be \"secret-service\": a password is never kept "
       "in this file (password-command names a command that prints it)",
       "hunter2"},
      {"two sources",
       "imap = imaps://ann@mail.example.org\npassword-command = pass show mail/ann\n"
       "password = secret-service\n",
       ", line 4: password-command and password = secret-service exclude each other"},
      {"an inbox beside the folder",
       "imap = imaps://ann@mail.example.org\npassword = secret-service\ninbox = /m\n",
       ", line 4: an imap setting and an inbox setting exclude each other (the turns of the IMAP "
       "folder are kept in the installation's own imap/)"},
      {"a folder without a password", "transport = sendmail\nimap = imaps://ann@mail.example.org\n",
       ": a mail account needs a password-command or password = secret-service"},
      {"the smtp transport without a server",
       "transport = smtp\ninbox = /m\npassword = "
       "secret-service\n",
       ": the smtp transport needs an smtp setting"},
      {"neither inbox nor folder", "transport = sendmail\n", ": no inbox or imap setting"},
  };
  TempDir dir;
  const fs::path file = dir.path() / "drex-host.conf";
  for (const RefusedSettings& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(file, std::string("address = ann@example.org\n") + c.lines);
    try {
      ReadHostSettings(file);
      ADD_FAILURE() << "read";
    } catch (const HostError& error) {
      EXPECT_EQ(std::string(error.what()), file.string() + c.error);
      if (*c.secret != 0) {
        EXPECT_EQ(std::string(error.what()).find(c.secret), std::string::npos);
      }
    }
  }
}

// A new user's installation for a mail account with one init, and an installation made for
// sendmail turned to an account by config: the same settings, the copies' Maildir made, and
// config tells where the password comes from, never the password.
TEST(AccountSettingsTest, InitAndConfigSetAnAccount) {
  HostWorld world;
  const fs::path ca = world.root() / "ca.pem";
  WriteWholeFile(ca, "a CA\n");
  const std::vector<std::string> account = {"--imap",
                                            "imap://ann@mail.example.org/Dropline",
                                            "--smtp",
                                            "smtps://ann@mail.example.org",
                                            "--password-command",
                                            "pass show mail/ann",
                                            "--ca-file",
                                            ca.string()};
  const std::string settings = std::string(kHeader) +
                               "address = ann@example.org\n"
                               "transport = smtp\n"
                               "imap = imap://ann@mail.example.org/Dropline\n"
                               "smtp = smtps://ann@mail.example.org\n"
                               "password-command = pass show mail/ann\n"
                               "ca-file = " +
                               ca.string() + "\n";

  std::vector<std::string> init = {"init",    world.Dir("ANN").string(), "--user", "ANN",
                                   "--email", "ann@example.org"};
  init.insert(init.end(), account.begin(), account.end());
  CommandRun run = world.Host(init);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(ReadWholeFile(world.Dir("ANN") / "drex-host.conf"), settings);
  EXPECT_TRUE(fs::is_directory(world.Dir("ANN") / "imap" / "new"));
  EXPECT_FALSE(fs::exists(world.Dir("ANN") / "Maildir"));
  EXPECT_FALSE(fs::exists(world.root() / "home")) << "no network folder for an account";

  run = world.Host({"init", world.Dir("BOB").string(), "--user", "ANN", "--email",
                    "ann@example.org", "--sendmail"});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  std::vector<std::string> config = {"config", world.Dir("BOB").string()};
  config.insert(config.end(), account.begin(), account.end());
  run = world.Host(config);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(ReadWholeFile(world.Dir("BOB") / "drex-host.conf"), settings);
  EXPECT_TRUE(fs::is_directory(world.Dir("BOB") / "imap" / "cur"));
  EXPECT_TRUE(run.stdout_text.ends_with(
      "address ann@example.org, by SMTP smtps://ann@mail.example.org, inbox "
      "imap://ann@mail.example.org/Dropline\n"
      "password printed by the command pass show mail/ann, CA certificates " +
      ca.string() + "\n"))
      << run.stdout_text;

  // Back to a Maildir: the folder is forgotten, the rest of the account kept.
  run = world.Host({"config", world.Dir("BOB").string(), "--inbox",
                    (world.root() / "Maildir").string(), "--password-secret-service"});
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(ReadWholeFile(world.Dir("BOB") / "drex-host.conf"),
            std::string(kHeader) + "address = ann@example.org\ntransport = smtp\ninbox = " +
                (world.root() / "Maildir").string() +
                "\nsmtp = smtps://ann@mail.example.org\npassword = secret-service\nca-file = " +
                ca.string() + "\n");
}

struct RefusedOptions {
  const char* what;
  std::vector<std::string> options;
  int status;
  std::string error;
};

TEST(AccountSettingsTest, ConfigRefusesAnAccountItCannotUseAndChangesNothing) {
  HostWorld world;
  ASSERT_EQ(world.Host({"init", world.Dir("ANN").string(), "--user", "ANN", "--sendmail"}).status,
            0);
  const std::string before = ReadWholeFile(world.Dir("ANN") / "drex-host.conf");
  const RefusedOptions cases[] = {
      {"a folder without a password",
       {"--imap", "imaps://ann@mail.example.org"},
       2,
       "drex-host: a mail account needs --password-command CMD or --password-secret-service; "
       "drex-host --help tells more\n"},
      {"two sources",
       {"--smtp", "smtps://ann@mail.example.org", "--password-command", "pass show mail/ann",
        "--password-secret-service"},
       2,
       "drex-host: --password-command and --password-secret-service exclude each other; "
       "drex-host --help tells more\n"},
      {"a folder with the network folder's transport",
       {"--network", (world.root() / "net").string(), "--imap", "imaps://ann@mail.example.org",
        "--password-secret-service"},
       2,
       "drex-host: --imap goes with --smtp or --sendmail: the network folder delivers to another "
       "inbox; drex-host --help tells more\n"},
      {"a password in the address",
       {"--imap", "imaps://ann:hunter2@mail.example.org", "--password-secret-service"},
       1,
       "drex-host: --imap takes imaps://USER@HOST[:PORT][/FOLDER] (imap:// for STARTTLS, "
       "imap+plain:// for a test server without TLS), with no password in it\n"},
      {"an SMTP address of another scheme",
       {"--smtp", "http://ann@mail.example.org", "--password-secret-service"},
       1,
       "drex-host: --smtp takes smtps://USER@HOST[:PORT] (submission:// for STARTTLS on 587, "
       "smtp+plain:// for a test server without TLS), with no password in it\n"},
      {"a missing CA file",
       {"--ca-file", (world.root() / "none.pem").string()},
       1,
       "drex-host: No CA file " + (world.root() / "none.pem").string() + "\n"},
  };
  for (const RefusedOptions& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"config", world.Dir("ANN").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandRun run = world.Host(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.stderr_text, c.error);
    EXPECT_EQ(run.stdout_text, "");
    EXPECT_EQ(ReadWholeFile(world.Dir("ANN") / "drex-host.conf"), before);
  }
}

}  // namespace
