// The password of a mail account from the player's command: its first line, and for a command
// that fails or prints nothing an error that says so without a word of what it printed.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/host_error.h"
#include "host/mail_account.h"

namespace {

using drex_host::HostError;
using drex_host::Password;
using drex_host::PasswordSource;
using drex_host::ServerAddress;

ServerAddress Server() {
  return *drex_host::ParseImapAddress("imaps://ann@mail.example.org");
}

TEST(PasswordSource, TheCommandsFirstLineIsThePassword) {
  struct Case {
    const char* command;
    const char* password;
  };
  for (const Case& c : {
           Case{"printf 'pw one\\nsecond line\\n'", "pw one"},
           Case{"printf 'crlf\\r\\nsecond\\r\\n'", "crlf"},
           Case{"printf 'no line end'", "no line end"},
           // Longer than a string keeps in itself, and with what a shell would take apart.
           Case{"printf '%s\\n' ' $HOME \"quoted\" and a long tail of text'",
                " $HOME \"quoted\" and a long tail of text"},
           // The command's standard error is the player's, not the password.
           Case{"echo 'to the terminal' >&2; echo pw", "pw"},
       }) {
    SCOPED_TRACE(c.command);
    Password password = Password::Obtain({c.command, false}, Server());
    EXPECT_EQ(password.text(), c.password);
    // Moved, it is still the same password.
    const Password moved = std::move(password);
    EXPECT_EQ(moved.text(), c.password);
  }
}

TEST(PasswordSource, AFailingOrSilentCommandIsAClearErrorWithoutItsOutput) {
  struct Case {
    const char* command;
    const char* error;
  };
  for (const Case& c : {
           Case{"echo secret-output; exit 3",
                "the password command for imaps://ann@mail.example.org failed (exit status 3)"},
           Case{"printf ''",
                "the password command for imaps://ann@mail.example.org printed no password"},
           Case{"printf '\\nsecret-output\\n'",
                "the password command for imaps://ann@mail.example.org printed no password"},
           Case{"/nonexistent/pass show mail/ann",
                "the password command for imaps://ann@mail.example.org could not be run (exit "
                "status 127)"},
           Case{"echo secret-output; kill -9 $$",
                "the password command for imaps://ann@mail.example.org was killed by signal 9"},
       }) {
    SCOPED_TRACE(c.command);
    std::optional<std::string> error;
    try {
      Password::Obtain({c.command, false}, Server());
    } catch (const HostError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
  }
  try {
    Password::Obtain({"", false}, Server());
    ADD_FAILURE() << "a password without a source";
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(),
                 "no password source for imaps://ann@mail.example.org: give a password command "
                 "or the secret service");
  }
}

}  // namespace
