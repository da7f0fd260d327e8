#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/posix_file.h"
#include "platform/sdl/ascii_compose.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/square_wave.h"
#include "platform/sdl/unique_surface.h"
#include "platform/sdl/window_picture.h"
#include "platform/shown_text.h"
#include "platform/window_icon.h"
#include "platform/window_title.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kDefaultWindowWidth = 1280;
constexpr int kDefaultWindowHeight = 960;
// A new window takes at most this share of the usable desktop.
constexpr double kMaxDesktopShare = 0.9;

constexpr int kFallbackRefreshHz = 60;
constexpr auto kHoldFrameTime = milliseconds(40);
// How often a foreground tune's end is looked for once it should have sounded.
constexpr auto kSoundPollTime = milliseconds(5);
// How much later a device still playing past its tones' estimated end is looked at again.
constexpr auto kSoundLateCheck = milliseconds(500);

// The BIOS keyboard buffer holds 15 keys; further keys (and clicks, which wait among them) are
// dropped.
constexpr std::size_t kKeyBufferSize = 15;

constexpr int kAudioSampleRateHz = 44100;
constexpr Uint16 kAudioBufferSamples = 512;
constexpr std::int16_t kAudioAmplitude = 3000;  // of 32767: clearly heard, not loud
// An open audio device keeps its thread waking many times a second, so it is closed when no tune
// has sounded for this long and opened again for the next one.
constexpr auto kAudioIdleClose = std::chrono::seconds(3);

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

// Gives the window the icon of WindowIcon(), if one was set. A window that cannot take it
// (SDL could not make the surface) goes without: an icon is no reason to stop the game.
void ShowWindowIcon(SDL_Window* window) {
  const Picture* icon = WindowIcon();
  if (icon == nullptr || icon->width <= 0 || icon->height <= 0 ||
      icon->pixels.size() != static_cast<std::size_t>(icon->width) * icon->height) {
    return;
  }
  constexpr int kBitsPerPixel = 32;
  std::vector<std::uint32_t> argb = IconArgbPixels(*icon);
  const UniqueSurface surface(SDL_CreateRGBSurfaceWithFormatFrom(
      argb.data(), icon->width, icon->height, kBitsPerPixel,
      icon->width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888));
  if (surface) SDL_SetWindowIcon(window, surface.get());  // SDL keeps a copy
}

[[noreturn]] void ThrowNoWindow(const std::string& reason = SDL_GetError()) {
  throw FatalError{"cannot open a window (" + reason +
                       "); to play without one, run headless with DROPLINE_KEYS=<key script>",
                   ""};
}

// SDL's video drivers that show nothing. SDL falls back to them when no display is found; unless
// someone asked for one by name, that would be a game waiting in a window nobody can see.
bool IsInvisibleDriver(const char* driver) {
  return driver != nullptr &&
         (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// SDL's video drivers that may open a window here, in SDL's order, as a list for the
// SDL_VIDEODRIVER hint: not the invisible ones, and Wayland only within a Wayland session (it
// needs its runtime directory to find one).
std::string DriversThatCanShowAWindow() {
  const bool wayland_session =
      std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || IsInvisibleDriver(driver)) continue;
    if (SDL_strcasecmp(driver, "wayland") == 0 && !wayland_session) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  }
  return drivers;
}

// SDL itself: initialised for the life of the backend.
class SdlLibrary {
 public:
  SdlLibrary() {
    // SIGTERM, SIGINT and SIGHUP are the program's own (interrupts.h): they end the run the
    // normal way, with the screenshot saved, rather than as a closed window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // X's input method reads its table of compose sequences while the video system starts.
    const AsciiComposeTable compose_table;
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested == nullptr || *requested == '\0') {
      // Left to itself SDL tries every driver it has: a Wayland driver without a session to
      // talk to prints its complaint on the terminal before it fails, and the invisible ones
      // would open a window nobody sees. Only the drivers that can show a window are asked.
      const std::string drivers = DriversThatCanShowAWindow();
      if (drivers.empty()) ThrowNoWindow("no display found");
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
      if (SDL_Init(SDL_INIT_VIDEO) != 0) ThrowNoWindow("no display found");
      return;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) ThrowNoWindow();
    if (IsInvisibleDriver(SDL_GetCurrentVideoDriver()) && !IsInvisibleDriver(requested)) {
      SDL_Quit();
      ThrowNoWindow("no display found");
    }
  }
  ~SdlLibrary() { SDL_Quit(); }
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

