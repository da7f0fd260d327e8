#pragma once

#include <string_view>
#include <vector>

// The music-string machine, without any sound device: turns strings into tones.
namespace platform {

inline constexpr int kDefaultTempo = 120;  // quarter notes per minute
inline constexpr int kDefaultOctave = 4;
inline constexpr int kDefaultLength = 4;  // quarter note

// One tone of the speaker; frequency_hz 0 is silence.
struct Note {
  double frequency_hz = 0;
  double duration_ms = 0;
};

enum class Articulation { Normal, Legato, Staccato };  // MN 7/8, ML full, MS 3/4

class MusicMachine {
 public:
  // The tones of one string, in order. Unknown commands are skipped; numbers out of range are
  // clamped. The machine's state carries over to the next call.
  std::vector<Note> Play(std::string_view text);

  void Reset();  // tempo 120, octave 4, length 4, normal, foreground

  int tempo() const { return tempo_; }
  int octave() const { return octave_; }
  int length() const { return length_; }
  bool background() const { return background_; }
  Articulation articulation() const { return articulation_; }

 private:
  int tempo_ = kDefaultTempo;
  int octave_ = kDefaultOctave;
  int length_ = kDefaultLength;
  bool background_ = false;
  Articulation articulation_ = Articulation::Normal;
};

// The machine that PlayMusic uses.
MusicMachine& Music();

}  // namespace platform
