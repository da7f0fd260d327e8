/*
 * Writes a small Compose table into an in-memory file and points an environment variable at it for
 * the lifetime of one object. The constructor changes the environment only after the file is
 * written and found readable by name, and the destructor undoes exactly that change. The
 * environment is shared by the whole process, so objects that overlap must end in reverse order of
 * creation.
 */
#include "platform/sdl/ascii_compose.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kVariable = "XCOMPOSEFILE";

// The sequences of X's table for UTF-8 locales whose result is one ASCII character.
constexpr std::string_view kSequences = R"(<dead_tilde> <space> : "~"
<dead_tilde> <dead_tilde> : "~"
<dead_acute> <space> : "'"
<dead_grave> <space> : "`"
<dead_grave> <dead_grave> : "`"
<dead_circumflex> <space> : "^"
<dead_circumflex> <dead_circumflex> : "^"
<dead_diaeresis> <space> : "\""
<dead_belowcomma> <dead_belowcomma> : ","
<dead_belowcomma> <space> : ","
<dead_currency> <S> : "$"
<dead_stroke> <dead_stroke> : "/"
<dead_stroke> <space> : "/"
<Multi_key> <minus> <space> : "~"
<Multi_key> <space> <minus> : "~"
<Multi_key> <greater> <space> : "^"
<Multi_key> <space> <greater> : "^"
<Multi_key> <plus> <plus> : "#"
<Multi_key> <A> <T> : "@"
<Multi_key> <parenleft> <parenleft> : "["
<Multi_key> <parenright> <parenright> : "]"
<Multi_key> <slash> <slash> : "\\"
<Multi_key> <slash> <less> : "\\"
<Multi_key> <less> <slash> : "\\"
<Multi_key> <parenleft> <minus> : "{"
<Multi_key> <minus> <parenleft> : "{"
<Multi_key> <parenright> <minus> : "}"
<Multi_key> <minus> <parenright> : "}"
<Multi_key> <slash> <asciicircum> : "|"
<Multi_key> <asciicircum> <slash> : "|"
<Multi_key> <V> <L> : "|"
<Multi_key> <L> <V> : "|"
<Multi_key> <v> <l> : "|"
<Multi_key> <l> <v> : "|"
<Multi_key> <L> <T> : "<"
<Multi_key> <l> <t> : "<"
<Multi_key> <G> <T> : ">"
<Multi_key> <g> <t> : ">"
)";

}  // namespace

std::string_view AsciiComposeSequences() {
  return kSequences;
}

// Every early return leaves path_ empty, which tells the destructor that the environment was not
// touched.
AsciiComposeTable::AsciiComposeTable() {
  UniqueFd file(::memfd_create("dropline-compose", MFD_CLOEXEC));
  if (!file.valid() || WriteAll(file.get(), kSequences) != 0) return;
  // Descriptor 5 gives /proc/self/fd/5. Opening that name starts reading at offset 0, although the
  // write left this descriptor at the end.
  const std::string path = "/proc/self/fd/" + std::to_string(file.get());
  // A name libX11 could not open would leave the input method with no table at all.
  if (::access(path.c_str(), R_OK) != 0) return;
  // Copied before setenv, which may invalidate the pointer from getenv. A variable set to an empty
  // string still counts as set.
  if (const char* previous = std::getenv(kVariable)) previous_ = previous;
  if (::setenv(kVariable, path.c_str(), 1) != 0) return;
  // The move keeps the descriptor open under the same number, so the exported name stays valid.
  file_ = std::move(file);
  path_ = path;
}

// This body runs before the members are destroyed, so the variable stops naming the file before
// file_ closes.
AsciiComposeTable::~AsciiComposeTable() {
  if (path_.empty()) return;
  if (previous_) {
    ::setenv(kVariable, previous_->c_str(), 1);
  } else {
    ::unsetenv(kVariable);
  }
}

}  // namespace platform
