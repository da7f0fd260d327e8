#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/sdl/cp437.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/square_wave.h"
#include "platform/window_icon.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kWindowTitle = "Dropline";
constexpr int kDefaultWindowWidth = 1280;
constexpr int kDefaultWindowHeight = 960;
// The picture fills a 4:3 area, as the 640 x 350 EGA screen did on a 4:3 monitor.
constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;
// A new window takes at most this share of the usable desktop.
constexpr double kMaxDesktopShare = 0.9;

constexpr int kFallbackRefreshHz = 60;
// A poll that finds no key waits up to one display frame for one. Once nothing has happened for
// a while (no event, no new picture), it waits longer: then only a key can change anything, and
// a key ends the wait at once, so the game behaves the same and the idle process wakes 10 times
// a second instead of 60.
constexpr auto kIdleAfter = std::chrono::seconds(1);
constexpr auto kIdlePollWait = milliseconds(100);
constexpr auto kHoldFrameTime = milliseconds(40);
// Clock readings closer together than this are a busy wait (the game watching the clock).
constexpr auto kBusyClockGap = milliseconds(2);
// How often a foreground tune's end is looked for.
constexpr auto kSoundPollTime = milliseconds(5);

// The BIOS keyboard buffer holds 15 keys; further keys are dropped.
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
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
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
  const std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(SDL_CreateRGBSurfaceWithFormatFrom(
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

// The audio device and the square wave it plays. Without a device, tunes play silently but
// take their time, so the game keeps its pace.
class Speaker {
 public:
  Speaker() : wave_(kAudioSampleRateHz, kAudioAmplitude) {}
  ~Speaker() { Close(); }
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Opens the device at the first tune, so a game that plays none has no audio thread.
  void Queue(const std::vector<Note>& notes) {
    if (!tried_to_open_) Open();
    if (device_ != 0) {
      wave_.Queue(notes);
      busy_until_checked_ = true;
      return;
    }
    double total_ms = 0;
    for (const Note& note : notes) total_ms += std::max(0.0, note.duration_ms);
    const auto now = SteadyClock::now();
    silent_until_ =
        std::max(silent_until_, now) + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double, std::milli>(total_ms));
  }

  bool Idle() const {
    if (device_ != 0) return wave_.Idle();
    return SteadyClock::now() >= silent_until_;
  }

  // Closes the device once it has been quiet for a while; called from the game's thread.
  void CloseWhenQuiet() {
    if (device_ == 0) return;
    const auto now = SteadyClock::now();
    if (busy_until_checked_ || !wave_.Idle()) {
      busy_until_checked_ = false;
      quiet_since_ = now;
    } else if (now - quiet_since_ >= kAudioIdleClose) {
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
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
  bool busy_until_checked_ = false;  // tones queued since CloseWhenQuiet last looked
  SteadyClock::time_point quiet_since_{};
  SteadyClock::time_point silent_until_{};
};

class SdlBackend final : public Backend {
 public:
  SdlBackend() : library_(std::make_unique<SdlLibrary>()) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: sharp pixels
    // A 640 x 350 picture that changes only on a move needs no GPU: SDL's software renderer,
    // drawing straight into the window, starts in a fraction of the time and memory that
    // loading an OpenGL driver takes. SDL_RENDER_DRIVER in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_SetHint(SDL_HINT_APP_NAME, kWindowTitle);
    const auto [width, height] = InitialWindowSize();
    window_.reset(SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_RESIZABLE));
    if (!window_) ThrowNoWindow();
    ShowWindowIcon(window_.get());
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) ThrowNoWindow();
    if (SDL_RenderSetLogicalSize(renderer_.get(), kLogicalWidth, kLogicalHeight) != 0) {
      ThrowNoWindow();
    }
    CreateTexture();
    frame_time_ = FrameTime();
    pixels_.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
    for (std::size_t i = 0; i < kEgaPalette.size(); ++i) {
      const Rgb c = kEgaPalette[i];
      palette_[i] = (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }
    SDL_StartTextInput();
    show_pending_ = true;  // a black window until the game presents its first picture
  }

  ~SdlBackend() override { Shutdown(); }

  void Present(const Page& page) override {
    for (std::size_t i = 0; i < page.size(); ++i) pixels_[i] = palette_[page[i] & 0x0F];
    show_pending_ = true;
    last_activity_ = SteadyClock::now();
    ShowIfDue();
  }

  std::string PollKey() override {
    HandleWaitingEvents();
    ShowIfDue();
    if (speaker_) speaker_->CloseWhenQuiet();
    if (keys_.empty()) {
      const auto now = SteadyClock::now();
      const auto wait = now - last_activity_ >= kIdleAfter
                            ? std::chrono::duration_cast<SteadyClock::duration>(kIdlePollWait)
                            : frame_time_;
      WaitUntil(now + wait, [this] { return !keys_.empty(); });
    }
    if (keys_.empty()) return "";
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  void QueueSound(const std::vector<Note>& notes, bool background) override {
    if (!speaker_) return;
    speaker_->Queue(notes);
    if (background) return;
    while (!speaker_->Idle() && PendingInterrupt() == 0) {
      WaitUntil(SteadyClock::now() + kSoundPollTime, nullptr);
    }
  }

  ClockReading ReadClock() override {
    const auto now = SteadyClock::now();
    ClockReading reading = LocalClockNow();
    if (now - last_clock_reading_ < kBusyClockGap) {
      // The game's clock only moves on timer ticks, so a busy reader sees nothing new before
      // the next one: sleep until then (handling events), instead of spinning.
      const double seconds = reading.seconds_since_midnight;
      const double next_tick = (std::floor(seconds * kPitTicksPerSecond) + 1) / kPitTicksPerSecond;
      const auto until_tick = std::chrono::duration<double>(next_tick - seconds);
      WaitUntil(now + std::chrono::duration_cast<SteadyClock::duration>(until_tick), nullptr);
      reading = LocalClockNow();
    } else {
      HandleWaitingEvents();
      ShowIfDue();
    }
    if (speaker_) speaker_->CloseWhenQuiet();
    last_clock_reading_ = SteadyClock::now();
    return reading;
  }

  void HoldFrame() override {
    if (!window_) return;
    if (show_pending_) {
      WaitUntil(next_show_, nullptr);
      Show();
    }
    WaitUntil(SteadyClock::now() + kHoldFrameTime, nullptr);
  }

  void Shutdown() override {
    speaker_.reset();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
    texture_.reset();
    renderer_.reset();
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

  void CreateTexture() {
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_XRGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight));
    if (!texture_) ThrowNoWindow();
  }

  // Puts the latest picture in the window: at most once per display frame.
  void ShowIfDue() {
    if (show_pending_ && SteadyClock::now() >= next_show_) Show();
  }

  void Show() {
    if (!renderer_) return;
    SDL_UpdateTexture(texture_.get(), nullptr, pixels_.data(),
                      kScreenWidth * static_cast<int>(sizeof(Uint32)));
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_.get());
    const SDL_Rect picture{0, 0, kLogicalWidth, kLogicalHeight};
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &picture);
    SDL_RenderPresent(renderer_.get());
    show_pending_ = false;
    next_show_ = SteadyClock::now() + frame_time_;
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    show_pending_ = true;
  }

  void AddKey(std::string key) {
    if (keys_.size() < kKeyBufferSize) keys_.push_back(std::move(key));
  }

  void HandleEvent(const SDL_Event& event) {
    last_activity_ = SteadyClock::now();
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
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED) {
          show_pending_ = true;
        }
        return;
      case SDL_RENDER_DEVICE_RESET:
        CreateTexture();
        show_pending_ = true;
        return;
      case SDL_RENDER_TARGETS_RESET:
        show_pending_ = true;
        return;
      default:
        return;
    }
  }

  void HandleWaitingEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  }

  // Handles events until `deadline`, or until `done` says so after an event; shows a pending
  // picture when its frame comes. Sleeps in between.
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& done) {
    for (;;) {
      HandleWaitingEvents();
      ShowIfDue();
      if (done && done()) return;
      if (PendingInterrupt() != 0) return;  // the caller ends the run
      const auto now = SteadyClock::now();
      if (now >= deadline) return;
      auto wake = deadline;
      if (show_pending_) wake = std::min(wake, next_show_);
      const auto wait_ms = std::chrono::ceil<milliseconds>(wake - now).count();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<long long>(wait_ms, 1))) != 0) {
        HandleEvent(event);
      }
    }
  }

  std::unique_ptr<SdlLibrary> library_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
  std::unique_ptr<Speaker> speaker_ = std::make_unique<Speaker>();
  std::array<Uint32, 16> palette_{};
  std::vector<Uint32> pixels_;  // page 0 as XRGB, waiting to be shown
  bool show_pending_ = false;
  SteadyClock::time_point next_show_{};
  SteadyClock::duration frame_time_{};
  SteadyClock::time_point last_clock_reading_{};
  SteadyClock::time_point last_activity_ = SteadyClock::now();  // last event or new picture
  std::deque<std::string> keys_;                                // the keyboard buffer
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace platform
