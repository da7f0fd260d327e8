/*
 * Feeds complete mail messages to ReadBounce and compares the optional Bounce it returns with an
 * expected one. The sample messages are namespace-scope strings, and several append one of two
 * shared pieces, the returned turn or its headers, so those pieces must stay defined above them.
 * Small helpers derive variants from the samples: CRLF line ends, messages cut short, parts nested
 * to a chosen depth. BounceCases pairs each message with its expectation, and the parameterised
 * test compares the two as text through Describe. The last test gives up exact results and checks
 * a few invariants on a great many cut or altered copies of one report.
 */
#include "host/bounce.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host_test_support.h"
#include "support/case_names.h"

namespace drex_host {
namespace {

using host_test::Escaped;

// The turn's Message-ID without its angle brackets, which is the form the expected Bounce values
// hold. The samples spell the id out themselves instead of using this constant, so a new id has to
// be put into the returned turn, the returned headers, the quoting messages and the encoded report
// as well.
const std::string kTurnId = "20261221053805.4242.9f8e7d6c@drex-host";

// The turn ANN sent to CARL, as a mail system returns it: its own headers below the ones the
// sender's system added.
const std::string kReturnedTurn = R"(Return-path: <ann@example.org>
Received: from ann by mail.example.org with local (Exim 4.96)
	(envelope-from <ann@example.org>)
	id 1kr9Xl-0004AZ-2B
	for carl@example.net;
	Mon, 21 Dec 2026 05:38:05 +0000
From: ann@example.org
To: carl@example.net
Date: Mon, 21 Dec 2026 05:38:05 +0000
Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>
Subject: Dropline 14.03.07.88412 move 1
MIME-Version: 1.0
Content-Type: text/plain; charset=IBM437
Content-Transfer-Encoding: quoted-printable
X-Dropline-Game: 14.03.07.88412
X-Dropline-Move: 1
X-Dropline-Kind: P
X-Dropline-Player: ANN
X-Dropline-Next: BOB
X-Dropline-Length: 17

2:ANN:BOB:=81ber=3D1=20
)";

// The headers of that turn, as postfix returns them.
const std::string kReturnedHeaders = R"(Return-Path: <ann@example.org>
Received: by mail.example.org (Postfix, from userid 1000)
	id 4F1D92A0C31; Mon, 21 Dec 2026 05:38:05 +0000 (UTC)
From: ann@example.org
To: carl@example.net
Date: Mon, 21 Dec 2026 05:38:05 +0000
Message-ID:
 <20261221053805.4242.9f8e7d6c@drex-host>
Subject: Dropline 14.03.07.88412 move 1
MIME-Version: 1.0
Content-Type: text/plain; charset=IBM437
Content-Transfer-Encoding: quoted-printable
X-Dropline-Game: 14.03.07.88412
X-Dropline-Move: 1
X-Dropline-Kind: P
X-Dropline-Player: ANN
X-Dropline-Next: BOB
X-Dropline-Length: 17
)";

// exim's delivery status notification for an address it cannot route.
const std::string kEximReport = R"(Return-path: <>
Envelope-to: ann@example.org
Delivery-date: Mon, 21 Dec 2026 05:38:06 +0000
Received: from Debian-exim by mail.example.org with local (Exim 4.96)
	id 1kr9Xm-0004Ab-3C
	for ann@example.org;
	Mon, 21 Dec 2026 05:38:06 +0000
X-Failed-Recipients: carl@example.net
Auto-Submitted: auto-replied
From: Mail Delivery System <Mailer-Daemon@mail.example.org>
To: ann@example.org
Content-Type: multipart/report; report-type=delivery-status; boundary=1797831486-eximdsn-1681692777
MIME-Version: 1.0
Subject: Mail delivery failed: returning message to sender
Message-Id: <E1kr9Xm-0004Ab-3C@mail.example.org>
Date: Mon, 21 Dec 2026 05:38:06 +0000

