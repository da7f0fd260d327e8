/*
 * Checks how play strings turn into notes, first on MusicMachine alone and then through PlayMusic.
 * The machine tests compare the note list returned by Play with frequencies and durations worked
 * out by hand, and read back the tempo, octave, length and mode that stay in the machine between
 * calls. The PlayMusic tests install a backend that records what is queued instead of sounding it,
 * and name a log file through an environment variable. In both groups a frequency of 0 stands for
 * silence, so a normal tone appears as two entries: the sound and the gap after it.
 */
#include "platform/music.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/music_parser.h"
#include "platform/program.h"
#include "support/game_test.h"
#include "support/temp_drive.h"

namespace {

using platform::MusicMachine;
using platform::Note;
using test_support::ScopedEnv;
using test_support::TempDir;

// Frequencies of the notes used below.
constexpr double kA3 = 440.0;
// Octaves count from C, so this C lies below the 440 Hz A of the same octave 3, and B of octave 2
// is the semitone just under it.
constexpr double kC3 = 261.6256;
constexpr double kCSharp3 = 277.1826;
constexpr double kB2 = 246.9417;
constexpr double kC2 = kC3 / 2;
constexpr double kLowestC = kC3 / 8;    // C of octave 0
constexpr double kHighestB = kB2 * 16;  // B of octave 6

void ExpectNotes(const std::vector<Note>& actual, const std::vector<Note>& expected,
                 const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].frequency_hz, expected[i].frequency_hz, 0.01) << what << " note " << i;
    EXPECT_NEAR(actual[i].duration_ms, expected[i].duration_ms, 0.01) << what << " note " << i;
  }
}

struct NoteCase {
  const char* text;
  std::vector<Note> notes;
};

// Each string on a machine fresh from start-up (T120 O4 L4, normal articulation).
TEST(MusicMachineTest, NotesHaveTheirPitchAndLength) {
  // At T120 a quarter lasts 60000 / 120 = 500 ms: normal articulation sounds 7/8 of it (437.5) and
  // rests 62.5, staccato splits it 375 to 125, and legato gives one entry with no rest. Each dot
  // multiplies by 1.5, so A8.. is 250 * 2.25 = 562.5 ms in total. N counts semitones from 1 at the
  // lowest C: N46 is 45 steps up, three octaves and nine semitones, which is A of octave 3.
  // Clamping shows in T5, which plays at 32: 1875 * 7/8 = 1640.625.
  const NoteCase cases[] = {
      {"O3A", {{kA3, 437.5}, {0, 62.5}}},
      {"O3C", {{kC3, 437.5}, {0, 62.5}}},
      {"A", {{kA3 * 2, 437.5}, {0, 62.5}}},
      {"O3L16A", {{kA3, 109.375}, {0, 15.625}}},
      {"O3A16", {{kA3, 109.375}, {0, 15.625}}},
      {"O3A16A", {{kA3, 109.375}, {0, 15.625}, {kA3, 437.5}, {0, 62.5}}},  // once only
      {"O3C+", {{kCSharp3, 437.5}, {0, 62.5}}},
      {"O3C#", {{kCSharp3, 437.5}, {0, 62.5}}},
      {"O3D-", {{kCSharp3, 437.5}, {0, 62.5}}},
      {"O3C-", {{kB2, 437.5}, {0, 62.5}}},  // into the octave below
      {"O2B+", {{kC3, 437.5}, {0, 62.5}}},  // into the octave above
      {"O0C-", {{kLowestC, 437.5}, {0, 62.5}}},
      {"O6B+", {{kHighestB, 437.5}, {0, 62.5}}},
      {"O3A.", {{kA3, 656.25}, {0, 93.75}}},
      {"O3A8..", {{kA3, 492.1875}, {0, 70.3125}}},
      {"T60O3A", {{kA3, 875}, {0, 125}}},
      {"N46", {{kA3, 437.5}, {0, 62.5}}},
      {"L8N37", {{kC3, 218.75}, {0, 31.25}}},
      {"N0", {{0, 500}}},
      {"P4", {{0, 500}}},
      {"P8.", {{0, 375}}},
      {"L2P", {{0, 1000}}},
      {"MLO3A", {{kA3, 500}}},
      {"MSO3A", {{kA3, 375}, {0, 125}}},
      {"MLMNO3A", {{kA3, 437.5}, {0, 62.5}}},
      {"O3<A>>A", {{kA3 / 2, 437.5}, {0, 62.5}, {kA3 * 2, 437.5}, {0, 62.5}}},
      {"o3 l 16 a", {{kA3, 109.375}, {0, 15.625}}},
      // Out of range: clamped.
      {"L0O3A", {{kA3, 1750}, {0, 250}}},
      {"L99999O3A", {{kA3, 27.34375}, {0, 3.90625}}},
      {"O3A0", {{kA3, 1750}, {0, 250}}},
      {"T5O3A", {{kA3, 1640.625}, {0, 234.375}}},
      {"T9999L64O3A", {{kA3, 12.867647}, {0, 1.838235}}},
      {"O9A", {{kA3 * 8, 437.5}, {0, 62.5}}},
      {"O0<<A", {{kA3 / 8, 437.5}, {0, 62.5}}},
      {"O6>>A", {{kA3 * 8, 437.5}, {0, 62.5}}},
      {"N999", {{kHighestB, 437.5}, {0, 62.5}}},
      // Garbage is skipped; a missing number keeps what was in force.
      {"XYZ!?O3A", {{kA3, 437.5}, {0, 62.5}}},
      {"MXO3A", {{kA3, 437.5}, {0, 62.5}}},
      {"O3LTA", {{kA3, 437.5}, {0, 62.5}}},
      {"ON", {}},
      {"", {}},
      {"MB", {}},
  };
  for (const NoteCase& c : cases) {
    // A new machine for each string keeps an O, L or T in one case from leaking into the next.
    MusicMachine machine;
    ExpectNotes(machine.Play(c.text), c.notes, c.text);
  }
}