// Standard error pointed at /dev/null for as long as it lives, then back where it was. The audio
// libraries that SDL tries in turn print their complaints there when they find no device
// (alsa-lib eight lines at least); the game says what matters in one line of its own.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::cerr.flush();
    std::fflush(stderr);
    saved_ = UniqueFd(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    const UniqueFd null = OpenFile("/dev/null", O_WRONLY);
    if (!saved_.valid() || !null.valid() || ::dup2(null.get(), STDERR_FILENO) < 0) saved_.Close();
  }
  ~QuietStandardError() {
    if (!saved_.valid()) return;
    std::fflush(stderr);
    ::dup2(saved_.get(), STDERR_FILENO);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  UniqueFd saved_;  // where standard error went before; invalid while nothing was changed
};

// The audio device and the square wave it plays. Without a device, tunes play silently but
// take their time, so the game keeps its pace; the reason is said once a run, in one line.
class Speaker {
 public:
  Speaker() : wave_(kAudioSampleRateHz, kAudioAmplitude) {}
  ~Speaker() { Close(); }
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Opens the device at the first tune, so a game that plays none has no audio thread.
  void Queue(const std::vector<Note>& notes) {
    if (!tried_to_open_) Open();
    if (device_ != 0) wave_.Queue(notes);
    double total_ms = 0;
    for (const Note& note : notes) total_ms += std::max(0.0, note.duration_ms);
    sounding_until_ = std::max(sounding_until_, SteadyClock::now()) +
                      std::chrono::duration_cast<SteadyClock::duration>(
                          std::chrono::duration<double, std::milli>(total_ms));
  }

  bool Idle() const {
    if (device_ != 0) return wave_.Idle();
    return SteadyClock::now() >= sounding_until_;
  }
  // When the queued tones should have sounded.
  SteadyClock::time_point sounding_until() const { return sounding_until_; }

  // When CloseWhenQuiet has something to do: an open device closes a while after its last tone,
  // so the waiting game needs no wake-up for sound before then.
  std::optional<SteadyClock::time_point> NextCheck() const {
    if (device_ == 0) return std::nullopt;
    const auto close_at = sounding_until_ + kAudioIdleClose;
    // The device's clock may run behind the estimate: look again a little later.
    return std::max(close_at, SteadyClock::now() + kSoundLateCheck);
  }

  // Closes the device once it has been quiet for a while; called from the game's thread.
  void CloseWhenQuiet() {
    if (device_ == 0 || !wave_.Idle()) return;
    if (SteadyClock::now() >= sounding_until_ + kAudioIdleClose) {
      Close();
      tried_to_open_ = false;
    }
  }

  void Close() {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
    if (audio_initialised_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_initialised_ = false;
    }
    wave_.Clear();
  }

 private:
  static void Callback(void* user_data, Uint8* stream, int length_bytes) {
    auto* wave = static_cast<SquareWave*>(user_data);
    wave->Fill(std::span(reinterpret_cast<std::int16_t*>(stream),
                         static_cast<std::size_t>(length_bytes) / sizeof(std::int16_t)));
  }

  void Open() {
    tried_to_open_ = true;
    {
      const QuietStandardError quiet;
      OpenDevice();
    }
    if (device_ == 0 && !reported_) {
      reported_ = true;
      std::cerr << "dropline: no sound: " << ShownInMessage(no_device_reason_) << std::endl;
    }
  }

  // Opens the device and starts it playing (device_), or says in no_device_reason_ why none
  // opened.
  void OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      no_device_reason_ = SDL_GetError();
      return;
    }
    audio_initialised_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kAudioSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kAudioBufferSamples;
    wanted.callback = &Speaker::Callback;
    wanted.userdata = &wave_;
    // No changes allowed: SDL converts to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
      no_device_reason_ = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_initialised_ = false;
      return;
    }
    SDL_PauseAudioDevice(device_, 0);
  }

  SquareWave wave_;
  SDL_AudioDeviceID device_ = 0;
  bool tried_to_open_ = false;
  bool audio_initialised_ = false;
  bool reported_ = false;  // that no device opened
  std::string no_device_reason_;
  SteadyClock::time_point sounding_until_{};
};

