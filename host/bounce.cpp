#include "host/bounce.h"

#include <algorithm>
#include <utility>

#include "host/mime_text.h"
#include "platform/text.h"

namespace drex_host {

namespace {

// Multiparts nest no deeper than this; deeper parts are not looked at.
constexpr int kNestingLimit = 8;
// The parts of one message looked at, all levels together.
constexpr std::size_t kPartLimit = 256;
// The Message-IDs one bounce gives at most, and the longest taken.
constexpr std::size_t kIdLimit = 64;
constexpr std::size_t kIdBytesLimit = 250;
constexpr std::string_view kNoReason = "no reason given";

// One header field, its folded lines joined (the line ends go, the white space stays).
struct Field {
  std::string_view name;
  std::string value;
};

// A message or a part of one: its header fields and its body.
struct Entity {
  std::vector<Field> fields;
  std::string_view body;
};

std::string_view Trimmed(std::string_view value) {
  while (!value.empty() && IsMailSpace(value.front())) value.remove_prefix(1);
  return TrimmedEnd(value);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameIgnoringAsciiCase(text.substr(0, start.size()), start);
}

// The header fields up to the first blank line, and the body after it. A line that is neither a
// field nor the continuation of one ends the fields as well, and starts the body; a part that
// starts with a blank line has no fields.
Entity ReadEntity(std::string_view bytes) {
  Entity entity;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    bool ended = false;
    const std::string_view line = NextLine(bytes, pos, ended);
    if (line.empty()) {
      entity.body = bytes.substr(pos);
      return entity;
    }
    if (IsMailSpace(line.front()) && !entity.fields.empty()) {
      entity.fields.back().value.append(line);
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::string_view name = colon == std::string_view::npos ? "" : line.substr(0, colon);
    const bool isName = !name.empty() && std::all_of(name.begin(), name.end(),
                                                     [](char c) { return c > 0x20 && c < 0x7F; });
    if (!isName) {
      entity.body = bytes.substr(start);
      return entity;
    }
    entity.fields.push_back({name, std::string(line.substr(colon + 1))});
  }
  return entity;
}

// The value of the first field of that name, trimmed; empty when there is none.
std::string_view FieldValue(const std::vector<Field>& fields, std::string_view name) {
  for (const Field& field : fields) {
    if (SameIgnoringAsciiCase(field.name, name)) return Trimmed(field.value);
  }
  return "";
}

// The media type of a Content-Type value in lower case ("multipart/report").
std::string MediaType(std::string_view contentType) {
  return AsciiLowerCased(Trimmed(contentType.substr(0, contentType.find(';'))));
}

// A parameter of a Content-Type value ("boundary"), its quotes and their escapes undone; empty
// when it has none.
std::string Parameter(std::string_view contentType, std::string_view wanted) {
  std::size_t pos = contentType.find(';');
  while (pos < contentType.size()) {
    ++pos;  // the ";"
    const std::size_t equals = contentType.find_first_of("=;", pos);
    if (equals == std::string_view::npos || contentType[equals] == ';') {
      pos = equals;
      continue;
    }
    const std::string_view name = Trimmed(contentType.substr(pos, equals - pos));
    pos = equals + 1;
    while (pos < contentType.size() && IsMailSpace(contentType[pos])) ++pos;
    std::string value;
    if (pos < contentType.size() && contentType[pos] == '"') {
      for (++pos; pos < contentType.size() && contentType[pos] != '"'; ++pos) {
        if (contentType[pos] == '\\' && pos + 1 < contentType.size()) ++pos;
        value += contentType[pos];
      }
      pos = contentType.find(';', pos);
    } else {
      const std::size_t end = std::min(contentType.find(';', pos), contentType.size());
      value = std::string(Trimmed(contentType.substr(pos, end - pos)));
      pos = end;
    }
    if (SameIgnoringAsciiCase(name, wanted)) return value;
  }
  return "";
}

// The parts of a multipart body between its delimiter lines ("--" and the boundary, "--" after
// it on the last). A part whose closing delimiter never comes runs to the body's end, as a
// mail system may cut a returned message short.
std::vector<std::string_view> Parts(std::string_view body, std::string_view boundary,
                                    std::size_t room) {
  const std::string delimiter = "--" + std::string(boundary);
  std::vector<std::string_view> parts;
  std::size_t partStart = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < body.size() && parts.size() < room) {
    const std::size_t lineStart = pos;
    bool ended = false;
    const std::string_view line = NextLine(body, pos, ended);
    if (line.substr(0, delimiter.size()) != delimiter) continue;
    std::string_view rest = line.substr(delimiter.size());
    const bool closing = rest.substr(0, 2) == "--";
    if (closing) rest.remove_prefix(2);
    if (!TrimmedEnd(rest).empty()) continue;  // another, longer boundary
    if (partStart != std::string_view::npos) {
      // The line end before a delimiter belongs to the delimiter.
      std::size_t end = lineStart;
      if (end > partStart && body[end - 1] == '\n') --end;
      if (end > partStart && body[end - 1] == '\r') --end;
      parts.push_back(body.substr(partStart, end - partStart));
    }
    if (closing) return parts;
    partStart = pos;
  }
  if (partStart != std::string_view::npos && parts.size() < room) {
    parts.push_back(body.substr(partStart));
  }
  return parts;
}

// What the parts of a message hold for a bounce, in the order they come.
struct Contents {
  std::optional<std::string> deliveryStatus;  // the report's first delivery-status part
  std::vector<std::string> returned;          // returned messages and returned headers
  std::vector<std::string> texts;             // plain text parts
  std::size_t parts = 0;                      // parts looked at so far
};

bool IsReturnedType(std::string_view type) {
  return type == "message/rfc822" || type == "text/rfc822-headers" || type == "message/global" ||
         type == "message/global-headers";
}

// Walks a message's parts down to kNestingLimit levels of multipart; `inReport` for the parts
// of a delivery status notification.
void Collect(const Entity& entity, int depth, bool inReport, Contents& contents) {
  if (contents.parts >= kPartLimit) return;
  ++contents.parts;
  const std::string_view contentType = FieldValue(entity.fields, "Content-Type");
  const std::string type = contentType.empty() ? "text/plain" : MediaType(contentType);
  if (StartsWithIgnoringCase(type, "multipart/")) {
    const std::string boundary = Parameter(contentType, "boundary");
    if (depth >= kNestingLimit || boundary.empty()) return;
    const std::string reportType = AsciiLowerCased(Parameter(contentType, "report-type"));
    const bool report = type == "multipart/report" &&
                        (reportType == "delivery-status" || reportType == "global-delivery-status");
    for (const std::string_view part : Parts(entity.body, boundary, kPartLimit - contents.parts)) {
      Collect(ReadEntity(part), depth + 1, report, contents);
    }
    return;
  }
  const bool status =
      inReport && (type == "message/delivery-status" || type == "message/global-delivery-status");
  if (!status && !IsReturnedType(type) && type != "text/plain") return;
  // A part in an encoding not read, or broken, is read as it stands.
  std::string decoded;
  if (!DecodeBody(FieldValue(entity.fields, "Content-Transfer-Encoding"), entity.body, decoded)
           .empty()) {
    decoded = std::string(entity.body);
  }
  if (status) {
    if (!contents.deliveryStatus) contents.deliveryStatus = std::move(decoded);
  } else if (IsReturnedType(type)) {
    contents.returned.push_back(std::move(decoded));
  } else {
    contents.texts.push_back(std::move(decoded));
  }
}

// ---- Message-IDs ----

// The Message-ID in a header value ("<id>", or a bare id as some systems write it), if it is
// one a message could carry.
std::optional<std::string> IdIn(std::string_view value) {
  value = Trimmed(value);
  std::string_view id;
  if (!value.empty() && value.front() == '<') {
    const std::size_t close = value.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    id = value.substr(1, close - 1);
  } else {
    id = value.substr(0, value.find_first_of(" \t"));
  }
  if (id.empty() || id.size() > kIdBytesLimit) return std::nullopt;
  for (const char c : id) {
    if (c <= 0x20 || c >= 0x7F || c == '<' || c == '>') return std::nullopt;
  }
  return std::string(id);
}

void AddId(std::optional<std::string> id, std::vector<std::string>& ids) {
  if (id && ids.size() < kIdLimit && std::find(ids.begin(), ids.end(), *id) == ids.end()) {
    ids.push_back(std::move(*id));
  }
}

// The Message-ID headers of the returned messages and headers.
std::vector<std::string> ReturnedIds(const std::vector<std::string>& returned) {
  std::vector<std::string> ids;
  for (const std::string& message : returned) {
    for (const Field& field : ReadEntity(message).fields) {
      if (SameIgnoringAsciiCase(field.name, "Message-ID")) AddId(IdIn(field.value), ids);
    }
  }
  return ids;
}

// The "Message-ID:" lines a text quotes, its value on the next line when the header is folded.
std::vector<std::string> QuotedIds(const std::vector<std::string>& texts) {
  constexpr std::string_view kName = "Message-ID:";
  std::vector<std::string> ids;
  for (const std::string& text : texts) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      bool ended = false;
      const std::string_view line = Trimmed(NextLine(text, pos, ended));
      if (!StartsWithIgnoringCase(line, kName)) continue;
      std::string value(Trimmed(line.substr(kName.size())));
      if (value.empty() && pos < text.size() && IsMailSpace(text[pos])) {
        value = std::string(NextLine(text, pos, ended));
      }
      AddId(IdIn(value), ids);
    }
  }
  return ids;
}

