/*
 * Translates turn kinds to letters and back through one table, so both directions agree. The kind
 * of an outgoing record is mapped apart from it, by comparison with the game's own constants.
 */
#include "host/turn_kind.h"

#include <array>

#include "exchange/outgoing_file.h"

namespace drex_host {

namespace {

struct KindLetters {
  TurnKind kind;
  std::string_view header;  // X-Dropline-Kind
  std::string_view mode;    // the game text's mode letter
};

// The header letters are the game's own mode letters.
// clang-format off
constexpr std::array<KindLetters, 3> kLetters = {{
    {TurnKind::kPlay,   "P", "P"},
    {TurnKind::kMove,   "M", "M"},
    {TurnKind::kResult, "R", "R"},
}};
// clang-format on

const KindLetters* LettersOf(TurnKind kind) {
  for (const KindLetters& letters : kLetters) {
    if (letters.kind == kind) return &letters;
  }
  // Reached just for a value outside the enum; the callers turn the null into an empty string.
  return nullptr;
}

}  // namespace

std::string HeaderLetterOf(TurnKind kind) {
  const KindLetters* letters = LettersOf(kind);
  return letters == nullptr ? "" : std::string(letters->header);
}

std::optional<TurnKind> TurnKindOfHeader(std::string_view letter) {
  for (const KindLetters& letters : kLetters) {
    // The match is exact: "p" or "P " names no kind.
    if (letters.header == letter) return letters.kind;
  }
  return std::nullopt;
}

std::string ModeLetterOf(TurnKind kind) {
  const KindLetters* letters = LettersOf(kind);
  return letters == nullptr ? "" : std::string(letters->mode);
}

// kMove is not among the answers: TurnsOf in host/turns.cpp makes the moves to be shown itself,
// from a play record.
std::optional<TurnKind> TurnKindSentFor(std::string_view outgoing_kind) {
  if (outgoing_kind == kGoesOnKind) return TurnKind::kPlay;
  if (outgoing_kind == kResultKind) return TurnKind::kResult;
  return std::nullopt;
}

}  // namespace drex_host