// Wakes the window's wait for events when a stop signal arrives. The wait does not end for a
// signal by itself, and a signal handler may not talk to SDL, so the handler writes a byte into
// a pipe and a thread that sleeps on the pipe turns it into an SDL event.
class SignalWakeup {
 public:
  SignalWakeup() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    read_end_ = UniqueFd(fds[0]);
    write_end_ = UniqueFd(fds[1]);
    ::fcntl(write_end_.get(), F_SETFL, O_NONBLOCK);
    event_type_ = SDL_RegisterEvents(1);
    if (event_type_ == static_cast<Uint32>(-1)) return;
    thread_ = std::thread([this] { Watch(); });
    SetInterruptWakeDescriptor(write_end_.get());
  }
  ~SignalWakeup() {
    SetInterruptWakeDescriptor(-1);
    if (thread_.joinable()) {
      stopping_ = true;
      const char byte = 0;
      [[maybe_unused]] const ssize_t written = ::write(write_end_.get(), &byte, 1);
      thread_.join();
    }
  }
  SignalWakeup(const SignalWakeup&) = delete;
  SignalWakeup& operator=(const SignalWakeup&) = delete;

 private:
  void Watch() {
    for (;;) {
      char byte = 0;
      const ssize_t got = ::read(read_end_.get(), &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || stopping_) return;
      SDL_Event event{};
      event.type = event_type_;
      SDL_PushEvent(&event);
    }
  }

  UniqueFd read_end_;
  UniqueFd write_end_;
  Uint32 event_type_ = static_cast<Uint32>(-1);
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

class SdlBackend final : public Backend {
 public:
  SdlBackend() : library_(std::make_unique<SdlLibrary>()) {
    // The window's own surface is drawn into directly, never through a renderer's texture.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const std::string title(kProgramTitle);
    SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
    const auto [width, height] = InitialWindowSize();
    // Hidden until the program shows its first complete picture: nobody sees a black window or
    // a half-drawn one.
    window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
    if (!window_) ThrowNoWindow();
    SDL_SetWindowMinimumSize(window_.get(), kScreenWidth, kScreenHeight);
    ShowWindowIcon(window_.get());
    picture_ = std::make_unique<WindowPicture>(window_.get());
    frame_time_ = FrameTime();
    SDL_StartTextInput();
  }

  ~SdlBackend() override { Shutdown(); }

  void Present(const Page& page) override {
    picture_->Take(page);
    ShowIfDue();
  }

  Input PollInput(KeyWait wait) override {
    HandleWaitingEvents();
    if (keys_.empty() && wait == KeyWait::kUntilKey) {
      WaitUntil(std::nullopt, [this] { return !keys_.empty(); });
    }
    if (keys_.empty()) return {};
    Input input = std::move(keys_.front());
    keys_.pop_front();
    return input;
  }

  void QueueSound(const std::vector<Note>& notes, bool background) override {
    if (!speaker_) return;
    speaker_->Queue(notes);
    if (background) return;
    WaitUntil(speaker_->sounding_until(), nullptr);
    while (!speaker_->Idle() && PendingInterrupt() == 0) {
      WaitUntil(SteadyClock::now() + kSoundPollTime, nullptr);
    }
  }

  ClockReading ReadClock() override {
    HandleWaitingEvents();
    return LocalClockNow();
  }

  void HoldFrame() override { ShowAndSleep(kHoldFrameTime); }