// ---- Reasons ----

// The text as one line for a person: white space runs as one space, control bytes as "?", at
// most kBounceReasonLimit bytes with "..." ending one cut short.
std::string OneLine(std::string_view text) {
  std::string line;
  bool space = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsMailSpace(c) || c == '\r' || c == '\n') {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += byte < 0x20 || byte == 0x7F ? '?' : c;
    if (line.size() > kBounceReasonLimit) {
      line.resize(kBounceReasonLimit - 3);
      return line + "...";
    }
  }
  return line;
}

// A line that holds only an address, "local@domain" or "<local@domain>": how a bounce names the
// address that failed.
bool IsAddressLine(std::string_view line) {
  if (line.size() >= 2 && line.front() == '<' && line.back() == '>') {
    line = line.substr(1, line.size() - 2);
  }
  const std::size_t at = line.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == line.size() || line.size() > 254) {
    return false;
  }
  if (line.find('@', at + 1) != std::string_view::npos) return false;
  return std::none_of(line.begin(), line.end(), [](char c) {
    return c <= 0x20 || c >= 0x7F || c == '<' || c == '>' || c == ':';
  });
}

std::size_t Indent(std::string_view line) {
  const std::size_t indent = line.find_first_not_of(" \t");
  return indent == std::string_view::npos ? line.size() : indent;
}