TEST(MusicMachineTest, TempoOctaveLengthAndModeCarryOverToTheNextString) {
  const std::string tune2 = "T90O3L4C+L12C+L16C+L4C+L12EL16DL12DL16C+L12C+L16C+L2C+";
  const std::string tune1 =
      "L16O2CL16CL16CL16CL16EL16AL16GL16EL16CO1L16GL16GL16GL16GO2L16CO1L16AO2L16C";
  // A quarter at 90 beats a minute is about 666.67 ms.
  const double quarter_at_90_ms = 60000.0 / 90;

  MusicMachine machine;
  const std::vector<Note> first = machine.Play(tune2);
  // Eleven tones, each followed by its articulation gap. The assertion also guards the indexing of
  // the first two entries below.
  ASSERT_EQ(first.size(), 22u);
  ExpectNotes({first[0], first[1]},
              {{kCSharp3, quarter_at_90_ms * 7 / 8}, {0, quarter_at_90_ms / 8}}, "tune 2 opening");
  EXPECT_EQ(machine.tempo(), 90);
  EXPECT_EQ(machine.octave(), 3);
  // The final L2 of the tune is what remains in force, not the L4 it began with.
  EXPECT_EQ(machine.length(), 2);

  // Tune 1 names no tempo, so it plays at the 90 that tune 2 left behind.
  const std::vector<Note> second = machine.Play(tune1);
  const double sixteenth_ms = quarter_at_90_ms / 4;
  // Equal temperament: E lies 4 and G 7 semitones above C, and each semitone is a factor of
  // 2^(1/12).
  const double c2 = kC2, e2 = kC2 * std::pow(2.0, 4 / 12.0), g2 = kC2 * std::pow(2.0, 7 / 12.0),
               a2 = kA3 / 2, g1 = g2 / 2, a1 = a2 / 2;
  std::vector<Note> expected;
  for (const double hz : {c2, c2, c2, c2, e2, a2, g2, e2, c2, g1, g1, g1, g1, c2, a1, c2}) {
    expected.push_back({hz, sixteenth_ms * 7 / 8});
    expected.push_back({0, sixteenth_ms / 8});
  }
  ExpectNotes(second, expected, "tune 1 after tune 2");
  EXPECT_EQ(machine.octave(), 2);
  EXPECT_EQ(machine.length(), 16);

  // The second string names no mode, so what is read back afterwards must come from the first.
  // Reset then has to restore the start-up values for all five settings.
  machine.Play("MSMB");
  machine.Play("A");
  EXPECT_TRUE(machine.background());
  EXPECT_EQ(machine.articulation(), platform::Articulation::Staccato);
  machine.Reset();
  EXPECT_EQ(machine.tempo(), 120);
  EXPECT_EQ(machine.octave(), 4);
  EXPECT_EQ(machine.length(), 4);
  EXPECT_FALSE(machine.background());
  EXPECT_EQ(machine.articulation(), platform::Articulation::Normal);
}