--1797831486-eximdsn-1681692777
Content-type: text/plain; charset=us-ascii

This message was created automatically by mail delivery software.

A message that you sent could not be delivered to one or more of its
recipients. This is a permanent error. The following address(es) failed:

  carl@example.net
    Unrouteable address

--1797831486-eximdsn-1681692777
Content-type: message/delivery-status

Reporting-MTA: dns; mail.example.org

Action: failed
Final-Recipient: rfc822;carl@example.net
Status: 5.0.0

--1797831486-eximdsn-1681692777
Content-type: message/rfc822

)" + kReturnedTurn + R"(
--1797831486-eximdsn-1681692777--
)";

// exim's notification for an address the remote server refused, with its reply.
const std::string kEximRemoteReport = R"(Return-path: <>
From: Mail Delivery System <Mailer-Daemon@mail.example.org>
To: ann@example.org
Content-Type: multipart/report; report-type=delivery-status; boundary=1797831490-eximdsn-846930886
MIME-Version: 1.0
Subject: Mail delivery failed: returning message to sender
Message-Id: <E1kr9Xq-0004Ac-4D@mail.example.org>
Date: Mon, 21 Dec 2026 05:38:10 +0000

--1797831490-eximdsn-846930886
Content-type: text/plain; charset=us-ascii

This message was created automatically by mail delivery software.

A message that you sent could not be delivered to one or more of its
recipients. This is a permanent error. The following address(es) failed:

  carl@example.net
    host mx.example.net [192.0.2.25]
    SMTP error from remote mail server after RCPT TO:<carl@example.net>:
    550 5.1.1 <carl@example.net>: Recipient address rejected: User unknown

--1797831490-eximdsn-846930886
Content-type: message/delivery-status

Reporting-MTA: dns; mail.example.org

Action: failed
Final-Recipient: rfc822;carl@example.net
Status: 5.0.0
Remote-MTA: dns; mx.example.net
Diagnostic-Code: smtp; 550 5.1.1 <carl@example.net>: Recipient address rejected: User
 unknown

--1797831490-eximdsn-846930886
Content-type: message/rfc822

)" + kReturnedTurn + R"(
--1797831490-eximdsn-846930886--
)";

// exim's plain text bounce, the form before its notifications.
const std::string kEximPlain = R"(Return-path: <>
Envelope-to: ann@example.org
X-Failed-Recipients: carl@example.net
From: Mail Delivery System <Mailer-Daemon@mail.example.org>
To: ann@example.org
Subject: Mail delivery failed: returning message to sender
Message-Id: <E1kr9Xm-0004Ab-3C@mail.example.org>
Date: Mon, 21 Dec 2026 05:38:06 +0000

This message was created automatically by mail delivery software.

A message that you sent could not be delivered to one or more of its
recipients. This is a permanent error. The following address(es) failed:

  carl@example.net
    SMTP error from remote mail server after RCPT TO:<carl@example.net>:
    host mx.example.net [192.0.2.25]: 550 5.1.1 <carl@example.net>:
    Recipient address rejected: User unknown

------ This is a copy of the message, including all the headers. ------

)" + kReturnedTurn;

// postfix's notification for a local user it does not know, the returned headers only.
const std::string kPostfixReport = R"(Return-Path: <>
X-Original-To: ann@example.org
Delivered-To: ann@example.org
Received: by mail.example.org (Postfix)
	id 4F1D92A0C32; Mon, 21 Dec 2026 05:38:06 +0000 (UTC)
Date: Mon, 21 Dec 2026 05:38:06 +0000 (UTC)
From: MAILER-DAEMON@mail.example.org (Mail Delivery System)
Subject: Undelivered Mail Returned to Sender
To: ann@example.org
Auto-Submitted: auto-replied
MIME-Version: 1.0
Content-Type: multipart/report; report-type=delivery-status;
	boundary="4F1D92A0C31.1797831486/mail.example.org"
