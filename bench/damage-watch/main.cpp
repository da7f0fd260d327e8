// Starts a program on the X display and watches, through the X DAMAGE extension, what it draws,
// to tell when its first screen was complete: the time of the last drawing before a quiet spell
// (no drawing at all for QUIET_MS). Any X program can be watched, not only the game.
//
//   dropline-bench-damage-watch [--quiet-ms N] [--timeout-ms N] [--events FILE]
//                               [--snapshots DIR] [--keep] PROGRAM [ARG...]
//
// Times are milliseconds from the moment just before the exec of PROGRAM (CLOCK_MONOTONIC, read
// in the child after the fork). When the screen has been quiet for --quiet-ms (default 1000),
// one line goes to stdout:
//
//   settled mapped_ms=M first_damage_ms=F last_damage_ms=L redraws=R rectangles=N pid=P window=W
//
// M: the first top-level window mapped; F, L: the first and the last damage in the area of the
// program's mapped top-level windows; R: the bursts of drawing (a rectangle less than
// kBurstGapMs after the one before belongs to its redraw); P: the process that owns the window
// (_NET_WM_PID, when it is PROGRAM or one of its children), else PROGRAM's; W: the window, for
// xdotool. If the screen does not settle within --timeout-ms (default 20000), the line starts
// with "unsettled", and if the program ends first, with "ended".
//
// --events FILE: every window mapped and every damage rectangle, a line each, as they come
// ("map T WINDOW X Y W H", "damage T X Y W H counted|outside"); T in ms as above.
// --snapshots DIR: after each counted damage, the screen under the main window as DIR/T.ppm,
// to see what each redraw showed (each takes tens of ms, which delays what comes next: not for
// timing).
// --keep: after the line, leave the program running (and go on writing events) until this
// watcher gets SIGTERM or SIGINT. Without it, the program is ended at once. Either way the
// program's process group gets SIGTERM (SIGKILL after 3 s), and the watcher waits for its
// windows to go, so that their unmapping does not fall into the next measurement.
//
// Damage is watched on the root window: the X server reports there what is drawn in every
// window, so drawing that starts before the program's window could be found is not missed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

// Rectangles closer than this in time belong to one redraw (one present of a frame comes as one
// or a few rectangles within a millisecond; the next frame of a 60 Hz program is ~16 ms later).
constexpr double kBurstGapMs = 4;
constexpr int kEndGraceMs = 3000;     // from SIGTERM to SIGKILL of the program
constexpr int kWindowsGoneMs = 2000;  // how long to wait for the program's windows to go

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Options {
  double quiet_ms = 1000;
  double timeout_ms = 20000;
  const char* events_path = nullptr;
  const char* snapshot_dir = nullptr;
  bool keep = false;
  char** command = nullptr;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: dropline-bench-damage-watch [--quiet-ms N] [--timeout-ms N] "
               "[--events FILE] [--snapshots DIR] [--keep] PROGRAM [ARG...]\n");
  std::exit(2);
}

Options ParseOptions(int argc, char* argv[]) {
  Options options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "--keep") {
      options.keep = true;
      continue;
    }
    if (i + 1 >= argc) Usage();
    const char* value = argv[++i];
    if (option == "--quiet-ms") {
      options.quiet_ms = std::atof(value);
    } else if (option == "--timeout-ms") {
      options.timeout_ms = std::atof(value);
    } else if (option == "--snapshots") {
      options.snapshot_dir = value;
    } else if (option == "--events") {
      options.events_path = value;
    } else {
      Usage();
    }
  }
  if (i >= argc) Usage();
  options.command = argv + i;
  return options;
}

struct TopLevel {
  int x = 0, y = 0, width = 0, height = 0;  // outer rectangle, border included
  bool mapped = false;
  bool override_redirect = false;
};

class Watcher {
 public:
  explicit Watcher(const Options& options) : options_(options) {}

  int Run() {
    if (!OpenDisplay() || !StartProgram()) return 1;
    const char* outcome = WatchUntilSettled();
    PrintResult(outcome);
    if (options_.keep && std::strcmp(outcome, "ended") != 0) WatchUntilSignal();
    EndProgram();
    return 0;
  }