TEST(MusicMachineTest, BackgroundModeIsSwitchedByMbAndMf) {
  MusicMachine machine;
  EXPECT_FALSE(machine.background());
  // A mode command yields no note but still changes the state. The lower-case form further down
  // must work as well.
  EXPECT_TRUE(machine.Play("MB").empty());
  EXPECT_TRUE(machine.background());
  machine.Play("O3A");
  EXPECT_TRUE(machine.background());
  machine.Play("mf");
  EXPECT_FALSE(machine.background());
}

// Any bytes at all: the machine ends, and every tone is audible and of bounded length.
TEST(MusicMachineTest, RandomBytesNeverBreakTheMachine) {
  // The slowest tempo, 32, gives a quarter of 1875 ms and a whole note of 7500 ms; four dots
  // stretch that by 1.5^4 to 37968.75 ms.
  const double longest_ms = 60000.0 / 32 * 4 * std::pow(1.5, 4);
  // A fixed seed makes a failing round repeatable.
  std::mt19937 random(20240601);
  const std::string alphabet = "ABCDEFGNOPLTM<>#+-.0123456789 abcmnlsf";
  // One machine serves all rounds, so each string starts from whatever state the previous junk
  // left.
  MusicMachine machine;
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 120, '\0');
    for (char& c : text) {
      // Even rounds use arbitrary byte values, including zero and those above 127. Odd rounds draw
      // from command letters, signs and digits, so that real commands with odd arguments come up
      // far more often.
      c = (round % 2 == 0) ? static_cast<char>(random() % 256)
                           : alphabet[random() % alphabet.size()];
    }
    for (const Note& note : machine.Play(text)) {
      ASSERT_TRUE(note.frequency_hz == 0 ||
                  (note.frequency_hz > kLowestC - 0.01 && note.frequency_hz < kHighestB + 0.01))
          << note.frequency_hz;
      ASSERT_GT(note.duration_ms, 0);
      ASSERT_LE(note.duration_ms, longest_ms + 0.01);
    }
    // The stored settings must be within range after each string, not just the notes made from
    // them, since the next string builds on them.
    ASSERT_GE(machine.tempo(), 32);
    ASSERT_LE(machine.tempo(), 255);
    ASSERT_GE(machine.octave(), 0);
    ASSERT_LE(machine.octave(), 6);
    ASSERT_GE(machine.length(), 1);
    ASSERT_LE(machine.length(), 64);
  }
  // Endless dots and digits: the dots stop counting at four, the number is clamped.
  machine.Reset();
  const double dotted_ms = 60000.0 / 32 * 4 * std::pow(1.5, 4);
  const double shortest_ms = 60000.0 / 32 * 4 / 64;
  // The octave is still the start-up 4, hence twice the C of octave 3. Five thousand nines would
  // overflow any built-in integer, so the number must be limited while it is read; it ends as
  // length 64, or 117.1875 ms at tempo 32.
  ExpectNotes(machine.Play("T32L1C" + std::string(5000, '.') + "L" + std::string(5000, '9') + "C"),
              {{kC3 * 2, dotted_ms * 7 / 8},
               {0, dotted_ms / 8},
               {kC3 * 2, shortest_ms * 7 / 8},
               {0, shortest_ms / 8}},
              "endless dots and digits");
}