  void Pause(double seconds) override {
    ShowAndSleep(std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds))));
  }

  void SetTitle(const std::string& title) override {
    if (window_) SDL_SetWindowTitle(window_.get(), title.c_str());
  }

  void Shutdown() override {
    speaker_.reset();
    wakeup_.reset();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
    picture_.reset();
    window_.reset();
    library_.reset();
  }

 private:
  static std::pair<int, int> InitialWindowSize() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
      return {kDefaultWindowWidth, kDefaultWindowHeight};
    }
    const double scale = std::min({1.0, kMaxDesktopShare * usable.w / kDefaultWindowWidth,
                                   kMaxDesktopShare * usable.h / kDefaultWindowHeight});
    return {static_cast<int>(kDefaultWindowWidth * scale),
            static_cast<int>(kDefaultWindowHeight * scale)};
  }

  SteadyClock::duration FrameTime() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    int refresh_hz = kFallbackRefreshHz;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      refresh_hz = mode.refresh_rate;
    }
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::seconds(1)) / refresh_hz;
  }

  // Shows what is pending now, then lets `time` pass.
  void ShowAndSleep(SteadyClock::duration time) {
    if (!window_) return;
    if (picture_->pending()) {
      WaitUntil(next_show_, nullptr);
      Show();
    }
    WaitUntil(SteadyClock::now() + time, nullptr);
  }

  // Puts the latest picture in the window: at most once per display frame.
  void ShowIfDue() {
    if (picture_ && picture_->pending() && SteadyClock::now() >= next_show_) Show();
  }

  void Show() {
    if (!window_ || !picture_) return;
    if (!window_shown_) {
      // The picture is scaled while the window is still hidden, then the window appears with
      // it. Its first exposure comes with the mapping: taken now, it costs no second drawing.
      picture_->Show();
      SDL_ShowWindow(window_.get());
      window_shown_ = true;
      HandleWaitingEvents();
      picture_->Resend();
    } else {
      picture_->Show();
    }
    next_show_ = SteadyClock::now() + frame_time_;
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    picture_->Invalidate();
  }

  void AddInput(Input input) {
    if (keys_.size() < kKeyBufferSize) keys_.push_back(std::move(input));
  }
  void AddKey(std::string key) { AddInput(Input{std::move(key), std::nullopt}); }

  // A press on the picture, at the page pixel shown under it; the bars around the picture take
  // none. The picture fills the window as it is now, in the window's coordinates, which are the
  // mouse's: a size just changed and not yet drawn counts already.
  void AddClick(const SDL_MouseButtonEvent& press) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_.get(), &width, &height);
    if (width <= 0 || height <= 0) return;
    if (std::optional<Click> click = PictureScale(width, height).PageClick(press.x, press.y)) {
      AddInput(Input{"", click});
    }
  }

  void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        throw ProgramExit{0};  // the window was closed: end at once, writing nothing
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        const bool alt_enter = key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT) != 0;
        if (alt_enter || key.scancode == SDL_SCANCODE_F11) {
          if (event.key.repeat == 0) ToggleFullScreen();
          return;
        }
        if (std::optional<std::string> text = KeyStringForKeyDown(key)) AddKey(std::move(*text));
        return;
      }
      case SDL_TEXTINPUT:
        for (const char c : Cp437FromUtf8(event.text.text)) AddKey(std::string(1, c));
        return;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && window_shown_) AddClick(event.button);
        return;
      case SDL_WINDOWEVENT:
        // Only a window that shows the game's picture has one to put back.
        if (window_shown_ && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                              event.window.event == SDL_WINDOWEVENT_RESTORED)) {
          picture_->Invalidate();
        }
        return;
      default:
        return;
    }
  }

  void HandleWaitingEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  }

  // Handles events until `deadline` (none: for as long as it takes), or until `done` says so
  // after an event; shows a pending picture when its frame comes and closes the audio device
  // when its time comes. Sleeps in between, waking only for those and for events.
  void WaitUntil(std::optional<SteadyClock::time_point> deadline,
                 const std::function<bool()>& done) {
    for (;;) {
      HandleWaitingEvents();
      ShowIfDue();
      if (speaker_) speaker_->CloseWhenQuiet();
      if (done && done()) return;
      if (PendingInterrupt() != 0) return;  // the caller ends the run
      const auto now = SteadyClock::now();
      if (deadline && now >= *deadline) return;
      std::optional<SteadyClock::time_point> wake = deadline;
      auto earliest = [&wake](SteadyClock::time_point t) { wake = wake ? std::min(*wake, t) : t; };
      if (picture_ && picture_->pending()) earliest(next_show_);
      if (speaker_) {
        if (const auto check = speaker_->NextCheck()) earliest(*check);
      }
      SDL_Event event;
      int got = 0;
      if (wake) {
        const auto wait_ms = std::chrono::ceil<milliseconds>(*wake - now).count();
        got = SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<long long>(
                                               wait_ms, 1, std::numeric_limits<int>::max())));
      } else {
        got = SDL_WaitEvent(&event);
      }
      if (got != 0) HandleEvent(event);
    }
  }

  std::unique_ptr<SdlLibrary> library_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<WindowPicture> picture_;
  std::unique_ptr<Speaker> speaker_ = std::make_unique<Speaker>();
  std::unique_ptr<SignalWakeup> wakeup_ = std::make_unique<SignalWakeup>();
  bool window_shown_ = false;
  SteadyClock::time_point next_show_{};
  SteadyClock::duration frame_time_{};
  std::deque<Input> keys_;  // the keyboard buffer, with the clicks among the keys
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace platform
