#include "host/desktop_notifier.h"

#include <gio/gio.h>

#include <cstring>

namespace drex_host {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObject = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A service that does not answer within this holds the watch no longer.
constexpr int kCallTimeoutMs = 5000;

// The message of a GError, which is freed.
std::string TakeMessage(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

// A GVariant type from its text (G_VARIANT_TYPE without the C cast).
const GVariantType* TypeOf(const char* text) {
  return reinterpret_cast<const GVariantType*>(text);
}

struct VariantDeleter {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

}  // namespace

struct DesktopNotifier::Bus {
  GDBusConnection* connection = nullptr;
  guint subscription = 0;
  ~Bus() {
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(connection, subscription);
    if (connection != nullptr) g_object_unref(connection);
  }
  // The reply, of the type asked for (GDBus refuses any other), or nothing and why.
  Variant Call(const char* method, GVariant* arguments, const char* reply_type,
               std::string& problem) const {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, kService, kObject, kInterface, method, arguments, TypeOf(reply_type),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) problem = TakeMessage(error);
    return Variant(reply);
  }
};

DesktopNotifier::DesktopNotifier(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}
DesktopNotifier::~DesktopNotifier() = default;

std::unique_ptr<DesktopNotifier> DesktopNotifier::Connect(std::string& problem) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (connection == nullptr) {
    problem = "no session bus (" + TakeMessage(error) + ")";
    return nullptr;
  }
  auto bus = std::make_unique<Bus>();
  bus->connection = connection;
  std::unique_ptr<DesktopNotifier> notifier(new DesktopNotifier(std::move(bus)));
  // Only the service's own signals: GDBus follows the name to whichever program owns it.
  notifier->bus_->subscription = g_dbus_connection_signal_subscribe(
      connection, kService, kInterface, "ActionInvoked", kObject, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, TypeOf("(us)"))) {
          return;
        }
        guint32 id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        auto* self = static_cast<DesktopNotifier*>(data);
        if (std::strcmp(action, "default") == 0 && self->on_open_) self->on_open_(id);
      },
      notifier.get(), nullptr);
  return notifier;
}

std::optional<std::uint32_t> DesktopNotifier::Show(const std::string& summary,
                                                   const std::string& body, std::string& problem) {
  if (!markup_) {
    const Variant capabilities = bus_->Call("GetCapabilities", nullptr, "(as)", problem);
    if (!capabilities) return std::nullopt;
    GVariantIter* names = nullptr;
    g_variant_get(capabilities.get(), "(as)", &names);
    markup_ = false;
    const gchar* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) {
      if (std::strcmp(name, "body-markup") == 0) markup_ = true;
    }
    g_variant_iter_free(names);
  }
  // The names in the body came by mail: a service that reads markup gets them escaped, so that
  // no "<" of a name makes a link or a tag.
  std::string shown_body = body;
  if (*markup_) {
    gchar* escaped = g_markup_escape_text(body.c_str(), -1);
    shown_body = escaped;
    g_free(escaped);
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, TypeOf("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, TypeOf("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("dropline"));
  // 0: the notification stays until it is closed.
  const Variant reply =
      bus_->Call("Notify",
                 g_variant_new("(susssasa{sv}i)", "Dropline", 0u, "dropline", summary.c_str(),
                               shown_body.c_str(), &actions, &hints, 0),
                 "(u)", problem);
  if (!reply) {
    markup_.reset();  // another service may answer next time
    return std::nullopt;
  }
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  return id;
}

void DesktopNotifier::Close(std::uint32_t id) {
  std::string problem;
  bus_->Call("CloseNotification", g_variant_new("(u)", id), "()", problem);
}

}  // namespace drex_host