// Remembers what was queued; the rest of a backend is not used by PlayMusic.
class RecordingBackend : public platform::Backend {
 public:
  struct Queued {
    std::vector<Note> notes;
    bool background;
  };
  // The pointer is borrowed: the vector belongs to the caller and must outlive any use of this
  // backend.
  explicit RecordingBackend(std::vector<Queued>* queued) : queued_(queued) {}
  void Present(const platform::Page&) override {}
  Input PollInput(platform::KeyWait) override { return {}; }
  void QueueSound(const std::vector<Note>& notes, bool background) override {
    queued_->push_back({notes, background});
  }
  platform::ClockReading ReadClock() override { return {}; }
  void HoldFrame() override {}
  void Pause(double) override {}
  void SetTitle(const std::string&) override {}
  void Shutdown() override {}

 private:
  std::vector<Queued>* queued_;
};

class PlayMusicTest : public test_support::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The backend is handed over here, so the recording lives in the fixture, where the tests can
    // still reach it. The base set-up runs first and therefore cannot replace this backend
    // afterwards.
    platform::UseBackend(std::make_unique<RecordingBackend>(&queued_));
  }
  std::vector<RecordingBackend::Queued> queued_;
  TempDir dir_;
};

TEST_F(PlayMusicTest, QueuesTheNotesAndLogsEveryString) {
  const std::filesystem::path log = dir_.path() / "sound.log";
  const ScopedEnv env("DROPLINE_SOUND_LOG", log.string());
  PlayMusic("T90O3A");
  PlayMusic("MB");
  PlayMusic("L2 P");

  // The log holds the strings as they were given, one a line, including the one that makes no
  // sound.
  EXPECT_EQ(test_support::ReadWholeFile(log), "T90O3A\nMB\nL2 P\n");
  ASSERT_EQ(queued_.size(), 2u);  // "MB" alone sounds nothing
  ExpectNotes(queued_[0].notes, {{kA3, 583.3333}, {0, 83.3333}}, "T90O3A");
  EXPECT_FALSE(queued_[0].background);
  // Tempo 90 comes from the first call and background mode from the second: a half rest is 2 *
  // 666.67 = 1333.33 ms. This shows that PlayMusic keeps its machine from call to call.
  ExpectNotes(queued_[1].notes, {{0, 1333.3333}}, "L2 P");
  EXPECT_TRUE(queued_[1].background);
}

TEST_F(PlayMusicTest, AnUnwritableSoundLogIsFatal) {
  const std::string missing = (dir_.path() / "no-such-dir" / "sound.log").string();
  // A FIFO that nobody reads: opening it to write would wait for ever.
  const std::string fifo = (dir_.path() / "unread.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The three names fail in different ways: the first has no directory to hold the file, /dev/full
  // can be opened but refuses written data for lack of space, and the FIFO has no reader. The
  // error must carry the name from the environment as its path.
  for (const auto& [log, message] : {std::pair<std::string, std::string>{missing, "Path not found"},
                                     {"/dev/full", "Disk full"},
                                     {fifo, "Device unavailable"}}) {
    const ScopedEnv env("DROPLINE_SOUND_LOG", log);
    try {
      PlayMusic("O3A");
      ADD_FAILURE() << "no FatalError for " << log;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message, message);
      EXPECT_EQ(error.path, log);
    }
  }
  // A string that cannot be logged must not be queued either.
  EXPECT_TRUE(queued_.empty());
}

TEST_F(PlayMusicTest, AnUnsetOrEmptyLogNameMeansNoLog) {
  // The variable is tried both absent and set to an empty string; both calls must still queue
  // their sound.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    const ScopedEnv env("DROPLINE_SOUND_LOG", value);
    PlayMusic("O3A");
  }
  EXPECT_EQ(queued_.size(), 2u);
}

}  // namespace
