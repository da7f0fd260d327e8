#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reports from mail systems that a turn could not be delivered. Two forms come back to the
// sender: the delivery status notification (RFC 3464), a multipart/report whose
// message/delivery-status part lists each recipient's action, status and diagnostic beside the
// returned message or its headers, and the older plain bounce, a text from MAILER-DAEMON that
// names the failed address, indents the reason under it and quotes the returned message.
//
//   Action: failed
//   Final-Recipient: rfc822;carl@example.net
//   Status: 5.1.1
//   Diagnostic-Code: smtp; 550 5.1.1 <carl@example.net>: User unknown
//
//     carl@example.net
//       Unrouteable address
namespace drex_host {

// The longest reason a Bounce gives, in bytes.
inline constexpr std::size_t kBounceReasonLimit = 200;

// A report that a message could not be delivered (or is delayed).
struct Bounce {
  // The Message-IDs it quotes, without < >, in order, each once.
  std::vector<std::string> messageIds;
  // One line for a person: the diagnostic, else the report's words under the failed address,
  // else the status, else a plain line.
  std::string reason;
  // A delivery status notification that names no failed recipient, only delayed ones.
  bool delayed = false;
};

// The bounce a message is, or nothing. Any bytes are taken without fault: mail is untrusted
// input, so the work is bounded (multiparts nest at most 8 deep, 256 parts and 256 blocks of a
// delivery status are looked at) and a broken part is read as far as it goes. A bounce is either
//  - a delivery status notification (RFC 3464): Content-Type multipart/report with
//    report-type=delivery-status, on its own or inside other multiparts. Its
//    message/delivery-status part gives the reason: the first failed recipient's (else the first
//    delayed one's) Diagnostic-Code without its "smtp;"-style type, else the lines its text
//    indents under the failed address, else its Status, else the plain bounce's reason. Its
//    returned message or headers part (message/rfc822, text/rfc822-headers, message/global,
//    message/global-headers) gives the Message-IDs (else the "Message-ID:" lines its text quotes),
//    which may be none. A notification whose recipients were all delivered, relayed or expanded is
//    no bounce; a recipient without an Action is taken by its Status (5.x.x failed, 4.x.x delayed);
//    one that names no recipient at all is read as a plain bounce; or
//  - a plain bounce: from MAILER-DAEMON or postmaster (any case), or with an empty Return-Path
//    ("<>"), whose body quotes at least one header line "Message-ID: <...>" of the returned
//    message (so that an automatic reply, which has the empty Return-Path too, is no bounce).
//    The reason is the lines indented under the first line that names only an address, joined
//    (a mail system wraps a long reply over them), else the message's Subject.
// Parts may be base64 or quoted-printable, headers folded, line ends LF or CRLF, the boundary
// quoted or not. The reason has no control bytes (each is "?"), runs of white space as one space
// and at most kBounceReasonLimit bytes ("..." ends one cut short); "no reason given" when the
// message gives none.
std::optional<Bounce> ReadBounce(std::string_view bytes);

}  // namespace drex_host
