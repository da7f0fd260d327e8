// The files that let a desktop find, start and describe the game (the launcher entry, its
// AppStream description, the manual page), each as its validator sees it, and the manual page
// against `dropline --help`, so that when one changes the other follows.
//
// The validators come with the packages `make test` installs; a missing one fails its test
// with the name of the package to install.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/help.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::TempDir;

constexpr int kWatchdogSeconds = 60;

fs::path Packaging() {
  return fs::path(DROPLINE_SOURCE_DIR) / "packaging";
}

std::string SearchPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
}

// Finds `program` on PATH into `found`; fails naming the Debian package that has it.
testing::AssertionResult Installed(const std::string& program, const std::string& package,
                                   fs::path& found) {
  std::istringstream dirs(SearchPath());
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) {
      found = candidate;
      return testing::AssertionSuccess();
    }
  }
  return testing::AssertionFailure() << program << " is not installed: install the Debian package "
                                     << package << " (make test does)";
}

// Runs a validator with a home of its own, so it neither reads nor writes the user's.
CommandRun Validate(const fs::path& program, const std::vector<std::string>& args) {
  TempDir home;
  std::vector<std::string> command = {program.string()};
  command.insert(command.end(), args.begin(), args.end());
  return test_support::RunCommand(
      command, {{"PATH", SearchPath()}, {"HOME", home.path().string()}, {"LC_ALL", "C.UTF-8"}},
      home.path(), {0, kWatchdogSeconds});
}

std::string Output(const CommandRun& run) {
  return "status " + std::to_string(run.status) + "\nstdout:\n" + run.stdout_text + "\nstderr:\n" +
         run.stderr_text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FirstMatch(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  return std::regex_search(text, match, pattern) ? match[1].str() : "";
}

// The metainfo file: the one *.metainfo.xml in packaging/, as the install rules take it.
std::vector<fs::path> MetainfoFiles() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(Packaging())) {
    if (entry.path().filename().string().ends_with(".metainfo.xml")) files.push_back(entry.path());
  }
  return files;
}

TEST(DesktopMetadata, LauncherEntryPassesDesktopFileValidate) {
  fs::path validator;
  ASSERT_TRUE(Installed("desktop-file-validate", "desktop-file-utils", validator));
  const CommandRun run = Validate(validator, {(Packaging() / "dropline.desktop").string()});
  EXPECT_EQ(run.status, 0) << Output(run);
  EXPECT_EQ(run.stdout_text + run.stderr_text, "") << Output(run);
}

// No error and no warning; the notes AppStream calls infos and pedantic may stay. The validator
// does not look at what the install rules rely on: that the id is the file's name and the
// launchable the launcher entry beside it; nor that the newest release is this version.
TEST(DesktopMetadata, MetainfoPassesAppstreamValidateAndNamesThisGame) {
  fs::path validator;
  ASSERT_TRUE(Installed("appstreamcli", "appstream", validator));
  const std::vector<fs::path> files = MetainfoFiles();
  ASSERT_EQ(files.size(), 1u);
  const fs::path& metainfo = files.front();
  const CommandRun run = Validate(validator, {"validate", "--no-net", metainfo.string()});
  EXPECT_EQ(run.status, 0) << Output(run);
  for (const std::string& line : Lines(run.stdout_text + run.stderr_text)) {
    EXPECT_FALSE(line.starts_with("E:") || line.starts_with("W:")) << Output(run);
  }

  const std::string xml = test_support::ReadWholeFile(metainfo);
  const std::string id = FirstMatch(xml, std::regex("<id>([^<]*)</id>"));
  EXPECT_EQ(id + ".metainfo.xml", metainfo.filename().string());
  const std::string launchable =
      FirstMatch(xml, std::regex("<launchable type=\"desktop-id\">([^<]*)</launchable>"));
  EXPECT_EQ(launchable, "dropline.desktop");
  const std::string release = FirstMatch(xml, std::regex("<release version=\"([^\"]*)\""));
  EXPECT_EQ("dropline " + release + "\n", VersionText());
}

TEST(DesktopMetadata, ManualPagePassesGroffAndLexgrog) {
  const std::string page = (Packaging() / "dropline.6").string();
  fs::path groff;
  ASSERT_TRUE(Installed("groff", "groff-base", groff));
  const CommandRun formatted = Validate(groff, {"-man", "-Tutf8", "-ww", "-z", page});
  EXPECT_EQ(formatted.status, 0) << Output(formatted);
  EXPECT_EQ(formatted.stdout_text + formatted.stderr_text, "") << Output(formatted);

  fs::path lexgrog;
  ASSERT_TRUE(Installed("lexgrog", "man-db", lexgrog));
  const CommandRun whatis = Validate(lexgrog, {page});
  EXPECT_EQ(whatis.status, 0) << Output(whatis);
  EXPECT_TRUE(
      whatis.stdout_text.starts_with(page + ": \"dropline - four-in-a-row for two to four players"))
      << Output(whatis);
}

