#pragma once

// A desktop of its own for a test: an X server (Xvfb), a private session bus (dbus-daemon), a
// notification service on it (dunst) and a monitor (dbus-monitor) that writes down every call
// and signal of the notification interface, all in a temporary directory and ended with it.
//
//   test_support::DesktopSession desktop;
//   ASSERT_EQ(desktop.Start(), "");
//   // a program run with desktop.Environment() shows its notifications on that bus;
//   // desktop.Monitored() is what dbus-monitor wrote so far
//
// Background, a program left running while the test goes on, is here too.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_game.h"
#include "support/temp_drive.h"

namespace test_support {

// Waits up to `seconds` for `ready`, looking ten times a second.
inline bool WaitUntil(const std::function<bool()>& ready, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// A program running in the background with exactly the environment given, its standard output
// and error in files; ended by SIGTERM (then SIGKILL) when the object goes, unless Stop was
// called.
class Background {
 public:
  Background() = default;
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() {
    if (pid_ > 0) Stop(5);
  }

  // Starts it; `keep_fd` stays open in the program (for Xvfb's -displayfd).
  bool Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::filesystem::path& out, const std::filesystem::path& errors,
             int keep_fd = -1) {
    out_ = out;
    errors_ = errors;
    ExecStrings envp = ExecStrings::Environment(env);
    ExecStrings argv(args);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (std::freopen("/dev/null", "r", stdin) == nullptr) ::_exit(126);
      if (std::freopen(out.c_str(), "w", stdout) == nullptr) ::_exit(126);
      if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
      if (keep_fd >= 0) ::fcntl(keep_fd, F_SETFD, 0);
      ::execve(argv.data()[0], argv.data(), envp.data());
      ::_exit(127);
    }
    return pid_ > 0;
  }

  pid_t pid() const { return pid_; }
  std::string Out() const { return ReadWholeFile(out_); }
  std::string Errors() const { return ReadWholeFile(errors_); }

  // SIGTERM, then the wait for its end (SIGKILL after `patience` seconds); its exit status as
  // WaitForExit gives it.
  int Stop(int patience) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    bool timed_out = false;
    const int status = WaitForExit(pid_, patience, timed_out);
    pid_ = -1;
    return timed_out ? -2 : status;
  }

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_;
  std::filesystem::path errors_;
};

class DesktopSession {
 public:
  // The programs it runs, each with the Debian package that brings it.
  static std::vector<std::pair<std::string, std::string>> Programs() {
    return {{"/usr/bin/Xvfb", "xvfb"},
            {"/usr/bin/dbus-daemon", "dbus-daemon"},
            {"/usr/bin/dbus-monitor", "dbus-bin"},
            {"/usr/bin/dbus-send", "dbus-bin"},
            {"/usr/bin/dunst", "dunst"},
            {"/usr/bin/dunstctl", "dunst"}};
  }

  const std::filesystem::path& dir() const { return dir_.path(); }

  // Starts the four; "" when all run, else what failed.
  std::string Start() {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return "pipe failed";
    // Xvfb picks a free display and writes its number to the pipe.
    x_.Start({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
              "640x480x24", "-nolisten", "tcp"},
             {}, dir() / "xvfb.out", dir() / "xvfb.err", pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string number;
    char c = 0;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    if (number.empty()) return "Xvfb did not start: " + x_.Errors();
    display_ = ":" + number;

    const std::filesystem::path socket = dir() / "bus";
    bus_address_ = "unix:path=" + socket.string();
    bus_.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                "--address=" + bus_address_},
               {{"PATH", "/usr/bin:/bin"}}, dir() / "bus.out", dir() / "bus.err");
    if (!WaitUntil([&] { return std::filesystem::exists(socket); }, 20)) {
      return "dbus-daemon did not start: " + bus_.Errors();
    }
    monitor_.Start({"/usr/bin/dbus-monitor", "--address", bus_address_,
                    "interface='org.freedesktop.Notifications'"},
                   {{"PATH", "/usr/bin:/bin"}}, dir() / "monitor.out", dir() / "monitor.err");
    // It says that it has become a monitor by the name it loses.
    if (!WaitUntil([&] { return monitor_.Out().find("NameLost") != std::string::npos; }, 20)) {
      return "dbus-monitor did not start: " + monitor_.Errors();
    }
    std::filesystem::create_directories(dir() / "home");
    dunst_.Start({"/usr/bin/dunst"}, Environment(), dir() / "dunst.out", dir() / "dunst.err");
    const auto owned = [&] {
      return RunCommand(
                 {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                  "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                  "string:org.freedesktop.Notifications"},
                 Environment(), dir())
                 .stdout_text.find("boolean true") != std::string::npos;
    };
    if (!WaitUntil(owned, 20)) return "dunst did not take the bus name: " + dunst_.Errors();
    return "";
  }

  // What a program of the desktop runs with.
  std::map<std::string, std::string> Environment() const {
    return {{"PATH", "/usr/bin:/bin"},
            {"HOME", (dir() / "home").string()},
            {"DISPLAY", display_},
            {"DBUS_SESSION_BUS_ADDRESS", bus_address_}};
  }

  // What dbus-monitor wrote so far.
  std::string Monitored() const { return monitor_.Out(); }
  // dunstctl with these arguments, on this desktop's bus.
  CommandRun Dunstctl(const std::vector<std::string>& args) const {
    std::vector<std::string> command = {"/usr/bin/dunstctl"};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command, Environment(), dir());
  }

 private:
  TempDir dir_;
  std::string display_;
  std::string bus_address_;
  // Ended in the reverse order: the service and the monitor before the bus, the bus before X.
  Background x_;
  Background bus_;
  Background monitor_;
  Background dunst_;
};

}  // namespace test_support
