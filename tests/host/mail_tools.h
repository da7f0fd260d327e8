#pragma once

// The mail programs of Debian's packages that some host tests run (exim4, procmail, Dovecot's
// sieve-test). make test installs them; a test whose program is missing is skipped with a line
// that says which package brings it, except in CI (CI set in the environment), which installs
// them all, so there a missing program fails the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace host_test {

// "" when the program is there, else the line of the skip.
inline std::string MissingProgram(const std::string& path, const std::string& package) {
  if (::access(path.c_str(), X_OK) == 0) return "";
  return path + " is not installed (Debian's package " + package + "; make test installs it)";
}

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace host_test

// Skips the test when the program is missing (fails it in CI).
#define SKIP_UNLESS_INSTALLED(path, package)                                  \
  do {                                                                        \
    const std::string missing = host_test::MissingProgram((path), (package)); \
    if (!missing.empty()) {                                                   \
      if (host_test::InCi()) FAIL() << missing << ", and CI installs it";     \
      GTEST_SKIP() << missing;                                                \
    }                                                                         \
  } while (false)