// The two manual pages end pointing to each other, and the host's passes groff as the game's.
TEST(DesktopMetadata, ManualPagesEndPointingToEachOther) {
  const std::vector<std::pair<std::string, std::string>> kPages = {
      {"dropline.6", ".BR drex-host (6)"}, {"drex-host.6", ".BR dropline (6)"}};
  for (const auto& [page, other] : kPages) {
    const std::vector<std::string> lines = Lines(test_support::ReadWholeFile(Packaging() / page));
    const auto last_section = std::find_if(
        lines.rbegin(), lines.rend(), [](const std::string& l) { return l.starts_with(".SH"); });
    ASSERT_NE(last_section, lines.rend()) << page;
    EXPECT_EQ(*last_section, ".SH \"SEE ALSO\"") << page;
    EXPECT_NE(std::find(lines.rbegin(), last_section, other), last_section) << page;
  }

  fs::path groff;
  ASSERT_TRUE(Installed("groff", "groff-base", groff));
  const CommandRun formatted =
      Validate(groff, {"-man", "-Tutf8", "-ww", "-z", (Packaging() / "drex-host.6").string()});
  EXPECT_EQ(formatted.status, 0) << Output(formatted);
  EXPECT_EQ(formatted.stdout_text + formatted.stderr_text, "") << Output(formatted);
}

// --- The manual page against --help ---

// The lines of the help text after the line `heading`, up to the first empty one.
std::vector<std::string> HelpSection(const std::string& heading) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : Lines(HelpText())) {
    if (inside && line.empty()) break;
    if (inside) section.push_back(line);
    if (line == heading) inside = true;
  }
  return section;
}

// The arguments of a macro line: words, or "quoted strings".
std::vector<std::string> MacroArguments(std::string_view text) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '"') {
      const std::size_t end = text.find('"', i + 1);
      args.emplace_back(text.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      const std::size_t end = std::min(text.find(' ', i), text.size());
      args.emplace_back(text.substr(i, end - i));
      i = end;
    }
  }
  return args;
}

// A line of the page as it reads: font macros and the escapes the page uses taken out.
std::string PlainText(const std::string& line) {
  std::string text = line;
  if (text.starts_with(".")) {
    const std::size_t space = text.find(' ');
    const std::string macro = text.substr(0, space);
    const std::vector<std::string> args =
        MacroArguments(space == std::string::npos ? "" : std::string_view(text).substr(space));
    // .B, .I and the headings join their arguments with spaces; .BI, .BR, .IR and the rest
    // alternate fonts and join them without.
    const std::string joint = macro == ".B" || macro == ".I" || macro == ".SH" ? " " : "";
    text.clear();
    for (std::size_t i = 0; i < args.size(); ++i) text += (i > 0 ? joint : "") + args[i];
  }
  // \e last, so that the backslash it leaves starts no other escape.
  // clang-format off
  static const std::vector<std::pair<std::string, std::string>> kEscapes = {
      {"\\-", "-"}, {"\\(dq", "\""}, {"\\%", ""}, {"\\&", ""}, {"\\~", " "},
      {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\fP", ""}, {"\\e", "\\"}};
  // clang-format on
  for (const auto& [escape, plain] : kEscapes) {
    for (std::size_t at = text.find(escape); at != std::string::npos;
         at = text.find(escape, at + plain.size())) {
      text.replace(at, escape.size(), plain);
    }
  }
  return text;
}

// The tags of the .TP paragraphs in section `name` of the manual page, as they read.
std::vector<std::string> ManualTags(const std::string& name) {
  const std::vector<std::string> lines =
      Lines(test_support::ReadWholeFile(Packaging() / "dropline.6"));
  std::vector<std::string> tags;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(".SH ")) inside = PlainText(lines[i]) == name;
    if (inside && lines[i] == ".TP" && i + 1 < lines.size())
      tags.push_back(PlainText(lines[i + 1]));
  }
  return tags;
}

// The keys of a list such as "2, 3, 4, Enter".
void AddKeys(const std::string& list, std::set<std::string>& keys) {
  std::size_t start = 0;
  for (std::size_t comma; (comma = list.find(", ", start)) != std::string::npos;
       start = comma + 2) {
    keys.insert(list.substr(start, comma - start));
  }
  keys.insert(list.substr(start));
}

std::string VariableName(const std::string& text) {
  return FirstMatch(text, std::regex("^([A-Z][A-Z0-9_]*)"));
}

TEST(ManualPage, NamesTheKeysAndEnvironmentVariablesOfHelp) {
  // Help: "  2, 3, 4, Enter    answer ..." and "  DROPLINE_DRIVE=DIR        the ...", continued
  // on lines indented further.
  std::set<std::string> help_keys;
  for (const std::string& line : HelpSection("Keys:")) {
    if (line.starts_with("  ")) AddKeys(line.substr(2, line.find("  ", 2) - 2), help_keys);
  }
  std::set<std::string> help_variables;
  for (const std::string& line : HelpSection("Environment:")) {
    if (line.starts_with("  ") && !line.starts_with("   ")) {
      help_variables.insert(VariableName(line.substr(2)));
    }
  }
  std::set<std::string> page_keys;
  for (const std::string& tag : ManualTags("KEYS")) AddKeys(tag, page_keys);
  std::set<std::string> page_variables;
  for (const std::string& tag : ManualTags("ENVIRONMENT")) page_variables.insert(VariableName(tag));

  EXPECT_TRUE(help_keys.contains("Enter") && help_keys.contains("F11"));
  EXPECT_EQ(page_keys, help_keys);
  EXPECT_TRUE(help_variables.contains("DROPLINE_DRIVE") &&
              help_variables.contains("XDG_DATA_HOME"));
  EXPECT_EQ(page_variables, help_variables);
}

}  // namespace