Content-Transfer-Encoding: 8bit
Message-Id: <20261221053806.4F1D92A0C32@mail.example.org>

This is a MIME-encapsulated message.

--4F1D92A0C31.1797831486/mail.example.org
Content-Description: Notification
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

This is the mail system at host mail.example.org.

I'm sorry to have to inform you that your message could not
be delivered to one or more recipients. It's attached below.

For further assistance, please send mail to postmaster.

If you do so, please include this problem report. You can
delete your own text from the attached returned message.

                   The mail system

<carl@example.org>: unknown user: "carl"

--4F1D92A0C31.1797831486/mail.example.org
Content-Description: Delivery report
Content-Type: message/delivery-status

Reporting-MTA: dns; mail.example.org
X-Postfix-Queue-ID: 4F1D92A0C31
X-Postfix-Sender: rfc822; ann@example.org
Arrival-Date: Mon, 21 Dec 2026 05:38:05 +0000 (UTC)

Final-Recipient: rfc822; carl@example.org
Original-Recipient: rfc822;carl@example.org
Action: failed
Status: 5.1.1
Diagnostic-Code: X-Postfix; unknown user: "carl"

--4F1D92A0C31.1797831486/mail.example.org
Content-Description: Undelivered Message Headers
Content-Type: text/rfc822-headers
Content-Transfer-Encoding: 8bit

)" + kReturnedHeaders + R"(
--4F1D92A0C31.1797831486/mail.example.org--
)";

// postfix's notification for a remote server's refusal of two recipients, one of them relayed.
const std::string kPostfixRemoteReport = R"(Return-Path: <>
Date: Mon, 21 Dec 2026 05:38:07 +0000 (UTC)
From: MAILER-DAEMON@mail.example.org (Mail Delivery System)
Subject: Undelivered Mail Returned to Sender
To: ann@example.org
Auto-Submitted: auto-replied
MIME-Version: 1.0
Content-Type: multipart/report; report-type=delivery-status;
	boundary="7A2B13C0D44.1797831487/mail.example.org"
Content-Transfer-Encoding: 8bit
Message-Id: <20261221053807.7A2B13C0D45@mail.example.org>

This is a MIME-encapsulated message.

--7A2B13C0D44.1797831487/mail.example.org
Content-Description: Notification
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

This is the mail system at host mail.example.org.

I'm sorry to have to inform you that your message could not
be delivered to one or more recipients. It's attached below.

                   The mail system

<carl@example.net>: host mx.example.net[192.0.2.25] said: 550 5.1.1
    <carl@example.net>: Recipient address rejected: User unknown in local
    recipient table (in reply to RCPT TO command)

--7A2B13C0D44.1797831487/mail.example.org
Content-Description: Delivery report
Content-Type: message/delivery-status

Reporting-MTA: dns; mail.example.org
X-Postfix-Queue-ID: 7A2B13C0D44
X-Postfix-Sender: rfc822; ann@example.org
Arrival-Date: Mon, 21 Dec 2026 05:38:05 +0000 (UTC)

Final-Recipient: rfc822; bob@example.net
Action: relayed
Status: 2.0.0
Remote-MTA: dns; mx.example.net

Final-Recipient: rfc822; carl@example.net
Original-Recipient: rfc822;carl@example.net
Action: failed
Status: 5.1.1
Remote-MTA: dns; mx.example.net
Diagnostic-Code: smtp; 550 5.1.1 <carl@example.net>: Recipient address
    rejected: User unknown in local recipient table

--7A2B13C0D44.1797831487/mail.example.org
Content-Description: Undelivered Message Headers
Content-Type: text/rfc822-headers
Content-Transfer-Encoding: 8bit

)" + kReturnedHeaders + R"(
--7A2B13C0D44.1797831487/mail.example.org--
)";

