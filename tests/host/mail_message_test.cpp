/*
 * Checks the mail form of a game turn in both directions: FormatTurnMessage turns a TurnMessage
 * into message text, and ParseTurnMessage reads such text back. The tests revolve around a
 * matching pair, the literal kExampleMessage and the value ExampleTurn(), and mostly change one
 * small thing in one of them to see its effect on the other side. The reader reports a refusal as
 * a ParsedTurn with no turn and a text in its error, while the writer throws HostError. Tables of
 * cases drive the parameterized suites, and the last tests cut or change a message at each
 * position in turn.
 */
#include "host/mail_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "example_turn.h"
#include "host/host_error.h"
#include "host_test_support.h"
#include "support/case_names.h"

namespace drex_host {
namespace {

using host_test::Escaped;

// The written form of ExampleTurn(), byte for byte, so the two must be changed together. The
// length counts the decoded text without its final line end: "2:ANN:BOB:" is 10 bytes, =81 is one,
// "ber" three, and =3D, "1" and =20 one each, 17 in all. The case tables below search for pieces
// of this literal, so a change here also has to keep those pieces findable.
const std::string kExampleMessage =
    "From: ann@example.org\r\n"
    "To: bob@example.org\r\n"
    "Date: Mon, 21 Dec 2026 05:38:05 +0000\r\n"
    "Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>\r\n"
    "Subject: Dropline 14.03.07.88412 move 1\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=IBM437\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "X-Dropline-Game: 14.03.07.88412\r\n"
    "X-Dropline-Move: 1\r\n"
    "X-Dropline-Kind: P\r\n"
    "X-Dropline-Player: ANN\r\n"
    "X-Dropline-Next: BOB\r\n"
    "X-Dropline-Length: 17\r\n"
    "\r\n"
    "2:ANN:BOB:=81ber=3D1=20\r\n";

// Every field, one per line, so that a mismatch names the field.
std::string Describe(const TurnMessage& turn) {
  // The roster is not part of this description, so a test that depends on it has to compare it
  // separately, as the roster test below does.
  return "from " + Escaped(turn.from) + "\nto " + Escaped(turn.to) + "\ndate " +
         Escaped(turn.date) + "\nid " + Escaped(turn.messageId) + "\ngame " +
         Escaped(turn.gameIdent) + "\nmove " + std::to_string(turn.move) + "\nkind " +
         HeaderLetterOf(turn.kind) + "\nplayer " + Escaped(turn.player) + "\nnext " +
         Escaped(turn.next) + "\ntext " + Escaped(turn.text) + "\n";
}

// `text` with its one `from` replaced by `to`; the case is wrong if `from` is not there.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced, so `from` must be long enough to hit the intended place.
  // Where a value stands in both the Subject and a header of its own, a case needs one call for
  // each.
  const std::size_t at = text.find(from);
  // Without this check a case whose search text no longer occurs would run on the unchanged
  // message and test nothing it claims to.
  if (at == std::string::npos) throw std::logic_error("not in the message: " + from);
  return text.replace(at, from.size(), to);
}

// The text as the continuation lines of a folded header: each 70 bytes on a line of its own
// that starts with a space.
std::string Folded(const std::string& text) {
  std::string folded;
  // The 989 bytes used below become 15 continuation lines, 14 of 70 bytes and one of 9. An empty
  // text gives no lines at all.
  for (std::size_t at = 0; at < text.size(); at += 70) folded += "\r\n " + text.substr(at, 70);
  return folded;
}

// Everything after the first blank line, which ends the headers. The message must contain one,
// since the result of the search is used without a check.
std::string Body(const std::string& message) {
  return message.substr(message.find("\r\n\r\n") + 4);
}

// The reader is given the literal rather than the writer's output, so a mistake that writer and
// reader had in common could not cancel itself out.
TEST(TurnMessageTest, WritesTheWholeMessage) {
  EXPECT_EQ(Escaped(FormatTurnMessage(ExampleTurn())), Escaped(kExampleMessage));
  const ParsedTurn parsed = ParseTurnMessage(kExampleMessage);
  ASSERT_TRUE(parsed.turn) << parsed.error;
  EXPECT_EQ(Describe(*parsed.turn), Describe(ExampleTurn()));
}

// The roster travels as one header per player in slot order, the address and the name; a name
// that is not printable ASCII makes the whole value encoded words. A result has a Subject of its
// own, and the Subject a move's would have is read too.
TEST(TurnMessageTest, WritesTheRosterAndTheResultsSubject) {
  TurnMessage turn = ExampleTurn();
  // A result names no next player, so the expected header block has no X-Dropline-Next line. The
  // length stays 17 because the text is still that of the example.
  turn.kind = TurnKind::kResult;
  turn.next = "";
  turn.roster = {{"ANN", "ann@example.org"}, {"J\x94RG", "jorg@example.org"}};
  const std::string written = FormatTurnMessage(turn);
  // The search finds the start of the blank line; the 4 added keeps both line ends in the compared
  // block, so a missing blank line would show as a difference.
  const std::string head = written.substr(0, written.find("\r\n\r\n") + 4);
  EXPECT_EQ(Escaped(head), Escaped("From: ann@example.org\r\n"
                                   "To: bob@example.org\r\n"
                                   "Date: Mon, 21 Dec 2026 05:38:05 +0000\r\n"
                                   "Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>\r\n"
                                   "Subject: Dropline 14.03.07.88412 result\r\n"
                                   "MIME-Version: 1.0\r\n"
                                   "Content-Type: text/plain; charset=IBM437\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n"
                                   "X-Dropline-Game: 14.03.07.88412\r\n"
                                   "X-Dropline-Move: 1\r\n"
                                   "X-Dropline-Kind: R\r\n"
                                   "X-Dropline-Player: ANN\r\n"
                                   "X-Dropline-Length: 17\r\n"
                                   "X-Dropline-Roster: ann@example.org ANN\r\n"
                                   "X-Dropline-Roster: =?IBM437?Q?jorg@example.org_J=94RG?=\r\n"
                                   "\r\n"));
  // The loop reads the result once with its own Subject and once with the one a move would carry.
  // Describe leaves the roster out, hence the separate comparison.
  for (const std::string& message : {written, Replaced(written, "88412 result", "88412 move 1")}) {
    const ParsedTurn parsed = ParseTurnMessage(message);
    ASSERT_TRUE(parsed.turn) << parsed.error;
    EXPECT_EQ(Describe(*parsed.turn), Describe(turn));
    EXPECT_EQ(parsed.turn->roster, turn.roster);
  }
  // Only a result has that Subject.
  EXPECT_EQ(ParseTurnMessage(Replaced(kExampleMessage, "88412 move 1", "88412 result")).error,
            "the Subject does not match the game and move: Dropline 14.03.07.88412 result");
}

// The dates cover the epoch, the last second of a leap day in 2020, and the first second of March
// 2000. The year 2000 is a leap year although it is divisible by 100, so a calendar without the
// rule for 400 years would be a day off there.
TEST(TurnMessageTest, WritesUtcDates) {
  EXPECT_EQ(MessageDate(1797831485), "Mon, 21 Dec 2026 05:38:05 +0000");
  EXPECT_EQ(MessageDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
  EXPECT_EQ(MessageDate(1583020799), "Sat, 29 Feb 2020 23:59:59 +0000");
  EXPECT_EQ(MessageDate(951868800), "Wed, 01 Mar 2000 00:00:00 +0000");
}

// Where the soft breaks and escapes of the body fall, around the 76-character line.
struct BodyCase {
  const char* what;
  std::string text;
  std::string body;
};

class BodyTest : public testing::TestWithParam<BodyCase> {};

// Compares the written body exactly, then reads the whole message back, so a break placed as
// expected but decoded wrongly is caught as well.
TEST_P(BodyTest, BreaksAndEscapes) {
  TurnMessage turn = ExampleTurn();
  turn.text = GetParam().text;
  const std::string message = FormatTurnMessage(turn);
  EXPECT_EQ(Escaped(Body(message)), Escaped(GetParam().body));
  const ParsedTurn parsed = ParseTurnMessage(message);
  ASSERT_TRUE(parsed.turn) << parsed.error;
  EXPECT_EQ(Escaped(parsed.turn->text), Escaped(turn.text));
}

// The lengths sit around column 75, the last one the writer uses for content; column 76 is left
// for the "=" of a soft break. So 75 letters stay on one line, and a 76th moves to the next even
// though nothing follows it.
const std::string a73(73, 'a'), a74(74, 'a'), a75(75, 'a');

// An escape is never split: after 74 letters =3D would reach column 77, so it moves down whole. A
// space moves down together with what follows it: after 73 letters " b" ends in column 75 and
// stays, after 74 it would end in 76 and both go to the next line. Before \xff the three columns
// of =FF count too, so 73 letters are already too many. White space that ends the text is escaped,
// as the lone tab shows.
INSTANTIATE_TEST_SUITE_P(
    TurnMessage, BodyTest,
    testing::Values(BodyCase{"empty text", "", "\r\n"}, BodyCase{"lone tab", "\t", "=09\r\n"},
                    BodyCase{"full line", a75, a75 + "\r\n"},
                    BodyCase{"one past a full line", a75 + "b", a75 + "=\r\nb\r\n"},
                    BodyCase{"escape does not fit", a74 + "=", a74 + "=\r\n=3D\r\n"},
                    BodyCase{"space fits before a letter", a73 + " b", a73 + " b\r\n"},
                    BodyCase{"space would end the line", a74 + " b", a74 + "=\r\n b\r\n"},
                    BodyCase{"space before an escape", a73 + " \xff", a73 + "=\r\n =FF\r\n"}),
    test_support::NameFromWhat());

// Texts of every kind come back byte for byte, in lines of at most 76 printable characters
// that never end in white space.
struct TextCase {
  const char* what;
  std::string text;
};

// Fills the text field to its limit of 1500 bytes: the loop stops at 1498 and two spaces follow,
// so the text ends in white space that must survive. Each run of seven holds a colon, an equals
// sign, two spaces and three bytes from 0x80 up, which mixes plain characters with escapes at ever
// different columns.
std::string MixedText() {
  std::string text;
  for (int i = 0; text.size() < 1498; ++i) {
    const int k = i % 7;
    // The step of 13 varies the high bytes: i = 4, 5 and 6 give 0xB4, 0xC1 and 0xCE. The remainder
    // by 128 keeps them within 0x80 to 0xFF.
    text += k == 0 ? ':' : k == 1 ? '=' : k <= 3 ? ' ' : static_cast<char>(0x80 + (i * 13) % 128);
  }
  return text + "  ";
}

// Gives 254 bytes, the zero byte among them. CR and LF are left out because a turn's text may not
// hold a line break and the writer would throw.
std::string EveryByte() {
  std::string text;
  for (int c = 0; c < 256; ++c) {
    if (c != '\r' && c != '\n') text += static_cast<char>(c);
  }
  return text;
}

class TextTest : public testing::TestWithParam<TextCase> {};

// Walks the body line by line before reading it back, so both the form on the wire and the decoded
// turn are checked.
TEST_P(TextTest, RoundTrips) {
  TurnMessage turn = ExampleTurn();
  turn.text = GetParam().text;
  const std::string message = FormatTurnMessage(turn);
  const std::string body = Body(message);
  std::size_t start = 0;
  // Each round takes the text up to the next CRLF and moves `start` past it. Bytes after the last
  // CRLF are not visited here, which is why `start` is compared with the body's size after the
  // loop.
  for (std::size_t end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = body.substr(start, end - start);
    EXPECT_LE(line.size(), 76u) << line;
    if (!line.empty()) {
      EXPECT_TRUE(line.back() != ' ' && line.back() != '\t') << line;
    }
    // A byte from 0x80 up fails this check whether char is signed or not: it is either negative or
    // above 0x7E.
    for (const char c : line) EXPECT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\t') << line;
  }
  EXPECT_EQ(start, body.size()) << "the body ends with a line end";
  const ParsedTurn parsed = ParseTurnMessage(message);
  ASSERT_TRUE(parsed.turn) << parsed.error;
  EXPECT_EQ(Describe(*parsed.turn), Describe(turn));
}

INSTANTIATE_TEST_SUITE_P(TurnMessage, TextTest,
                         testing::Values(TextCase{"mixed 1500 bytes", MixedText()},
                                         TextCase{"1500 spaces", std::string(1500, ' ')},
                                         TextCase{"1500 equals signs", std::string(1500, '=')},
                                         TextCase{"1500 high bytes", std::string(1500, '\xff')},
                                         TextCase{"every byte", EveryByte()}),
                         test_support::NameFromWhat());

// How a name is written into its header, and that it reads back.
struct NameCase {
  const char* what;
  std::string name;
  std::string header;
};

class NameTest : public testing::TestWithParam<NameCase> {};

// The header is cut out of the message as everything from its name up to X-Dropline-Next, so the
// test relies on the writer putting these two next to each other and on the turn having a next
// player.
TEST_P(NameTest, WritesAndReadsBack) {
  TurnMessage turn = ExampleTurn();
  turn.player = GetParam().name;
  const std::string message = FormatTurnMessage(turn);
  const std::size_t start = message.find("X-Dropline-Player:");
  const std::size_t end = message.find("X-Dropline-Next:");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(Escaped(message.substr(start, end - start)), Escaped(GetParam().header));
  const ParsedTurn parsed = ParseTurnMessage(message);
  ASSERT_TRUE(parsed.turn) << parsed.error;
  EXPECT_EQ(Escaped(parsed.turn->player), Escaped(GetParam().name));
}

// A name stands plain while its line fits in 76 columns: "X-Dropline-Player: " takes 19, which
// leaves 57. At 58 it becomes encoded words. Their frame takes 13 columns, so 44 are left for
// content on the first line: 44 letters, with 14 on the next, or 14 escapes of three columns each,
// with 11 on the next. Spaces at either end, bytes outside printable ASCII and the sequence "=?"
// also force encoding, while a lone "=", "?" or "_" does not. Inside an encoded word "_" means a
// space, so a real underscore is written =5F.
INSTANTIATE_TEST_SUITE_P(
    TurnMessage, NameTest,
    testing::Values(
        NameCase{"plain", "ANN", "X-Dropline-Player: ANN\r\n"},
        NameCase{"punctuation stays", "WHO? A=B_C (2)", "X-Dropline-Player: WHO? A=B_C (2)\r\n"},
        NameCase{"code page byte", "J\x94RG", "X-Dropline-Player: =?IBM437?Q?J=94RG?=\r\n"},
        NameCase{"leading space", " ANN", "X-Dropline-Player: =?IBM437?Q?_ANN?=\r\n"},
        NameCase{"trailing space", "ANN ", "X-Dropline-Player: =?IBM437?Q?ANN_?=\r\n"},
        NameCase{"looks like an encoded word", "A=?B_C",
                 "X-Dropline-Player: =?IBM437?Q?A=3D=3FB=5FC?=\r\n"},
        NameCase{"control bytes", "A\tB\x01\x7f",
                 "X-Dropline-Player: =?IBM437?Q?A=09B=01=7F?=\r\n"},
        NameCase{"longest plain", std::string(57, 'A'),
                 "X-Dropline-Player: " + std::string(57, 'A') + "\r\n"},
        NameCase{"too long to stand plain", std::string(58, 'A'),
                 "X-Dropline-Player: =?IBM437?Q?" + std::string(44, 'A') + "?=\r\n =?IBM437?Q?" +
                     std::string(14, 'A') + "?=\r\n"},
        NameCase{"25 high bytes fold", std::string(25, '\xdb'),
                 "X-Dropline-Player: =?IBM437?Q?=DB=DB=DB=DB=DB=DB=DB=DB=DB=DB=DB=DB=DB=DB?=\r\n"
                 " =?IBM437?Q?=DB=DB=DB=DB=DB=DB=DB=DB=DB=DB=DB?=\r\n"}),
    test_support::NameFromWhat());

// The reader takes more forms than the writer produces: character set and encoding letters in any
// case, base64, us-ascii and a language tag after the set's name.
TEST(TurnMessageTest, ReadsEncodedWordsOfOtherWriters) {
  struct Case {
    std::string value;
    std::string name;  // empty: an error
    std::string error;
  };
  // White space between two encoded words is dropped, but beside plain text it is kept, hence "X
  // AB Y". Missing base64 padding is accepted in a name, unlike in a body, yet a single base64
  // character is malformed because its six bits do not make a byte. "A=?B" is no complete encoded
  // word and stays as it is. The name with a zero byte is built with an explicit length, as the
  // literal would otherwise end at that byte.
  const std::vector<Case> cases = {
      {"=?cp437?q?j=94rg?=", "j\x94rg", ""},
      {"=?ibm437?B?SpRSRw==?=", "J\x94RG", ""},
      {"=?IBM437?b?SpRSRw?=", "J\x94RG", ""},
      {"=?us-ascii?Q?ANN?=", "ANN", ""},
      {"=?IBM437*en?Q?ANN?=", "ANN", ""},
      {"X =?IBM437?Q?A?=  =?IBM437?Q?B?= Y", "X AB Y", ""},
      {"=?IBM437?Q?=00=1F?=", std::string("\0\x1f", 2), ""},
      {"=?IBM437?B?DQo=?=", "\r\n", ""},
      {"A=?B", "A=?B", ""},
      {"=?utf-8?Q?J=C3=B6rg?=", "",
       "a player name in the character set utf-8 (only IBM437 is read)"},
      {"=?IBM437?Q?A=9?=", "", "a malformed encoded word in a player name: =?IBM437?Q?A=9?="},
      {"=?IBM437?B?S?=", "", "a malformed encoded word in a player name: =?IBM437?B?S?="},
      {"=?IBM437?B?S!==?=", "", "a malformed encoded word in a player name: =?IBM437?B?S!==?="},
  };
  for (const Case& c : cases) {
    const ParsedTurn parsed = ParseTurnMessage(
        Replaced(kExampleMessage, "Player: ANN\r\n", "Player: " + c.value + "\r\n"));
    // An empty expected name marks a refusal, so this table cannot express a name that is read as
    // empty.
    if (c.name.empty()) {
      EXPECT_FALSE(parsed.turn) << c.value;
      EXPECT_EQ(parsed.error, c.error);
    } else {
      ASSERT_TRUE(parsed.turn) << c.value << ": " << parsed.error;
      EXPECT_EQ(Escaped(parsed.turn->player), Escaped(c.name)) << c.value;
    }
  }
}

// Messages as other systems may deliver them, all read as the turn they carry.
struct AcceptedCase {
  const char* what;
  std::string message;
  TurnMessage turn;
};

// Takes a plain function pointer, so the lambdas passed to it cannot capture anything.
TurnMessage ExampleWith(void (*change)(TurnMessage&)) {
  TurnMessage turn = ExampleTurn();
  change(turn);
  return turn;
}

// Removes the CR of each CRLF. The search starts over every time and ends because each round
// leaves one CRLF fewer.
std::string LfOnly(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Each entry alters the example in a way that must not change the turn, or only as far as its
// expected turn says.
std::vector<AcceptedCase> AcceptedCases() {
  const std::string& m = kExampleMessage;
  // `qp` is the body as it stands in the example, `raw` the same text decoded and without its line
  // end. Both carry the 17 bytes that X-Dropline-Length announces.
  const std::string qp = "2:ANN:BOB:=81ber=3D1=20\r\n";
  // The literal is split after \x81 because the "b" and "e" that follow are hex digits and would
  // be read as part of the escape.
  const std::string raw = std::string("2:ANN:BOB:\x81") + "ber=1 ";
  const std::string encoding = "Content-Transfer-Encoding: quoted-printable\r\n";
  const std::string base64 = "Content-Transfer-Encoding: base64\r\n";
  // Matches the cases that change the kind to R and take away the next player, either by dropping
  // the header or by leaving it empty.
  const auto rTurn = [](TurnMessage& t) {
    t.kind = TurnKind::kResult;
    t.next = "";
  };
  // White space at the end of a quoted-printable line is ignored, after a soft break too, while
  // the escaped =20 still counts as text. In the 7BIT body the plain space at the end belongs to
  // the text. The first base64 body holds the text and a CRLF, 19 bytes, and that final line end
  // is not counted, so 17 remain. The second holds just the 17 bytes and is broken up by white
  // space within the body.
  return {
      {"LF line ends", LfOnly(m), ExampleTurn()},
      {"header names in any case",
       Replaced(Replaced(Replaced(m, "Subject:", "SUBJECT:"),
                         "X-Dropline-Length:", "x-dropline-LENGTH:"),
                "Message-ID:", "message-id:"),
       ExampleTurn()},
      {"folded headers",
       Replaced(Replaced(m, "Subject: Dropline 14", "Subject: Dropline\r\n\t14"),
                "X-Dropline-Player: ANN", "X-Dropline-Player:\r\n  ANN"),
       ExampleTurn()},
      {"other headers repeat",
       "Received: by a\r\nReceived: by b\r\nReturn-Path: <ann@example.org>\r\n" + m, ExampleTurn()},
      {"lower case hex", Replaced(m, qp, "2:ANN:BOB:=81ber=3d1=20\r\n"), ExampleTurn()},
      {"white space added at line ends",
       Replaced(m, qp, "2:ANN:BOB:=81ber= \r\n=3D1=20 \t\r\n\r\n"), ExampleTurn()},
      {"seven bit body",
       Replaced(Replaced(m, encoding, "Content-Transfer-Encoding: 7BIT\r\n"), qp, raw + "\r\n"),
       ExampleTurn()},
      {"no encoding and no final line end", Replaced(Replaced(m, encoding, ""), qp, raw),
       ExampleTurn()},
      {"encoding named in any case", Replaced(m, "quoted-printable", "Quoted-PRINTABLE"),
       ExampleTurn()},
      {"address with a display name",
       Replaced(m, "From: ann@example.org", "From: Ann Example <ann@example.org>"), ExampleTurn()},
      {"result without next player",
       Replaced(Replaced(m, "X-Dropline-Next: BOB\r\n", ""), "Kind: P", "Kind: R"),
       ExampleWith(rTurn)},
      {"base64 body",
       Replaced(Replaced(m, encoding, base64), qp, "MjpBTk46Qk9COoFiZXI9MSANCg==\r\n"),
       ExampleTurn()},
      {"base64 broken anywhere, without the final line end",
       Replaced(Replaced(m, encoding, "Content-Transfer-Encoding: BASE64\r\n"), qp,
                "MjpBTk46\r\n Qk9COoFi\tZXI9\r\nMSA=\r\n\r\n"),
       ExampleTurn()},
      {"result with empty next player",
       Replaced(Replaced(m, "X-Dropline-Next: BOB\r\n", "X-Dropline-Next:\r\n"), "Kind: P",
                "Kind: R"),
       ExampleWith(rTurn)},
  };
}

class AcceptedTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedTest, ReadsTheTurn) {
  const ParsedTurn parsed = ParseTurnMessage(GetParam().message);
  ASSERT_TRUE(parsed.turn) << parsed.error;
  // A turn that is read leaves no error behind, so the two members never contradict each other.
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(Describe(*parsed.turn), Describe(GetParam().turn));
}

INSTANTIATE_TEST_SUITE_P(TurnMessage, AcceptedTest, testing::ValuesIn(AcceptedCases()),
                         test_support::NameFromWhat());

// The example message with its body in base64.
std::string Base64Body(const std::string& body) {
  // The body is given as it should stand after the blank line, line ends included.
  // X-Dropline-Length stays at 17.
  return Replaced(Replaced(kExampleMessage, "quoted-printable\r\n", "base64\r\n"),
                  "2:ANN:BOB:=81ber=3D1=20\r\n", body);
}

// `error` is compared in full, so rewording a message of the reader means changing it here too.
struct RefusedCase {
  const char* what;
  std::string message;
  std::string error;
};

// Where a bad value also occurs in the Subject, as with the game "../14" or the move "1x", both
// places are changed. The two then agree, and the value itself is the only thing wrong.
std::vector<RefusedCase> RefusedCases() {
  const std::string& m = kExampleMessage;
  const std::string qp = "2:ANN:BOB:=81ber=3D1=20\r\n";
  const std::string encoding = "Content-Transfer-Encoding: quoted-printable\r\n";
  // The example plus 64 KiB of filler, so the size exceeds the limit of 65536 by exactly the
  // example's own length.
  const std::string big = m + std::string(64 * 1024, 'x');
  // The text's size is compared with the announced length before the field's limit comes in: 700
  // of 1533 bytes is "cut short", though 1533 is over 1500. To reach the field's limit a case
  // needs 1501 bytes and a length that agrees. A repeated header is named in the spelling of its
  // second appearance. In base64 only a whole CRLF at the end counts as the line end; a lone CR
  // there remains in the text and is refused. "Garbage line" is number 6 because five headers
  // precede it.
  return {
      {"empty input", "", "empty message"},
      {"oversized input", big,
       "message too large: " + std::to_string(big.size()) + " bytes, a turn has at most 65536"},
      {"headers only", m.substr(0, m.find("\r\n\r\n") + 2),
       "no blank line after the headers (the message is cut short or has no body)"},
      {"not a turn", Replaced(m, "X-Dropline-Game: 14.03.07.88412\r\n", ""),
       "not a Dropline turn (no X-Dropline-Game header)"},
      {"no From", Replaced(m, "From: ann@example.org\r\n", ""), "no From header"},
      {"empty To", Replaced(m, "To: bob@example.org", "To:  "), "no To header"},
      {"no Message-ID", Replaced(m, "Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>\r\n", ""),
       "no Message-ID header"},
      {"control bytes in the Message-ID",
       Replaced(m, "9f8e7d6c@drex-host", std::string("9f\x1f\0\x7f", 5) + "@drex-host"),
       "Message-ID holds a control or non-ASCII byte: "
       "20261221053805.4242.9f\\x1f\\x00\\x7f@drex-host"},
      {"a space in the Message-ID", Replaced(m, "9f8e7d6c@drex-host", "9f 8e@drex-host"),
       "Message-ID holds a space or an angle bracket: 20261221053805.4242.9f 8e@drex-host"},
      {"a control byte in the Date", Replaced(m, "05:38:05", "05\x01:38:05"),
       "Date holds a control or non-ASCII byte: Mon, 21 Dec 2026 05\\x01:38:05 +0000"},
      // Folded, so that no line of the message is too long: the writer would need one line.
      {"a Date too long for one header line",
       Replaced(m, "Date: Mon,", "Date: Mon," + Folded(std::string(989, 'x'))),
       "Date is too long for a header line"},
      {"a Message-ID too long for one header line",
       Replaced(m, "9f8e7d6c@", "9f8e7d6c" + std::string(960, 'x') + "@"),
       "Message-ID is too long for a header line"},
      {"no length", Replaced(m, "X-Dropline-Length: 17\r\n", ""), "no X-Dropline-Length header"},
      {"no next player", Replaced(m, "X-Dropline-Next: BOB\r\n", ""), "no X-Dropline-Next header"},
      {"reply subject", Replaced(m, "Subject: Dropline", "Subject: Re: Dropline"),
       "the Subject does not match the game and move: Re: Dropline 14.03.07.88412 move 1"},
      {"subject of another move", Replaced(m, "88412 move 1", "88412 move 2"),
       "the Subject does not match the game and move: Dropline 14.03.07.88412 move 2"},
      {"subject of another game",
       Replaced(m, "X-Dropline-Game: 14.03.07.88412", "X-Dropline-Game: 14.03.07.8841"),
       "the Subject does not match the game and move: Dropline 14.03.07.88412 move 1"},
      {"game identifier with a path",
       Replaced(Replaced(m, "Game: 14.03.07.88412", "Game: ../14"), "Dropline 14.03.07.88412",
                "Dropline ../14"),
       "not a game identifier in X-Dropline-Game: ../14"},
      {"move not a number",
       Replaced(Replaced(m, "Move: 1\r\n", "Move: 1x\r\n"), "move 1\r\n", "move 1x\r\n"),
       "not a move number in X-Dropline-Move: 1x"},
      {"unknown kind", Replaced(m, "Kind: P", "Kind: X"),
       "not a kind of turn in X-Dropline-Kind: X"},
      {"sender not an address", Replaced(m, "From: ann@example.org", "From: Ann Example"),
       "not a player's address in From: Ann Example"},
      // A quoted value: its first 40 bytes, a backslash escaped too, so that "\x41" in a header
      // is never shown as "A".
      {"sender with a backslash", Replaced(m, "From: ann@", "From: ann\\x41@"),
       "not a player's address in From: ann\\x5cx41@example.org"},
      {"long sender cut", Replaced(m, "From: ann@", "From: \xff" + std::string(44, 'a') + "@"),
       "not a player's address in From: \\xff" + std::string(39, 'a') + "..."},
      {"move of 40 digits shown whole",
       Replaced(m, "Move: 1\r\n", "Move: " + std::string(40, '9') + "\r\n"),
       "not a move number in X-Dropline-Move: " + std::string(40, '9')},
      {"length not a number", Replaced(m, "Length: 17", "Length: 17 bytes"),
       "not a length in X-Dropline-Length: 17 bytes"},
      {"cut short",
       Replaced(Replaced(m, "Length: 17", "Length: 1533"), qp, std::string(700, 'a') + "\r\n"),
       "message cut short: the text has 700 of 1533 bytes"},
      {"longer than its length", Replaced(m, "Length: 17", "Length: 16"),
       "the text has 17 bytes, X-Dropline-Length says 16"},
      {"longer than the text field",
       Replaced(Replaced(m, "Length: 17", "Length: 1501"), qp, std::string(1501, 'a') + "\r\n"),
       "the text is longer than the text field (1500 bytes)"},
      {"bad escape", Replaced(m, "=81ber", "=G1ber"),
       "a malformed quoted-printable escape in the body"},
      {"escape cut at the end", Replaced(m, "1=20\r\n", "1=2\r\n"),
       "a malformed quoted-printable escape in the body"},
      {"hard line break in the body", Replaced(m, "BOB:=81", "BOB:\r\n=81"),
       "the text holds a line break"},
      {"escaped line feed", Replaced(m, "=81ber", "=0Aber"), "the text holds a line break"},
      {"seven bit body with a line break",
       Replaced(Replaced(m, encoding, "Content-Transfer-Encoding: 7bit\r\n"), qp,
                "2:ANN:BOB:\r\nber=1 \r\n"),
       "the text holds a line break"},
      {"another encoding", Replaced(m, "quoted-printable\r\n", "x-uuencode\r\n"),
       "a body in the encoding x-uuencode (not read)"},
      {"quoted-printable labelled base64", Replaced(m, "quoted-printable\r\n", "base64\r\n"),
       "a byte outside base64 in the body: :"},
      {"base64 with a byte outside it", Base64Body("MjpBTk46Qk9C!OoFiZXI9MSANCg==\r\n"),
       "a byte outside base64 in the body: !"},
      {"base64 without its padding", Base64Body("MjpBTk46Qk9COoFiZXI9MSANCg\r\n"),
       "the base64 body ends in an incomplete group"},
      {"base64 cut in a group", Base64Body("MjpBTk46Qk9COoFiZXI9M\r\n"),
       "the base64 body ends in an incomplete group"},
      {"base64 after the padding", Base64Body("MjpBTk46Qk9COoFiZXI9MSA=\r\nMSA=\r\n"),
       "base64 after the padding at the body's end"},
      {"padding inside a group", Base64Body("MjpB=k46Qk9COoFiZXI9MSA=\r\n"),
       "a misplaced \"=\" in the base64 body"},
      {"padding for a lone character", Base64Body("MjpBTk46Qk9COoFiZXI9MSANC===\r\n"),
       "a misplaced \"=\" in the base64 body"},
      {"base64 of a line break", Base64Body("MjpBTk46DQpCT0I6gWJlcj0xIA==\r\n"),
       "the text holds a line break"},
      {"base64 of a carriage return at the end", Base64Body("MjpBTk46Qk9COoFiZXI9MSAN\r\n"),
       "the text holds a line break"},
      {"duplicate move", Replaced(m, "X-Dropline-Kind", "X-Dropline-Move: 1\r\nX-Dropline-Kind"),
       "the header X-Dropline-Move appears twice"},
      {"duplicate kind in lower case",
       Replaced(m, "X-Dropline-Length", "x-dropline-kind: M\r\nX-Dropline-Length"),
       "the header x-dropline-kind appears twice"},
      {"duplicate From", "From: eve@example.org\r\n" + m, "the header From appears twice"},
      {"header line without colon", Replaced(m, "MIME-Version", "Garbage line\r\nMIME-Version"),
       "malformed header line 6: Garbage line"},
      {"first line folded", " " + m, "malformed header: line 1 starts with white space"},
      {"roster address that is none",
       Replaced(m, "Length: 17\r\n", "Length: 17\r\nX-Dropline-Roster: ann;rm@example.org ANN\r\n"),
       "not an address and a name in X-Dropline-Roster: ann;rm@example.org ANN"},
      {"roster line without a name",
       Replaced(m, "Length: 17\r\n", "Length: 17\r\nX-Dropline-Roster: ann@example.org \r\n"),
       "not an address and a name in X-Dropline-Roster: ann@example.org"},
      {"roster of five",
       Replaced(
           m, "Length: 17\r\n",
           "Length: 17\r\n" +
               [] {
                 // Builds five roster headers that are valid one by one, so their number, one over
                 // the limit of 4, is the sole reason to refuse.
                 std::string lines;
                 for (const char* name : {"A", "B", "C", "D", "E"}) {
                   lines += "X-Dropline-Roster: p@example.org " + std::string(name) + "\r\n";
                 }
                 return lines;
               }()),
       "more than 4 X-Dropline-Roster headers"},
  };
}

class RefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, SaysWhy) {
  const ParsedTurn parsed = ParseTurnMessage(GetParam().message);
  // No turn may come with an error, otherwise a caller that looks only at the turn would accept a
  // refused message.
  EXPECT_FALSE(parsed.turn);
  EXPECT_EQ(parsed.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(TurnMessage, RefusedTest, testing::ValuesIn(RefusedCases()),
                         test_support::NameFromWhat());

// A relay may encode a turn's body again, as base64 in lines of 76 characters, its final line
// end included: the same turn is read.
TEST(TurnMessageTest, ReadsABodyEncodedAgainAsBase64) {
  TurnMessage turn = ExampleTurn();
  // Split after \x81 for the same reason as above: "b" and "e" would extend the hex escape.
  turn.text =
      "1:ANN:BOB:CARL:\x81"
      "ber=1 ";
  // Adds the 48 bytes from 0x80 to 0xAF, which brings the text from 22 to 70 bytes.
  for (int c = 0x80; c < 0xB0; ++c) turn.text += static_cast<char>(c);
  turn.text += " J\x94RG == :: " + std::string(20, '\xdb') + "  end  ";
  const std::string message = FormatTurnMessage(turn);
  // The encoding of exactly this text and its CRLF: 109 and 2 bytes make 111, or 37 groups of
  // three, so 148 characters in lines of 76 and 72 with no padding. A change to the text above
  // requires this literal to be computed again.
  const std::string base64 =
      "MTpBTk46Qk9COkNBUkw6gWJlcj0xIICBgoOEhYaHiImKi4yNjo+QkZKTlJWWl5iZmpucnZ6foKGi\r\n"
      "o6SlpqeoqaqrrK2uryBKlFJHID09IDo6INvb29vb29vb29vb29vb29vb29vbICBlbmQgIA0K\r\n";
  // Only the encoding's name and the body are exchanged. X-Dropline-Length still gives the length
  // of the decoded text, so it holds for the new encoding as well.
  const std::string relayed =
      Replaced(Replaced(message, "quoted-printable\r\n", "base64\r\n"), Body(message), base64);
  const ParsedTurn parsed = ParseTurnMessage(relayed);
  ASSERT_TRUE(parsed.turn) << parsed.error;
  EXPECT_EQ(Describe(*parsed.turn), Describe(turn));
}

// A turn with a folded name and a body of several lines: a message cut anywhere is refused,
// or (when only the last line end is lost) read as the very same turn.
TEST(TurnMessageTest, CutMessageIsNeverAnotherTurn) {
  TurnMessage turn = ExampleTurn();
  // 25 bytes that each need an escape are too many for one encoded word, so the header folds and
  // some cuts fall between its lines.
  turn.player = std::string(25, '\xdb');
  turn.next = " BOB";
  // The 300 bytes end in a high byte, so the body's last characters are an escape. A cut within it
  // loses a text byte, and the announced length or the broken escape gives that away.
  turn.text = MixedText().substr(0, 300);
  const std::string message = FormatTurnMessage(turn);
  // Makes sure the whole message is readable; otherwise refusing the cuts would prove nothing.
  ASSERT_TRUE(ParseTurnMessage(message).turn);
  int accepted = 0;
  // Runs from the empty message up to one byte short of the whole.
  for (std::size_t size = 0; size < message.size(); ++size) {
    const ParsedTurn parsed = ParseTurnMessage(std::string_view(message).substr(0, size));
    if (parsed.turn) {
      ++accepted;
      EXPECT_EQ(Describe(*parsed.turn), Describe(turn)) << "cut at " << size;
    } else {
      EXPECT_NE(parsed.error, "") << "cut at " << size;
    }
  }
  // The two are the message without its final CRLF and the one that keeps only the CR. A third
  // would mean that a message with lost content had been taken for complete.
  EXPECT_EQ(accepted, 2) << "only the cuts inside the final CRLF";
}

// Any byte anywhere: a turn within the text field's bounds, or a one-line error.
TEST(TurnMessageTest, AnyChangedByteGivesATurnOrOneLineError) {
  TurnMessage turn = ExampleTurn();
  turn.player = "J\x94RG";
  const std::string message = FormatTurnMessage(turn);
  for (std::size_t at = 0; at < message.size(); ++at) {
    // These bytes have a meaning in headers, encoded words or quoted-printable, or lie outside
    // printable ASCII. Where one equals the byte already there, the message is unchanged and
    // simply reads as a turn.
    for (const char byte : {'\0', '\r', '\n', '=', '?', ' ', ':', '\xff'}) {
      std::string changed = message;
      changed[at] = byte;
      const ParsedTurn parsed = ParseTurnMessage(changed);
      if (parsed.turn) {
        EXPECT_EQ(parsed.error, "");
        EXPECT_LE(parsed.turn->text.size(), 1500u);
        EXPECT_EQ(parsed.turn->text.find_first_of("\r\n"), std::string::npos);
      } else {
        EXPECT_NE(parsed.error, "") << at;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
      }
    }
  }
}

// The writer checks the turn before it goes out: a line break in an address, for instance, would
// start a header of its own, here a Bcc.
TEST(TurnMessageTest, RefusesToWriteABrokenHeader) {
  struct Case {
    const char* what;
    void (*change)(TurnMessage&);
  };
  // The Message-ID is kept without its angle brackets, which belong to the written header, so a
  // value that brings its own is refused. The cast makes a kind outside the enumeration's known
  // values, and 1501 bytes is one more than the text field takes.
  const std::vector<Case> cases = {
      {"From with a line break", [](TurnMessage& t) { t.from = "ann@example.org\r\nBcc: x@y"; }},
      {"To not an address", [](TurnMessage& t) { t.to = "bob"; }},
      {"Message-ID with a line feed", [](TurnMessage& t) { t.messageId = "a\n@b"; }},
      {"Message-ID in brackets", [](TurnMessage& t) { t.messageId = "<a@b>"; }},
      {"empty date", [](TurnMessage& t) { t.date = ""; }},
      {"date with a control byte", [](TurnMessage& t) { t.date = "Mon\x01"; }},
      {"game identifier with a line feed", [](TurnMessage& t) { t.gameIdent = "14\n"; }},
      {"unknown kind", [](TurnMessage& t) { t.kind = static_cast<TurnKind>(7); }},
      {"negative move", [](TurnMessage& t) { t.move = -1; }},
      {"no player", [](TurnMessage& t) { t.player = ""; }},
      {"move without next player", [](TurnMessage& t) { t.next = ""; }},
      {"text with a line break", [](TurnMessage& t) { t.text = "a\nb"; }},
      {"text over the field", [](TurnMessage& t) { t.text = std::string(1501, 'a'); }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(FormatTurnMessage(ExampleWith(c.change)), HostError) << c.what;
  }
  // A result needs no next player.
  TurnMessage result = ExampleTurn();
  // The same empty next player that makes a move fail is accepted here, and the header is then
  // left out instead of being written empty.
  result.kind = TurnKind::kResult;
  result.next = "";
  EXPECT_EQ(FormatTurnMessage(result).find("X-Dropline-Next"), std::string::npos);
}

TEST(TurnMessageTest, ChecksAddressesAndGameIdentifiers) {
  // A dot may end the domain or stand twice in a row; only a leading dot, on either side of the @,
  // is refused below.
  for (const char* address : {"ann@example.org", "a.b_c%d+e-f@x-y.z", "A1@B2", "a..b@c."}) {
    EXPECT_TRUE(IsValidAddress(address)) << address;
  }
  // The list holds std::string values because one entry contains a zero byte, which a plain C
  // string would cut off to "ann". The last entry has 255 characters, each of them allowed, so its
  // length alone rules it out.
  for (const std::string& address :
       std::vector<std::string>{"", "ann", "@x", "ann@", ".ann@x", "ann@.x", "ann@x@y", "ann bob@x",
                                "ann@x/y", "ann@x\n", "ann@x_y", "ann/..@x",
                                std::string("ann\0@x", 6), std::string(250, 'a') + "@b.cd"}) {
    EXPECT_FALSE(IsValidAddress(address)) << Escaped(address);
  }
  // Fifteen characters is the longest identifier allowed; the list below starts its long case at
  // 16. Digits and dots pass, but a leading dot, a slash, a hyphen or a space does not, which also
  // keeps out "." and "..".
  for (const char* ident : {"14.03.07.88412", "1", "123456789012345"}) {
    EXPECT_TRUE(IsValidGameIdent(ident)) << ident;
  }
  for (const char* ident : {"", "1234567890123456", ".", "..", ".1", "14-03", "14/03", "1 2"}) {
    EXPECT_FALSE(IsValidGameIdent(ident)) << ident;
  }
}

}  // namespace
}  // namespace drex_host
