/*
 * Turns a music string into a list of tones and silences in one pass from left to right. Reader
 * cleans up the text and hands out letters, suffixes and numbers; Play switches on each letter and
 * either appends notes or changes a setting. The settings are members of the machine, so a tune
 * may be split over several strings, and a change affects only the notes that come after it.
 */
#include "platform/music_parser.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

constexpr int kMinOctave = 0;
constexpr int kMaxOctave = 6;
constexpr int kMinLength = 1;
constexpr int kMaxLength = 64;
constexpr int kMinTempo = 32;
constexpr int kMaxTempo = 255;
constexpr int kMinNoteNumber = 1;   // C of octave 0; note number 0 is a rest
constexpr int kMaxNoteNumber = 84;  // B of octave 6
constexpr int kSemitonesPerOctave = 12;
// 12 * 3 + 9 + 1: octave 3, nine semitones above C, and numbering that starts at 1.
constexpr int kNoteNumberOfA3 = 46;  // octave 3 starts with middle C
constexpr double kFrequencyOfA3_hz = 440.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kDotFactor = 1.5;
// More dots than this are ignored, so that one note cannot last for hours.
constexpr int kMaxDots = 4;
// Digits beyond this value only make an absurd number more absurd; stop growing there.
constexpr long kNumberCeiling = 1'000'000;

// Semitone above C of the letters A to G.
constexpr int kSemitoneOfLetter[] = {9, 11, 0, 2, 4, 5, 7};

class Reader {
 public:
  explicit Reader(std::string_view text) {
    for (const char c : text) {
      if (c == ' ') continue;
      commands_ += AsciiUpper(c);
    }
  }
  bool AtEnd() const { return pos_ >= commands_.size(); }
  char Next() { return commands_[pos_++]; }
  bool Take(char c) {
    if (AtEnd() || commands_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Without a digit the position stays put and the result is nullopt, so a missing number differs
  // from 0. The ceiling is applied at each digit, which keeps value * 10 from overflowing while
  // the rest of the digits are still consumed.
  std::optional<long> Number() {
    if (AtEnd() || !IsDigit(commands_[pos_])) return std::nullopt;
    long value = 0;
    while (!AtEnd() && IsDigit(commands_[pos_])) {
      value = std::min(kNumberCeiling, value * 10 + (commands_[pos_++] - '0'));
    }
    return value;
  }
  int Dots() {
    int dots = 0;
    while (Take('.')) ++dots;
    return std::min(dots, kMaxDots);
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  std::string commands_;  // upper case, spaces removed
  std::size_t pos_ = 0;
};

int Clamp(long value, int low, int high) {
  return static_cast<int>(std::clamp<long>(value, low, high));
}

// Twelve numbers up double the frequency: 46 gives 440 Hz, 58 gives 880 Hz.
double FrequencyOf(int note_number) {
  return kFrequencyOfA3_hz *
         std::pow(2.0, static_cast<double>(note_number - kNoteNumberOfA3) / kSemitonesPerOctave);
}

}  // namespace

void MusicMachine::Reset() {
  *this = MusicMachine();
}

std::vector<Note> MusicMachine::Play(std::string_view text) {
  std::vector<Note> notes;
  // A length divides a whole note of four beats. At tempo 120 a beat is 500 ms, so length 4 lasts
  // 500 ms, length 8 lasts 250 ms, and length 4 with one dot 750 ms.
  const auto duration_ms = [this](int length, int dots) {
    return kMsPerMinute / tempo_ * (4.0 / length) * std::pow(kDotFactor, dots);
  };
  // The tone and the silence after it add up to full_ms, so articulation never shifts the rhythm:
  // 500 ms in Normal is 437.5 ms of sound and 62.5 ms of silence. Legato adds no silence.
  const auto tone = [&](int note_number, double full_ms) {
    double sounding_ms = full_ms;
    if (articulation_ == Articulation::Normal) sounding_ms = full_ms * 7 / 8;
    if (articulation_ == Articulation::Staccato) sounding_ms = full_ms * 3 / 4;
    notes.push_back(Note{FrequencyOf(note_number), sounding_ms});
    if (sounding_ms < full_ms) notes.push_back(Note{0, full_ms - sounding_ms});
  };
  const auto length_or_default = [this](std::optional<long> number) {
    return number ? Clamp(*number, kMinLength, kMaxLength) : length_;
  };

  Reader reader(text);
  while (!reader.AtEnd()) {
    const char command = reader.Next();
    switch (command) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = kSemitoneOfLetter[command - 'A'];
        if (reader.Take('#') || reader.Take('+')) {
          ++semitone;
        } else if (reader.Take('-')) {
          --semitone;
        }
        // Suffixes are taken in a fixed order: accidental, length, dots. In "C8#" the # comes too
        // late and is skipped as an unknown command.
        const int length = length_or_default(reader.Number());
        const int dots = reader.Dots();
        // C- and B+ step into the neighbouring octave, but not beyond the lowest or highest note.
        const int note_number = std::clamp(kSemitonesPerOctave * octave_ + semitone + 1,
                                           kMinNoteNumber, kMaxNoteNumber);
        // In octave 4, C is 12 * 4 + 0 + 1 = 49, and C- is 48, the B of octave 3.
        tone(note_number, duration_ms(length, dots));
        break;
      }
      case 'N': {
        const std::optional<long> number = reader.Number();
        if (!number) break;
        const int note_number = Clamp(*number, 0, kMaxNoteNumber);
        // Number 0 has no pitch, so it bypasses tone() and becomes one silence of the default
        // length.
        if (note_number == 0) {
          notes.push_back(Note{0, duration_ms(length_, 0)});
        } else {
          tone(note_number, duration_ms(length_, 0));
        }
        break;
      }
      case 'P': {
        const int length = length_or_default(reader.Number());
        notes.push_back(Note{0, duration_ms(length, reader.Dots())});
        break;
      }
      case 'O':
        if (const auto number = reader.Number()) octave_ = Clamp(*number, kMinOctave, kMaxOctave);
        break;
      case '<':
        octave_ = std::max(octave_ - 1, kMinOctave);
        break;
      case '>':
        octave_ = std::min(octave_ + 1, kMaxOctave);
        break;
      case 'L':
        if (const auto number = reader.Number()) length_ = Clamp(*number, kMinLength, kMaxLength);
        break;
      case 'T':
        if (const auto number = reader.Number()) tempo_ = Clamp(*number, kMinTempo, kMaxTempo);
        break;
      case 'M':
        // Only a recognised second letter is consumed. In "MA" the M does nothing and the A is
        // then played as a note.
        if (reader.Take('B')) {
          background_ = true;
        } else if (reader.Take('F')) {
          background_ = false;
        } else if (reader.Take('L')) {
          articulation_ = Articulation::Legato;
        } else if (reader.Take('N')) {
          articulation_ = Articulation::Normal;
        } else if (reader.Take('S')) {
          articulation_ = Articulation::Staccato;
        }
        break;
      default:
        break;  // anything else is skipped
    }
  }
  return notes;
}

}  // namespace platform
