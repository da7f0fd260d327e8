/*
 * Checks when OfferComposeCache() makes a compose cache directory and names it in XCOMPOSECACHE.
 * Each case sets HOME, DISPLAY and the cache variables around a fresh temporary home, makes the
 * call, then compares the returned path, the variable and the directories on disk. Where nothing
 * is to be offered, all of these must be as they were before the call. The last test makes the
 * directory impossible to create and expects the same.
 */
#include "platform/sdl/compose_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

struct CacheCase {
  const char* what;
  const char* display;
  std::optional<std::string> compose_cache;  // XCOMPOSECACHE before the start
  std::optional<std::string> cache_home;     // XDG_CACHE_HOME, "~" for the home directory
  bool user_cache_exists;                    // ~/.compose-cache is there
  const char* named;                         // the directory named, under the home; "" for none
};

TEST(ComposeCache, TheGameOffersItsOwnCacheOnlyWhereLibX11WouldKeepNone) {
  const std::vector<CacheCase> cases = {
      {"nothing set up", ":0", std::nullopt, std::nullopt, false, ".cache/dropline/compose"},
      {"cache home set", ":0", std::nullopt, "~/cached", false, "cached/dropline/compose"},
      {"relative cache home ignored", ":0", std::nullopt, "cached", false,
       ".cache/dropline/compose"},
      {"an empty XCOMPOSECACHE stays", ":0", "", std::nullopt, false, ""},
      {"the user's XCOMPOSECACHE stays", ":0", "/somewhere", std::nullopt, false, ""},
      {"no X display", "", std::nullopt, std::nullopt, false, ""},
      {"the user's ~/.compose-cache is used", ":0", std::nullopt, std::nullopt, true, ""},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir home;
    test_support::ScopedEnv home_env("HOME", home.path().string());
    test_support::ScopedEnv display_env("DISPLAY", std::string(c.display));
    test_support::ScopedEnv compose_env("XCOMPOSECACHE", c.compose_cache);
    std::optional<std::string> cache_home = c.cache_home;
    if (cache_home && cache_home->starts_with("~/")) {
      // Dropping both characters of "~/" keeps the rest relative: "~/cached" gives "cached" below
      // the home, whereas joining "/cached" would replace the home path altogether. The plain
      // "cached" case skips this and reaches the call as a relative path.
      cache_home = (home.path() / cache_home->substr(2)).string();
    }
    test_support::ScopedEnv cache_env("XDG_CACHE_HOME", cache_home);
    if (c.user_cache_exists) fs::create_directory(home.path() / ".compose-cache");

    const std::optional<fs::path> named = platform::OfferComposeCache();
    const char* now = std::getenv("XCOMPOSECACHE");
    if (*c.named == '\0') {
      EXPECT_FALSE(named.has_value());
      if (c.compose_cache) {
        EXPECT_EQ(now, *c.compose_cache);
      } else {
        EXPECT_EQ(now, nullptr);
      }
      // Catches a directory made before the decision to offer nothing.
      EXPECT_FALSE(fs::exists(home.path() / ".cache"));
      continue;
    }
    const fs::path want = home.path() / c.named;
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(*named, want);
    // Stops here on null, because the next line builds a std::string from the pointer.
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::string(now), want.string());
    EXPECT_TRUE(fs::is_directory(want));
    // The mask leaves only the nine rwx bits, so a set-group-ID bit inherited from the parent
    // directory does not matter. What remains must be 0700, with nothing for group or others.
    EXPECT_EQ(fs::status(want).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

TEST(ComposeCache, ADirectoryThatCannotBeMadeChangesNothing) {
  test_support::TempDir home;
  test_support::ScopedEnv home_env("HOME", home.path().string());
  test_support::ScopedEnv display_env("DISPLAY", ":0");
  test_support::ScopedEnv compose_env("XCOMPOSECACHE", std::nullopt);
  test_support::ScopedEnv cache_env("XDG_CACHE_HOME", std::nullopt);
  // A plain file named .cache blocks every directory below it, even for a user whom permission
  // bits would not stop.
  test_support::WriteWholeFile(home.path() / ".cache", "a file where the directory would be");
  EXPECT_FALSE(platform::OfferComposeCache().has_value());
  EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);
}

}  // namespace