// The lines indented under the first failed address that has any, as one line; empty when no
// text names one.
std::string ReasonUnderAddress(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      bool ended = false;
      const std::string_view addressLine = TrimmedEnd(NextLine(text, pos, ended));
      if (!IsAddressLine(Trimmed(addressLine))) continue;
      std::string reason;
      for (std::size_t next = pos; next < text.size() && reason.size() <= kBounceReasonLimit;) {
        const std::string_view line = TrimmedEnd(NextLine(text, next, ended));
        if (line.empty() || Indent(line) <= Indent(addressLine)) break;
        reason.append(reason.empty() ? "" : " ")
            .append(Trimmed(line).substr(0, kBounceReasonLimit + 1));
      }
      if (!reason.empty()) return OneLine(reason);
    }
  }
  return "";
}

// The reason a plain bounce gives: under the failed address, else the Subject.
std::string PlainReason(const Entity& message, const Contents& contents) {
  if (std::string reason = ReasonUnderAddress(contents.texts); !reason.empty()) return reason;
  const std::string_view subject = FieldValue(message.fields, "Subject");
  std::string decoded;
  if (!DecodeEncodedWords(subject, decoded).empty()) decoded = std::string(subject);
  std::string reason = OneLine(decoded);
  return reason.empty() ? std::string(kNoReason) : reason;
}

// ---- The two forms ----

// One recipient's fields of a delivery-status part.
struct Recipient {
  std::string action;  // lower case: failed, delayed, delivered, relayed, expanded
  std::string status;
  std::string diagnostic;
};

// The recipients a delivery-status part lists: each a block of fields after the message's own
// block, blocks parted by blank lines. Only its first kPartLimit blocks are read.
std::vector<Recipient> Recipients(std::string_view status) {
  std::vector<Recipient> recipients;
  std::size_t pos = 0;
  for (std::size_t blocks = 0; pos < status.size() && blocks < kPartLimit;) {
    // Blank lines, then the next block.
    const std::size_t start = pos;
    bool ended = false;
    if (TrimmedEnd(NextLine(status, pos, ended)).empty()) continue;
    pos = start;
    ++blocks;
    Entity block = ReadEntity(status.substr(pos));
    pos = block.body.empty() ? status.size() : status.size() - block.body.size();
    if (block.fields.empty()) {
      NextLine(status, pos, ended);  // a line that is no field
      continue;
    }
    Recipient recipient{AsciiLowerCased(FieldValue(block.fields, "Action")),
                        std::string(FieldValue(block.fields, "Status")),
                        std::string(FieldValue(block.fields, "Diagnostic-Code"))};
    // "failed (permanent)": the action is the first word.
    recipient.action = recipient.action.substr(0, recipient.action.find_first_of(" \t("));
    if (recipient.action.empty() && !recipient.status.empty()) {
      recipient.action = recipient.status[0] == '5'   ? "failed"
                         : recipient.status[0] == '4' ? "delayed"
                                                      : "";
    }
    const bool isRecipient = !recipient.action.empty() ||
                             !FieldValue(block.fields, "Final-Recipient").empty() ||
                             !recipient.status.empty();
    if (isRecipient) recipients.push_back(std::move(recipient));
  }
  return recipients;
}