// postfix's warning that a turn waits in its queue.
const std::string kPostfixDelay = R"(Return-Path: <>
Date: Mon, 21 Dec 2026 09:38:05 +0000 (UTC)
From: MAILER-DAEMON@mail.example.org (Mail Delivery System)
Subject: Delayed Mail (still being retried)
To: ann@example.org
Auto-Submitted: auto-replied
MIME-Version: 1.0
Content-Type: multipart/report; report-type=delivery-status;
	boundary="4F1D92A0C31.1797845885/mail.example.org"
Content-Transfer-Encoding: 8bit
Message-Id: <20261221093805.9C8D72A0C40@mail.example.org>

This is a MIME-encapsulated message.

--4F1D92A0C31.1797845885/mail.example.org
Content-Description: Notification
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

This is the mail system at host mail.example.org.

####################################################################
# THIS IS A WARNING ONLY.  YOU DO NOT NEED TO RESEND YOUR MESSAGE. #
####################################################################

Your message could not be delivered for more than 4 hour(s).
It will be retried until it is 5 day(s) old.

                   The mail system

<carl@example.net>: connect to mx.example.net[192.0.2.25]:25: Connection
    refused

--4F1D92A0C31.1797845885/mail.example.org
Content-Description: Delivery report
Content-Type: message/delivery-status

Reporting-MTA: dns; mail.example.org
X-Postfix-Queue-ID: 4F1D92A0C31
X-Postfix-Sender: rfc822; ann@example.org
Arrival-Date: Mon, 21 Dec 2026 05:38:05 +0000 (UTC)

Final-Recipient: rfc822; carl@example.net
Original-Recipient: rfc822;carl@example.net
Action: delayed
Status: 4.4.1
Diagnostic-Code: X-Postfix; connect to mx.example.net[192.0.2.25]:25:
    Connection refused
Will-Retry-Until: Sat, 26 Dec 2026 05:38:05 +0000 (UTC)

--4F1D92A0C31.1797845885/mail.example.org
Content-Description: Undelivered Message Headers
Content-Type: text/rfc822-headers
Content-Transfer-Encoding: 8bit

)" + kReturnedHeaders + R"(
--4F1D92A0C31.1797845885/mail.example.org--
)";

// A notification whose parts are encoded: the report quoted-printable, the returned turn in
// base64 (message/global may be), the boundary in quotes in lower case parameters.
const std::string kEncodedReport = R"(Return-Path: <>
From: postmaster@mx.example.net
To: ann@example.org
Subject: Delivery Status Notification (Failure)
MIME-Version: 1.0
Content-Type: Multipart/Report; Report-Type="delivery-status"; Boundary="=_b 1"

--=_b 1
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: quoted-printable

Delivery to the following recipient failed permanently:

     carl@example.net

--=_b 1
Content-Type: message/delivery-status
Content-Transfer-Encoding: quoted-printable

Reporting-MTA: dns; mx.example.net

Final-Recipient: rfc822; carl@example.net
Action: failed
Status: 5.2.2
Diagnostic-Code: smtp; 552 5.2.2 The mailbox of carl@example.net is full =
and can take no =3D more mail

--=_b 1
Content-Type: message/global
Content-Transfer-Encoding: base64

RnJvbTogYW5uQGV4YW1wbGUub3JnDQpUbzogY2FybEBleGFtcGxlLm5ldA0KRGF0ZTogTW9uLCAy
MSBEZWMgMjAyNiAwNTozODowNSArMDAwMA0KTWVzc2FnZS1JRDogPDIwMjYxMjIxMDUzODA1LjQy
NDIuOWY4ZTdkNmNAZHJleC1ob3N0Pg0KU3ViamVjdDogRHJvcGxpbmUgMTQuMDMuMDcuODg0MTIg
bW92ZSAxDQpNSU1FLVZlcnNpb246IDEuMA0KQ29udGVudC1UeXBlOiB0ZXh0L3BsYWluOyBjaGFy
c2V0PUlCTTQzNw0KQ29udGVudC1UcmFuc2Zlci1FbmNvZGluZzogcXVvdGVkLXByaW50YWJsZQ0K
WC1Ecm9wbGluZS1HYW1lOiAxNC4wMy4wNy44ODQxMg0KWC1Ecm9wbGluZS1Nb3ZlOiAxDQpYLURy
b3BsaW5lLUtpbmQ6IFANClgtRHJvcGxpbmUtUGxheWVyOiBBTk4NClgtRHJvcGxpbmUtTmV4dDog
Qk9CDQpYLURyb3BsaW5lLUxlbmd0aDogMTcNCg0KMjpBTk46Qk9COj04MWJlcj0zRDE9MjANCg==
--=_b 1--
)";