 private:
  bool OpenDisplay() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
      std::fprintf(stderr, "dropline-bench-damage-watch: cannot open the X display\n");
      return false;
    }
    int error_base = 0;
    if (!XDamageQueryExtension(display_, &damage_event_base_, &error_base)) {
      std::fprintf(stderr, "dropline-bench-damage-watch: the X server has no DAMAGE extension\n");
      return false;
    }
    int major = 0, minor = 0;
    XDamageQueryVersion(display_, &major, &minor);
    fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
    root_ = DefaultRootWindow(display_);
    net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
    // New top-level windows and their maps; every rectangle drawn anywhere on the screen.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
    XSync(display_, False);
    if (options_.events_path != nullptr) {
      events_ = std::fopen(options_.events_path, "we");
      if (events_ == nullptr) {
        std::perror(options_.events_path);
        return false;
      }
    }
    return true;
  }

  bool StartProgram() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGCHLD);
    sigset_t old_mask;
    sigprocmask(SIG_BLOCK, &signals, &old_mask);
    signal_fd_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    // The child writes its exec time here, so that the fork itself is not counted.
    auto* exec_ms = static_cast<volatile double*>(
        mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (exec_ms == MAP_FAILED) return false;
    *exec_ms = 0;
    const double fork_ms = MonotonicMs();
    child_ = fork();
    if (child_ < 0) {
      std::perror("fork");
      return false;
    }
    if (child_ == 0) {
      setpgid(0, 0);  // its own group, so that its helpers end with it
      sigprocmask(SIG_SETMASK, &old_mask, nullptr);
      *exec_ms = MonotonicMs();
      execvp(options_.command[0], options_.command);
      std::fprintf(stderr, "dropline-bench-damage-watch: cannot run %s: %s\n", options_.command[0],
                   std::strerror(errno));
      _exit(127);
    }
    setpgid(child_, child_);
    // The child has written the time by the time anything it draws can arrive; until then the
    // fork time stands in.
    exec_ms_ = exec_ms;
    start_ms_ = fork_ms;
    return true;
  }

  double Start() {
    if (*exec_ms_ != 0) start_ms_ = *exec_ms_;
    return start_ms_;
  }
  double Now() { return MonotonicMs() - Start(); }

  // Handles the X events that have come.
  void HandleXEvents() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      const double t = Now();
      if (event.type == damage_event_base_ + XDamageNotify) {
        HandleDamage(reinterpret_cast<const XDamageNotifyEvent&>(event), t);
        continue;
      }
      switch (event.type) {
        case CreateNotify: {
          const XCreateWindowEvent& e = event.xcreatewindow;
          if (e.parent != root_) break;
          TopLevel& window = windows_[e.window];
          window.x = e.x;
          window.y = e.y;
          window.width = e.width + 2 * e.border_width;
          window.height = e.height + 2 * e.border_width;
          window.override_redirect = e.override_redirect != 0;
          break;
        }
        case ConfigureNotify: {
          const XConfigureEvent& e = event.xconfigure;
          if (e.event != root_) break;
          auto found = windows_.find(e.window);
          if (found == windows_.end()) break;
          found->second.x = e.x;
          found->second.y = e.y;
          found->second.width = e.width + 2 * e.border_width;
          found->second.height = e.height + 2 * e.border_width;
          break;
        }
        case MapNotify: {
          const XMapEvent& e = event.xmap;
          if (e.event != root_) break;
          auto found = windows_.find(e.window);
          if (found == windows_.end()) break;  // there before the program
          TopLevel& window = found->second;
          window.mapped = true;
          if (!mapped_ms_) mapped_ms_ = t;
          if (main_window_ == 0 && !window.override_redirect) main_window_ = e.window;
          if (events_ != nullptr) {
            std::fprintf(events_, "map %.3f 0x%lx %d %d %d %d\n", t, e.window, window.x, window.y,
                         window.width, window.height);
            std::fflush(events_);
          }
          break;
        }
        case UnmapNotify: {
          const XUnmapEvent& e = event.xunmap;
          if (e.event != root_) break;
          auto found = windows_.find(e.window);
          if (found != windows_.end()) found->second.mapped = false;
          break;
        }
        case DestroyNotify: {
          const XDestroyWindowEvent& e = event.xdestroywindow;
          if (e.event == root_) windows_.erase(e.window);
          break;
        }
        default:
          break;
      }
    }
  }

  bool InProgramArea(const XRectangle& area) const {
    for (const auto& [id, window] : windows_) {
      if (!window.mapped) continue;
      if (area.x < window.x + window.width && window.x < area.x + area.width &&
          area.y < window.y + window.height && window.y < area.y + area.height) {
        return true;
      }
    }
    return false;
  }

  void HandleDamage(const XDamageNotifyEvent& event, double t) {
    // Keep the damage object's region empty; the rectangles themselves come as events.
    if (!event.more) XDamageSubtract(display_, damage_, None, None);
    const bool counted = InProgramArea(event.area);
    if (events_ != nullptr) {
      std::fprintf(events_, "damage %.3f %d %d %d %d %s\n", t, event.area.x, event.area.y,
                   event.area.width, event.area.height, counted ? "counted" : "outside");
      std::fflush(events_);
    }
    if (!counted) return;
    if (options_.snapshot_dir != nullptr && !event.more) SaveSnapshot(t);
    ++rectangles_;
    if (!last_damage_ms_ || t - *last_damage_ms_ >= kBurstGapMs) ++redraws_;
    if (!first_damage_ms_) first_damage_ms_ = t;
    last_damage_ms_ = t;
  }

  void SaveSnapshot(double t) {
    const auto found = windows_.find(main_window_);
    if (found == windows_.end()) return;
    const TopLevel& window = found->second;
    XImage* image = XGetImage(display_, root_, window.x, window.y, window.width, window.height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%09.3f.ppm", options_.snapshot_dir, t);
    if (std::FILE* file = std::fopen(path, "we")) {
      std::fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                        static_cast<unsigned char>(pixel >> 8),
                                        static_cast<unsigned char>(pixel)};
          std::fwrite(rgb, 1, 3, file);
        }
      }
      std::fclose(file);
    }
    XDestroyImage(image);
  }

  // Reads the signals that came: true if SIGTERM or SIGINT was among them. Reaps the child.
  bool HandleSignals() {
    bool stop = false;
    signalfd_siginfo info{};
    while (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) stop = true;
    }
    if (child_running_) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) child_running_ = false;
    }
    return stop;
  }

  // Waits for X events or signals until `deadline_ms` (program time) at the latest.
  // Returns false when a stop signal came.
  bool WaitFor(double deadline_ms) {
    HandleXEvents();
    const double wait_ms = deadline_ms - Now();
    if (wait_ms <= 0) return true;
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {signal_fd_, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(wait_ms) + 1);
    bool stop = false;
    if ((fds[1].revents & POLLIN) != 0) stop = HandleSignals();
    HandleXEvents();
    return !stop;
  }

  const char* WatchUntilSettled() {
    for (;;) {
      const bool quiet_in_time =
          last_damage_ms_ && *last_damage_ms_ + options_.quiet_ms <= options_.timeout_ms;
      const double deadline =
          quiet_in_time ? *last_damage_ms_ + options_.quiet_ms : options_.timeout_ms;
      if (Now() >= deadline) return quiet_in_time ? "settled" : "unsettled";
      if (!WaitFor(deadline)) return "stopped";
      if (!child_running_ && ProgramWindowsGone()) return "ended";
    }
  }

  void WatchUntilSignal() {
    while (WaitFor(Now() + 1000)) {
      if (!child_running_ && ProgramWindowsGone()) return;
    }
  }

  bool ProgramWindowsGone() const {
    for (const auto& [id, window] : windows_) {
      if (window.mapped) return false;
    }
    return true;
  }

  // The process that owns the main window, if it is the program or one of its children.
  pid_t WindowOwner() {
    if (main_window_ == 0) return child_;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t owner = child_;
    if (XGetWindowProperty(display_, main_window_, net_wm_pid_, 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
      if (type == XA_CARDINAL && format == 32 && count == 1) {
        const auto pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (pid > 0 && getpgid(pid) == child_) owner = pid;
      }
      XFree(data);
    }
    return owner;
  }

  void PrintResult(const char* outcome) {
    auto ms = [](const std::optional<double>& value) {
      char text[32];
      if (value) {
        std::snprintf(text, sizeof text, "%.1f", *value);
      } else {
        std::snprintf(text, sizeof text, "-");
      }
      return std::string(text);
    };
    std::printf(
        "%s mapped_ms=%s first_damage_ms=%s last_damage_ms=%s redraws=%d rectangles=%d "
        "pid=%d window=0x%lx\n",
        outcome, ms(mapped_ms_).c_str(), ms(first_damage_ms_).c_str(), ms(last_damage_ms_).c_str(),
        redraws_, rectangles_, static_cast<int>(WindowOwner()), main_window_);
    std::fflush(stdout);
  }

  void EndProgram() {
    if (child_running_) kill(-child_, SIGTERM);
    const double killed_at = Now();
    bool hard = false;
    while (child_running_) {
      if (!hard && Now() - killed_at > kEndGraceMs) {
        kill(-child_, SIGKILL);
        hard = true;
      }
      WaitFor(Now() + 50);
      HandleSignals();
    }
    kill(-child_, SIGTERM);  // helpers it left behind in its group, if any
    const double ended_at = Now();
    while (!ProgramWindowsGone() && Now() - ended_at < kWindowsGoneMs) WaitFor(Now() + 50);
    XSync(display_, False);
    HandleXEvents();
    if (events_ != nullptr) std::fclose(events_);
    XDamageDestroy(display_, damage_);
    XCloseDisplay(display_);
  }

  Options options_;
  Display* display_ = nullptr;
  Window root_ = 0;
  Atom net_wm_pid_ = None;
  Damage damage_ = 0;
  int damage_event_base_ = 0;
  std::FILE* events_ = nullptr;
  int signal_fd_ = -1;
  pid_t child_ = 0;
  bool child_running_ = true;
  volatile double* exec_ms_ = nullptr;
  double start_ms_ = 0;
  std::map<Window, TopLevel> windows_;  // top-level windows created since the program started
  Window main_window_ = 0;
  std::optional<double> mapped_ms_;
  std::optional<double> first_damage_ms_;
  std::optional<double> last_damage_ms_;
  int redraws_ = 0;
  int rectangles_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  return Watcher(ParseOptions(argc, argv)).Run();
}
