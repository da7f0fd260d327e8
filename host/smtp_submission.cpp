// One message handed to the player's SMTP submission server.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "host/curl_session.h"
#include "host/host_error.h"
#include "host/mail_account.h"
#include "platform/shown_text.h"

namespace drex_host {
namespace {

// An address goes into "MAIL FROM:<...>" and "RCPT TO:<...>": a line break or an angle bracket
// in it would be a command of its own.
bool IsPlainAddress(std::string_view address) {
  // Bytes above 0x7e fail whether char is signed (they are negative) or not, so just printable
  // ASCII without spaces passes.
  return !address.empty() && std::all_of(address.begin(), address.end(), [](char c) {
    return c > 0x20 && c < 0x7f && c != '<' && c != '>';
  });
}

// SMTP carries lines ending in CRLF: every LF not after a CR gets one.
std::string WithCrlf(std::string_view bytes) {
  std::string lines;
  // Room for one added CR in 32 bytes; with shorter lines the string simply grows.
  lines.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // "a\nb\r\n" becomes "a\r\nb\r\n": a line that has its CR keeps just the one. The test of i
    // guards the look back at the first byte.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) lines += '\r';
    lines += bytes[i];
  }
  return lines;
}

// The part of the message not yet handed to libcurl. It is a view, so the string behind it must
// outlive the transfer.
struct Upload {
  std::string_view left;
};

// libcurl's read callback, called until the message is used up. With 20000 bytes and a buffer of
// 16384 it gives 16384, then 3616; a further call gives 0, which libcurl takes as the end.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* data) {
  Upload& upload = *static_cast<Upload*>(data);
  const std::size_t take = std::min(size * count, upload.left.size());
  std::memcpy(buffer, upload.left.data(), take);
  upload.left.remove_prefix(take);
  return take;
}

// Frees the list on each way out, a throw included; curl_slist_free_all accepts null.
struct RecipientList {
  ~RecipientList() { curl_slist_free_all(list); }
  curl_slist* list = nullptr;
};

}  // namespace

void SubmitMessage(const ServerAddress& server, const Password& password, const TlsOptions& tls,
                   std::string_view from, std::string_view to, std::string_view bytes) {
  CurlSession session("SMTP", server, password, tls);
  // Both addresses are checked before either is put into an SMTP command.
  for (const std::string_view address : {from, to}) {
    if (!IsPlainAddress(address)) {
      throw HostError(session.Failure(
          "submitting a message",
          "the address \"" + platform::ShownInMessage(address) + "\" is no plain mail address"));
    }
  }
  const std::string sender = "<" + std::string(from) + ">";
  RecipientList recipients;
  recipients.list = curl_slist_append(nullptr, ("<" + std::string(to) + ">").c_str());
  const std::string lines = WithCrlf(bytes);
  Upload upload{lines};
  CURL* curl = session.handle();
  // A null list means the append failed. It is tested first, so that it is not set as an empty
  // recipient list. The size given below is that of the converted lines, since the added CRs are
  // sent too.
  if (recipients.list == nullptr ||
      curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str()) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.list) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_READDATA, &upload) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(lines.size())) !=
          CURLE_OK) {
    throw HostError(session.Failure("setting up the submission", "libcurl refused an option"));
  }
  // libcurl keeps pointers to upload and the recipient list, not copies, so both must live until
  // the transfer is over.
  session.Perform("submitting the message from " + std::string(from) + " to " + std::string(to));
}

}  // namespace drex_host
