// libFuzzer target: drex-host's reading of a bounce, any bytes.
//
// The input is a whole message file as it lies in an inbox. A fault is what the sanitizers see,
// an exception, or a bounce that breaks what ReadBounce promises: a reason of one line of at
// most kBounceReasonLimit bytes without control bytes, and Message-IDs without brackets or
// white space, each once.
//
//   BUILD-fuzz/bounce_fuzz -max_len=70000 <corpus dir>     fuzz
//   BUILD-fuzz/bounce_fuzz <input file>                    replay one input

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/bounce.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "bounce_fuzz: %s\n", what);
  std::abort();
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<drex_host::Bounce> bounce = drex_host::ReadBounce(bytes);
  if (!bounce) return 0;
  const std::string& reason = bounce->reason;
  if (reason.empty() || reason.size() > drex_host::kBounceReasonLimit) {
    Broken("a reason empty or over its limit");
  }
  if (std::any_of(reason.begin(), reason.end(), IsControl)) Broken("a control byte in a reason");
  if (reason.front() == ' ' || reason.back() == ' ') Broken("a reason with a space at an end");
  const auto& ids = bounce->messageIds;
  for (auto it = ids.begin(); it != ids.end(); ++it) {
    if (it->empty() || it->find_first_of("<> \t") != std::string::npos ||
        std::any_of(it->begin(), it->end(), IsControl)) {
      Broken("a Message-ID that no message could carry");
    }
    if (std::find(ids.begin(), it, *it) != it) Broken("a Message-ID given twice");
  }
  return 0;
}