// A plain bounce from a postmaster that names no address: two turns quoted, one twice.
const std::string kPostmasterPlain = R"(From: "Postmaster" <POSTMASTER@relay.example.net>
To: ann@example.org
Subject: Returned mail:	see transcript
  for details
Message-ID: <bounce.77@relay.example.net>

The messages below could not be sent on.

   Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>
   Message-ID: <20261221061500.4250.0a1b2c3d@drex-host>
   message-id:
    <20261221053805.4242.9f8e7d6c@drex-host>
)";

// A notification that both recipients got the turn: no bounce.
const std::string kDeliveredReport = R"(From: MAILER-DAEMON@mail.example.org (Mail Delivery System)
Subject: Successful Mail Delivery Report
Content-Type: multipart/report; report-type=delivery-status; boundary="D1"

--D1
Content-Type: message/delivery-status

Reporting-MTA: dns; mail.example.org

Final-Recipient: rfc822; carl@example.net
Action: delivered
Status: 2.0.0

Final-Recipient: rfc822; bob@example.net
Action: relayed (sent on)
Status: 2.0.0

--D1
Content-Type: text/rfc822-headers

)" + kReturnedHeaders + R"(
--D1--
)";

// A letter from a player about a turn: it replies to it and quotes its Message-ID.
const std::string kPersonsReply = R"(Return-Path: <carl@example.net>
From: Carl <carl@example.net>
To: ann@example.org
Subject: Re: Dropline 14.03.07.88412 move 1
In-Reply-To: <20261221053805.4242.9f8e7d6c@drex-host>
References: <20261221053805.4242.9f8e7d6c@drex-host>
Message-ID: <reply.1@example.net>

Your turn came twice, look at the headers:

Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>
  carl@example.net
    delivered twice
)";

// An automatic reply from a holiday program, with the empty sender a bounce has, quoting no
// message: no bounce either.
const std::string kHolidayReply = R"(Return-Path: <>
From: carl@example.net
To: ann@example.org
Subject: Away until January
Auto-Submitted: auto-replied

I read mail again in January.
)";

