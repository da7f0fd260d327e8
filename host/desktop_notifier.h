#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications), spoken to with GLib's D-Bus client. The service's answers
// and signals are taken in the calling thread's GLib main context, so the program that shows
// notifications runs a GLib main loop.
namespace drex_host {

class DesktopNotifier {
 public:
  // The session bus; nothing, and why in `problem`, when there is none to connect to.
  static std::unique_ptr<DesktopNotifier> Connect(std::string& problem);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows a notification whose default action is "Open"; it stays until it is closed (a turn
  // waits until it is played). The service's number for it, or nothing and why in `problem`
  // when no service answers. The body is escaped for a service that reads markup in it.
  std::optional<std::uint32_t> Show(const std::string& summary, const std::string& body,
                                    std::string& problem);
  // Takes the notification away; nothing is said when it is gone already.
  void Close(std::uint32_t id);
  // Called with the notification's number when its default action is invoked.
  void OnOpen(std::function<void(std::uint32_t)> handler) { on_open_ = std::move(handler); }

 private:
  struct Bus;
  explicit DesktopNotifier(std::unique_ptr<Bus> bus);
  std::unique_ptr<Bus> bus_;
  std::function<void(std::uint32_t)> on_open_;
  std::optional<bool> markup_;  // whether the service reads markup in a body, once asked
};

}  // namespace drex_host
