/*
 * Checks how a help text is cut into pages and how F1 shows those pages in the middle of a running
 * program. The paging cases compare lists of lines and need no screen. The fixture cases play a
 * key script, poll as a program would, and then compare the screen pages, cursor and text colour
 * with what was there before. Screen shots named in the script show what the help drew while it
 * was open, since it is gone again when the poll returns.
 */
#include "platform/help_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/game_test.h"
#include "support/headless_session.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;
using platform::HelpPages;

// "prefix1\nprefix2\n...": `count` lines.
std::string Lines(const std::string& prefix, int count) {
  // Every line ends in a newline, so adding one more "\n" makes an empty line and ends the
  // paragraph.
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}
std::vector<std::string> LineList(const std::string& prefix, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  // `a` is a copy, so the caller's list stays as it was.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(HelpPages, WholeParagraphsWhileTheyFit) {
  struct Case {
    const char* what;
    std::string text;
    Pages pages;
  };
  // A page holds 23 lines, counting the empty line between paragraphs: 21 + 1 + 2 = 24 moves the
  // second paragraph on, 20 + 1 + 2 = 23 keeps it. After 3 lines and the empty one, 19 of the 30
  // fit and 11 go over. After 22 lines the empty one would fill the page, so it is dropped.
  const std::vector<Case> cases = {
      {"two paragraphs on one page, the empty lines between them one",
       "\n\nUsage: x\n  y\n\n\n\nKeys:\n",
       {{"Usage: x", "  y", "", "Keys:"}}},
      {"a paragraph without room for itself and its empty line starts the next page",
       Lines("a", 21) + "\n" + Lines("b", 2),
       {LineList("a", 21), LineList("b", 2)}},
      {"one that just fits stays",
       Lines("a", 20) + "\n" + Lines("b", 2),
       {Joined(LineList("a", 20), {"", "b1", "b2"})}},
      {"a paragraph longer than a page is cut where the page is full",
       Lines("a", 3) + "\n" + Lines("b", 30),
       {Joined(Joined(LineList("a", 3), {""}), LineList("b", 19)),
        {"b20", "b21", "b22", "b23", "b24", "b25", "b26", "b27", "b28", "b29", "b30"}}},
      {"no page starts with an empty line",
       Lines("a", 22) + "\n" + Lines("b", 30),
       {LineList("a", 22),
        Joined(LineList("b", 23), {}),
        {"b24", "b25", "b26", "b27", "b28", "b29", "b30"}}},
      {"a line is cut at the 80th column",
       std::string(85, 'x') + "\nlast",
       {{std::string(80, 'x'), "last"}}},
      {"nothing but empty lines is no page", "\n\n\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpPages(c.text), c.pages) << c.what;
}

// The page as the help shows it: white headings, grey text, the yellow line that says how to
// turn the page on the last row.
class HelpPageTest : public test_support::GameTest {
 protected:
  // Both pages, the cursor and the text colour in a state no help page could leave by chance.
  void DrawScreen() {
    DrawLine(0, 0, 639, 349, kBlue, LineKind::FilledBox);
    DrawCircle(320, 175, 100, kYellow);
    CopyPage(0, 1);
    // Drawn after the copy so that the two pages differ; a restore that mixed them up would show.
    DrawLine(0, 0, 639, 20, kRed, LineKind::FilledBox);
    SetTextColour(kLightMagenta);
    MoveCursor(7, 33);
  }
  static void ExpectTextState(int row, int column, int colour) {
    EXPECT_EQ(platform::Screen().cursor_row, row);
    EXPECT_EQ(platform::Screen().cursor_column, column);
    EXPECT_EQ(platform::Screen().text_colour, colour);
  }
};

// The next key a program that keeps polling gets.
std::string NextKey() {
  // The loop has no limit of its own: the script must still hold a key that reaches the program.
  std::string key;
  while (key.empty()) key = PollKey();
  return key;
}

const std::string kFooter = "  Any key or a click: next page.  Esc or F1: back to the game.";
const std::string kLastFooter = "  Any key, a click, Esc or F1: back to the game.";

TEST_F(HelpPageTest, F1ShowsThePagesOverTheScreenAndPutsItBackExactly) {
  // The paragraphs take 2 + 1 + 22 = 25 lines, more than one page holds, so the second starts page
  // 2.
  platform::SetHelpText("Keys:\n  Enter  drop\n\n" + Lines("line ", 22));
  const std::string first = test_support::ShotPath("first");
  const std::string second = test_support::ShotPath("second");
  // A shot is taken at the poll that delivers the next key or click, so the first shows page 1
  // just before the click and the second shows page 2 just before x.
  test_support::HeadlessSession session("key F1\nshot " + first + "\nclick 5 5\nshot " + second +
                                        "\nkey x\nkey F1\nkey Esc\nkey F1\nkey F1\nkey z\n");
  DrawScreen();
  const platform::Page page0 = test_support::PageSnapshot(0);
  const platform::Page page1 = test_support::PageSnapshot(1);

  // A scripted key comes only after an empty poll, so F1 waits for the second call, which runs the
  // help to its end and uses up the click and the x.
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");  // F1: two pages, a click turns the first, x leaves the last
  EXPECT_TRUE(test_support::PagesEqual(page0, test_support::LivePage(0)));
  EXPECT_TRUE(test_support::PagesEqual(page1, test_support::LivePage(1)));
  ExpectTextState(7, 33, kLightMagenta);

  const platform::Page shown = test_support::ReadShot(first);
  EXPECT_EQ(test_support::RowText(shown, 1), "Keys:" + std::string(75, ' '));
  EXPECT_EQ(test_support::CellInk(shown, 1, 1), kWhite);
  EXPECT_EQ(test_support::TextAt(shown, 2, 1, 13), "  Enter  drop");
  // Column 3 is the first letter of "Enter"; the two columns before it are blank.
  EXPECT_EQ(test_support::CellInk(shown, 2, 3), kLightGrey);
  for (int row = 3; row <= 24; ++row) {
    EXPECT_EQ(test_support::RowText(shown, row), std::string(80, ' ')) << "row " << row;
  }
  // "Page 1 of 2." is 12 characters and the footer 62, which leaves 6 blanks to fill the row of
  // 80.
  EXPECT_EQ(test_support::RowText(shown, 25),
            "Page 1 of 2." + kFooter + std::string(80 - 12 - kFooter.size(), ' '));
  EXPECT_EQ(test_support::CellInk(shown, 25, 1), kYellow);
  const platform::Page turned = test_support::ReadShot(second);
  EXPECT_EQ(test_support::TextAt(turned, 1, 1, 6), "line 1");
  EXPECT_EQ(test_support::TextAt(turned, 22, 1, 7), "line 22");
  EXPECT_EQ(test_support::RowText(turned, 25),
            "Page 2 of 2." + kLastFooter + std::string(80 - 12 - kLastFooter.size(), ' '));

  // F1 and Esc leave from the first page; Esc ends nothing. The keys after come as before.
  EXPECT_EQ(NextKey(), "z");
  EXPECT_TRUE(test_support::PagesEqual(page0, test_support::LivePage(0)));
  ExpectTextState(7, 33, kLightMagenta);
}

// Until the program gives a help text, F1 is a key like any other; the machine's reset takes
// the text away again.
TEST_F(HelpPageTest, WithoutAHelpTextF1IsAKey) {
  test_support::HeadlessSession session("key F1\nkey F1\n");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), platform::ExtendedKey(platform::kScanF1));
  // No poll comes between setting and resetting, so the second F1 would open the help if the text
  // were still there.
  platform::SetHelpText("Help\n");
  platform::ResetHelpState();
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), platform::ExtendedKey(platform::kScanF1));
}

}  // namespace