// `text` with every LF as CRLF.
std::string Crlf(const std::string& text) {
  // Expects text with bare LFs, as the raw strings here have: "a\nb" becomes "a\r\nb". Text that
  // already had CRLF would come out with two CRs before each LF.
  std::string out;
  for (const char c : text) {
    // The CR is added first and the LF then follows by the common append below, so no character of
    // the input is dropped.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The message with everything from `from` on cut off.
std::string CutAt(const std::string& message, const std::string& from) {
  // The first match counts, so `from` must not occur earlier in the message than the place that is
  // meant. "X-Dropline-Kind: P" works for kEximReport because it occurs there once, inside the
  // returned turn: the cut leaves the text and status parts whole and ends the returned message in
  // the middle of its headers, after the Message-ID.
  const std::size_t at = message.find(from);
  // Without this check, substr(0, npos) would return the whole message, and a case whose sample
  // had been reworded would quietly test an uncut message.
  if (at == std::string::npos) throw std::logic_error("not in the message: " + from);
  return message.substr(0, at);
}

// A message from the mail system whose body is `depth` multipart/mixed parts one inside the
// other, `inner` in the innermost.
std::string Nested(int depth, const std::string& inner) {
  // The outer headers already announce boundary n0, so `depth` has to be at least 1 for that
  // boundary to be opened. For depth 2 the result is these headers, then "--n0", a part header
  // announcing n1, a blank line, "--n1", `inner`, and finally "--n1--" and "--n0--".
  std::string message =
      "From: Mailer-Daemon@mail.example.org\nContent-Type: multipart/mixed; boundary=n0\n\n";
  // Gathers the closing delimiters while the opening ones are written, so that one loop produces
  // both halves of the nesting.
  std::string closing;
  for (int level = 0; level < depth; ++level) {
    const std::string boundary = "n" + std::to_string(level);
    message += "--" + boundary + "\n";
    // A part that holds another multipart announces the next level's boundary and ends its headers
    // with a blank line. The innermost part gets neither, because `inner` brings its own headers
    // and its own blank line; a blank line added here would turn those headers into body text.
    if (level + 1 < depth) {
      message += "Content-Type: multipart/mixed; boundary=n" + std::to_string(level + 1) + "\n\n";
    }
    // Put in front of what is there, so the innermost level closes first: after levels 0 and 1 the
    // text is "--n1--" followed by "--n0--".
    closing = "--" + boundary + "--\n" + closing;
  }
  // The LF after `inner` makes the first closing delimiter start a line of its own. The nested
  // text cases pass an `inner` that ends in ">" without a line end, and the delimiter would
  // otherwise become part of that line.
  return message + inner + "\n" + closing;
}

// Every field, so that a mismatch names the field.
std::string Describe(const std::optional<Bounce>& bounce) {
  // Absence gets a text of its own, so a missing bounce on either side is compared and reported
  // like any other difference.
  if (!bounce) return "no bounce\n";
  std::string text = "ids";
  // The ids are written in the order the Bounce holds them, which makes the comparison strict
  // about order and repetition and not just about which ids are present.
  for (const std::string& id : bounce->messageIds) text += " " + Escaped(id);
  return text + "\nreason " + Escaped(bounce->reason) + "\ndelayed " +
         (bounce->delayed ? "yes" : "no") + "\n";
}

// Returns an optional so that a table row can hold either this or std::nullopt in the same place.
// `delayed` defaults to false because just one row, the queue warning, expects true.
std::optional<Bounce> BounceOf(std::vector<std::string> ids, std::string reason,
                               bool delayed = false) {
  return Bounce{std::move(ids), std::move(reason), delayed};
}

// One row of the table: a message as it would be handed to ReadBounce, and what must come back.
struct BounceCase {
  // Labels the case. The suite takes its test names from test_support::NameFromWhat(), and gtest
  // requires the names within a suite to be unique, so two rows should not share a label.
  const char* what;
  std::string message;
  // std::nullopt means that the message must not be taken for a bounce at all, which is different
  // from a Bounce with no ids: the report without the returned message still expects a reason.
  std::optional<Bounce> bounce;
};

// Rows start with bounces that mail systems send, go on to messages that must not count as
// bounces, and end with broken input. Several expected ids hold a rule: the postmaster's letter
// quotes three Message-IDs, one of them twice and once in lower case on a folded line, and two are
// expected, in order of first appearance. The letter's own Message-ID is not among them. Its
// reason is the Subject, with the tab and the fold each turned into a single space.
std::vector<BounceCase> BounceCases() {
  // The remote server's refusal on one line, shared by three rows. The samples break it in
  // different places: before "unknown" in one Diagnostic-Code, before "rejected" in another, and
  // after the quoted address in the plain bounce. Expecting the same text from them requires
  // continuation lines to be joined by one space, and the "smtp;" in front of a diagnostic to be
  // left out.
  const std::string userUnknown =
      "550 5.1.1 <carl@example.net>: Recipient address rejected: User unknown";
  // A control byte followed by 1 << 20, or 1,048,576, letters. The row that uses it expects "?"
  // for the control byte and a shortened reason: 16 characters up to and including the "?", 181
  // letters and three dots make 200. The letters are appended as a separate string because an "a"
  // written directly after \x01 would be read as one more hexadecimal digit of the escape.
  const std::string hugeSubject = "Undeliverable: \x01" + std::string(1 << 20, 'a');
  // Where a report has no Diagnostic-Code, the expected reason is the indented line below the
  // address in its text part, "Unrouteable address". The row without a status cuts just before the
  // Status line, adds the LF that makes the blank line before the next delimiter, and appends the
  // rest from the returned message on. Nesting is tested at 8 levels, where the id is still found,
  // and at 1000, where no bounce is expected. The nested text has no Subject and no failure text,
  // hence "no reason given".
  return {
      {"exim report", kEximReport, BounceOf({kTurnId}, "Unrouteable address")},
      {"exim report with the remote reply, CRLF", Crlf(kEximRemoteReport),
       BounceOf({kTurnId}, userUnknown)},
      {"exim plain bounce", kEximPlain,
       BounceOf({kTurnId},
                "SMTP error from remote mail server after RCPT TO:<carl@example.net>: host "
                "mx.example.net [192.0.2.25]: " +
                    userUnknown)},
      {"postfix report", kPostfixReport, BounceOf({kTurnId}, "unknown user: \"carl\"")},
      {"postfix report of a remote refusal, CRLF", Crlf(kPostfixRemoteReport),
       BounceOf({kTurnId}, userUnknown + " in local recipient table")},
      {"postfix delay warning", kPostfixDelay,
       BounceOf({kTurnId}, "connect to mx.example.net[192.0.2.25]:25: Connection refused", true)},
      {"encoded parts", kEncodedReport,
       BounceOf({kTurnId},
                "552 5.2.2 The mailbox of carl@example.net is full and can take no = more mail")},
      {"report without the returned message",
       CutAt(kEximReport, "--1797831486-eximdsn-1681692777\nContent-type: message/rfc822"),
       BounceOf({}, "Unrouteable address")},
      {"report without a status or diagnostic",
       CutAt(kEximReport, "Status: 5.0.0") + "\n" +
           kEximReport.substr(kEximReport.find("--1797831486-eximdsn-1681692777\nContent-type: "
                                               "message/rfc822")),
       BounceOf({kTurnId}, "Unrouteable address")},
      {"report inside mixed parts",
       Nested(4, kEximReport.substr(kEximReport.find("Content-Type: multipart/report"))),
       BounceOf({kTurnId}, "Unrouteable address")},
      {"postmaster naming no address", kPostmasterPlain,
       BounceOf({kTurnId, "20261221061500.4250.0a1b2c3d@drex-host"},
                "Returned mail: see transcript for details")},
      {"delivered report", kDeliveredReport, std::nullopt},
      {"a player's reply", kPersonsReply, std::nullopt},
      {"holiday reply", kHolidayReply, std::nullopt},
      // Hostile and broken messages.
      {"empty", "", std::nullopt},
      {"no closing boundary, returned message cut short", CutAt(kEximReport, "X-Dropline-Kind: P"),
       BounceOf({kTurnId}, "Unrouteable address")},
      {"boundary that never appears",
       "From: MAILER-DAEMON\nContent-Type: multipart/report; report-type=delivery-status; "
       "boundary=never\n\nAction: failed\nMessage-ID: <" +
           kTurnId + ">\n",
       std::nullopt},
      {"empty boundary",
       "From: MAILER-DAEMON\nContent-Type: multipart/mixed; boundary=\"\"\n\n--\n\n--\n",
       std::nullopt},
      {"nested to the limit",
       Nested(8, "Content-Type: text/plain\n\nMessage-ID: <" + kTurnId + ">"),
       BounceOf({kTurnId}, "no reason given")},
      {"nested deeper than the limit",
       Nested(1000, "Content-Type: text/plain\n\nMessage-ID: <" + kTurnId + ">"), std::nullopt},
      {"huge lines",
       "Return-Path: <>\nSubject: " + hugeSubject + "\n\nMessage-ID: <" + kTurnId + ">\n" +
           std::string(4 << 20, 'x'),
       BounceOf({kTurnId}, "Undeliverable: ?" + std::string(181, 'a') + "...")},
      {"header block only", "From: MAILER-DAEMON\nSubject: x", std::nullopt},
  };
}

// Needs no state of its own. The instantiated cases are listed under the prefix "Bounce/", so they
// stay apart from the plain TEST below that uses the same suite name.
class BounceTest : public testing::TestWithParam<BounceCase> {};

TEST_P(BounceTest, ReadsTheWholeBounce) {
  // One comparison of the two descriptions covers presence, ids, reason and the delayed flag
  // together, and gtest shows a difference between texts of several lines line by line.
  EXPECT_EQ(Describe(ReadBounce(GetParam().message)), Describe(GetParam().bounce));
}

// gtest calls BounceCases() when it registers the parameterised tests, after the strings above
// have been built. An exception from CutAt therefore comes out before a test has started and does
// not show up as one failed case.
INSTANTIATE_TEST_SUITE_P(Bounce, BounceTest, testing::ValuesIn(BounceCases()),
                         test_support::NameFromWhat());

// A bounce cut anywhere, or with any byte changed, is read without fault: a reason of one line
// within its limit and Message-IDs without brackets or spaces, each once.
TEST(BounceTest, AnyCutOrChangedByteGivesASoundBounceOrNone) {
  // `at` serves the failure output alone: it is the length kept when the message was cut, or the
  // position of the altered byte, and with it the failing input can be rebuilt.
  const auto check = [](const std::string& message, std::size_t at) {
    const std::optional<Bounce> bounce = ReadBounce(message);
    // No bounce is an acceptable answer here, for instance for the empty message at the start of
    // the first loop. The checks below apply when a Bounce is returned.
    if (!bounce) return;
    EXPECT_LE(bounce->reason.size(), kBounceReasonLimit) << at;
    EXPECT_FALSE(bounce->reason.empty()) << at;
    for (const char c : bounce->reason) {
      // Rejects control characters, CR and LF among them, which is what keeps the reason on one
      // line. The cast matters where char is signed: a byte such as 0xC3 would be negative there
      // and would count as less than 0x20.
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          << at << " " << bounce->reason;
    }
    for (std::size_t n = 0; n < bounce->messageIds.size(); ++n) {
      const std::string& id = bounce->messageIds[n];
      // Brackets or white space left in an id would keep it from matching the bare form that
      // kTurnId has.
      EXPECT_EQ(id.find_first_of("<> \t\r\n"), std::string::npos) << at << " " << Escaped(id);
      // Compares each id with those before it, so a repeated id is reported once for each earlier
      // copy.
      for (std::size_t m = 0; m < n; ++m) EXPECT_NE(bounce->messageIds[m], id) << at;
    }
  };
  // This report exercises much at once: CRLF line ends, folded headers, a quoted boundary, two
  // recipients with different actions and returned headers with a folded Message-ID.
  const std::string message = Crlf(kPostfixRemoteReport);
  // Runs from the empty message up to and including the complete one, hence "<=".
  for (std::size_t size = 0; size <= message.size(); ++size) check(message.substr(0, size), size);
  for (std::size_t at = 0; at < message.size(); ++at) {
    // These bytes strike at the structure of a message: LF ends a line early, "-" disturbs
    // delimiters, and ";", the quote and "=" disturb header parameters. The other two are control
    // characters that must not reach the reason. Where the byte is the one already there, the
    // unaltered message is simply read again.
    for (const char byte : {'\0', '\n', '-', ';', '"', '=', '\x01'}) {
      // A fresh copy for each byte keeps the damage to a single position. Assigning '\0' by index
      // leaves the string's length as it was, so the reader gets the bytes after it too.
      std::string changed = message;
      changed[at] = byte;
      check(changed, at);
    }
  }
}

}  // namespace
}  // namespace drex_host