// A diagnostic without its type ("smtp; 550 ..." is "550 ...").
std::string_view DiagnosticText(std::string_view diagnostic) {
  const std::size_t semicolon = diagnostic.find(';');
  if (semicolon == std::string_view::npos) return diagnostic;
  const std::string_view type = Trimmed(diagnostic.substr(0, semicolon));
  if (type.empty() || type.find_first_of(" \t") != std::string_view::npos) return diagnostic;
  return diagnostic.substr(semicolon + 1);
}

// The bounce a delivery status notification is: its first failed recipient, else its first
// delayed one; nothing when every recipient it lists was delivered.
std::optional<Bounce> ReportBounce(const Entity& message, const Contents& contents,
                                   const std::vector<Recipient>& recipients) {
  const auto withAction = [&](std::string_view action) {
    return std::find_if(recipients.begin(), recipients.end(),
                        [&](const Recipient& r) { return r.action == action; });
  };
  auto chosen = withAction("failed");
  const bool delayed = chosen == recipients.end();
  if (delayed) chosen = withAction("delayed");
  if (chosen == recipients.end()) return std::nullopt;
  Bounce bounce;
  bounce.delayed = delayed;
  bounce.messageIds = ReturnedIds(contents.returned);
  if (bounce.messageIds.empty()) bounce.messageIds = QuotedIds(contents.texts);
  // A bare status code ("5.0.0") tells a person less than the report's own words do.
  bounce.reason = OneLine(DiagnosticText(chosen->diagnostic));
  if (bounce.reason.empty()) bounce.reason = ReasonUnderAddress(contents.texts);
  if (bounce.reason.empty()) bounce.reason = OneLine(chosen->status);
  if (bounce.reason.empty()) bounce.reason = PlainReason(message, contents);
  return bounce;
}

// The address in a From value: "Name <address>", "address (Name)" or the address alone.
std::string_view FromAddress(std::string_view from) {
  const std::size_t open = from.rfind('<');
  if (open != std::string_view::npos) {
    const std::size_t close = from.find('>', open);
    if (close != std::string_view::npos) return Trimmed(from.substr(open + 1, close - open - 1));
  }
  from = Trimmed(from);
  return from.substr(0, from.find_first_of(" \t("));
}

// Mail from a mail system rather than a person: from MAILER-DAEMON or postmaster, or with the
// empty envelope sender that no reply may go to.
bool FromMailSystem(const Entity& message) {
  const std::string_view address = FromAddress(FieldValue(message.fields, "From"));
  const std::string_view local = address.substr(0, address.rfind('@'));
  if (SameIgnoringAsciiCase(local, "MAILER-DAEMON") || SameIgnoringAsciiCase(local, "postmaster")) {
    return true;
  }
  std::string returnPath(FieldValue(message.fields, "Return-Path"));
  returnPath.erase(std::remove_if(returnPath.begin(), returnPath.end(), IsMailSpace),
                   returnPath.end());
  return returnPath == "<>";
}

}  // namespace

std::optional<Bounce> ReadBounce(std::string_view bytes) {
  const Entity message = ReadEntity(bytes);
  Contents contents;
  Collect(message, 0, false, contents);
  if (contents.deliveryStatus) {
    const std::vector<Recipient> recipients = Recipients(*contents.deliveryStatus);
    if (!recipients.empty()) return ReportBounce(message, contents, recipients);
  }
  if (!FromMailSystem(message)) return std::nullopt;
  Bounce bounce;
  bounce.messageIds = ReturnedIds(contents.returned);
  if (bounce.messageIds.empty()) bounce.messageIds = QuotedIds(contents.texts);
  if (bounce.messageIds.empty()) return std::nullopt;
  bounce.reason = PlainReason(message, contents);
  return bounce;
}

}  // namespace drex_host
