// The licence as the project states it in three places: the Debian copyright file
// (packaging/copyright), the REUSE statement (REUSE.toml, with the texts in LICENSES/) and the
// metainfo's project_license. They must name the same files under the same licences, every file
// they name must exist, and the font's licence written out in the copyright file must be the
// text that docs/licenses keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProjectLicence = "GPL-2.0-or-later";
constexpr const char* kFontLicence = "OFL-1.1";

fs::path Source() {
  return fs::path(DROPLINE_SOURCE_DIR);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A paragraph of the copyright file: each field's value, its continuation lines after a '\n'
// with their leading space taken off (" ." stands for an empty line).
using Paragraph = std::map<std::string, std::string>;

std::vector<Paragraph> Paragraphs(const std::string& text) {
  std::vector<Paragraph> paragraphs(1);
  std::string field;
  for (const std::string& line : Lines(text)) {
    if (line.empty()) {
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
    } else if (line[0] == ' ' || line[0] == '\t') {
      const std::string rest = line.substr(1);
      paragraphs.back()[field] += "\n" + (rest == "." ? "" : rest);
    } else {
      const std::size_t colon = line.find(':');
      field = line.substr(0, colon);
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      paragraphs.back()[field] = value == std::string::npos ? "" : line.substr(value);
    }
  }
  if (paragraphs.back().empty()) paragraphs.pop_back();
  return paragraphs;
}

// The REUSE statement's annotations: each path (or glob) and its licence.
std::map<std::string, std::string> ReuseLicences(const std::string& toml) {
  std::map<std::string, std::string> licences;
  const std::regex table("\\[\\[annotations\\]\\]");
  const std::regex path("\\npath = (\\[[^\\]]*\\]|\"[^\"]*\")");
  const std::regex licence("\\nSPDX-License-Identifier = \"([^\"]*)\"");
  const std::regex quoted("\"([^\"]*)\"");
  std::sregex_token_iterator it(toml.begin(), toml.end(), table, -1), end;
  for (++it; it != end; ++it) {
    const std::string body = *it;
    std::smatch paths, id;
    if (!std::regex_search(body, paths, path) || !std::regex_search(body, id, licence)) {
      ADD_FAILURE() << "an annotation without a path or a licence:" << body;
      continue;
    }
    const std::string list = paths[1].str();
    for (std::sregex_iterator q(list.begin(), list.end(), quoted), qend; q != qend; ++q) {
      licences[(*q)[1].str()] = id[1].str();
    }
  }
  return licences;
}

TEST(Licence, CopyrightFileReuseStatementAndMetainfoNameTheSameFilesAndLicences) {
  const std::vector<Paragraph> copyright =
      Paragraphs(test_support::ReadWholeFile(Source() / "packaging" / "copyright"));
  ASSERT_GE(copyright.size(), 1u);
  EXPECT_EQ(copyright[0].at("Format"),
            "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");

  std::map<std::string, std::string> files;  // each path of a Files field and its licence
  std::set<std::string> licence_texts;       // the licences written out in paragraphs of their own
  for (const Paragraph& paragraph : copyright) {
    if (!paragraph.contains("License")) continue;
    const std::string licence = Lines(paragraph.at("License")).front();
    if (paragraph.contains("Files")) {
      EXPECT_TRUE(paragraph.contains("Copyright")) << paragraph.at("Files");
      for (const std::string& path : Words(paragraph.at("Files"))) files[path] = licence;
    } else {
      licence_texts.insert(licence);
    }
  }
  ASSERT_TRUE(files.contains("*"));
  EXPECT_EQ(files["*"], kProjectLicence);
  for (const auto& [path, licence] : files) {
    EXPECT_TRUE(path == "*" || fs::is_regular_file(Source() / path)) << path << " is not there";
    EXPECT_TRUE(licence_texts.contains(licence)) << licence << " is not written out";
  }

  // REUSE says the same of the same files: "**" for everything, the font's by name; and each of
  // its licences has its text in LICENSES/.
  std::map<std::string, std::string> reuse =
      ReuseLicences(test_support::ReadWholeFile(Source() / "REUSE.toml"));
  ASSERT_TRUE(reuse.contains("**"));
  reuse["*"] = reuse["**"];
  reuse.erase("**");
  EXPECT_EQ(reuse, files);
  for (const auto& [path, licence] : reuse) {
    EXPECT_TRUE(fs::is_regular_file(Source() / "LICENSES" / (licence + ".txt"))) << licence;
  }

  std::smatch metainfo;
  const std::string xml = test_support::ReadWholeFile(Source() / "packaging" /
                                                      "invalid.dropline.Dropline.metainfo.xml");
  ASSERT_TRUE(std::regex_search(xml, metainfo, std::regex("<project_license>([^<]*)<")));
  EXPECT_EQ(metainfo[1].str(), kProjectLicence);
}

// The copyright file writes the font's licence out, as Debian wants for a licence it does not
// keep in /usr/share/common-licenses; the GPL's paragraph points there.
TEST(Licence, CopyrightFileHoldsTheFontLicenceAsDocsKeepItAndPointsToTheGpl) {
  std::map<std::string, std::string> texts;
  for (const Paragraph& paragraph :
       Paragraphs(test_support::ReadWholeFile(Source() / "packaging" / "copyright"))) {
    if (paragraph.contains("License") && !paragraph.contains("Files")) {
      const std::string& value = paragraph.at("License");
      const std::size_t newline = value.find('\n');
      texts[value.substr(0, newline)] =
          newline == std::string::npos ? "" : value.substr(newline + 1);
    }
  }

  // docs/licenses/terminus-font.txt: a notice, then the licence from its first line of dashes.
  std::vector<std::string> kept =
      Lines(test_support::ReadWholeFile(Source() / "docs" / "licenses" / "terminus-font.txt"));
  const auto dashes = std::find_if(
      kept.begin(), kept.end(), [](const std::string& line) { return line.starts_with("----"); });
  ASSERT_NE(dashes, kept.end());
  kept.erase(kept.begin(), dashes);
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  // Compared as whole texts, so that a difference shows as a diff; trailing blanks aside.
  std::string kept_text;
  for (const std::string& line : kept) kept_text += RightTrimmed(line) + "\n";
  std::string written_text;
  for (const std::string& line : Lines(texts[kFontLicence])) {
    written_text += RightTrimmed(line) + "\n";
  }
  EXPECT_EQ(written_text, kept_text);

  EXPECT_NE(texts[kProjectLicence].find("either version 2 of the License, or\n(at your option) any "
                                        "later version."),
            std::string::npos)
      << texts[kProjectLicence];
  EXPECT_NE(texts[kProjectLicence].find("/usr/share/common-licenses/GPL-2"), std::string::npos)
      << texts[kProjectLicence];
}

}  // namespace
