#pragma once
// What the session bus carried during a test, seen from a monitor connection of the test's own:
// the calls and signals that match the given rules, and the answers to those calls. A test that
// fails prints it, so that the failure names who answered what.
#include <gio/gio.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarnwey::testing {

class BusWatch {
 public:
  // `rules` are match rules; answers to a matched call are kept whether or not a rule matches them.
  explicit BusWatch(const std::vector<std::string>& rules) {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return;
    const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    connection_ = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
    g_free(address);
    if (!connection_) return;
    record_->own_name = g_dbus_connection_get_unique_name(connection_);
    // The filter runs on GDBus's own thread and may still run once removed: it holds the record.
    filter_ = g_dbus_connection_add_filter(connection_, on_message, new std::shared_ptr<Record>(record_),
                                           [](gpointer data) { delete static_cast<std::shared_ptr<Record>*>(data); });
    GVariantBuilder matches;
    g_variant_builder_init(&matches, G_VARIANT_TYPE("as"));
    for (const auto& rule : rules) g_variant_builder_add(&matches, "s", rule.c_str());
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
        g_variant_new("(asu)", &matches, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply) {
      g_variant_unref(reply);
      return;
    }
    std::lock_guard lock(record_->mutex);
    record_->lines.push_back(std::string("(no watch: ") + (error ? error->message : "BecomeMonitor failed") + ")");
    if (error) g_error_free(error);
  }

  ~BusWatch() {
    if (!connection_) return;
    g_dbus_connection_remove_filter(connection_, filter_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

  BusWatch(const BusWatch&) = delete;
  BusWatch& operator=(const BusWatch&) = delete;

  // One line a message, in the bus's order.
  std::string seen() const {
    if (!connection_) return "(no watch: no session bus)\n";
    std::lock_guard lock(record_->mutex);
    std::string text;
    for (const auto& line : record_->lines) text += line + "\n";
    return text;
  }

 private:
  struct Record {
    std::string own_name;
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, guint32>> calls;  // sender and serial of each kept call
  };

  static std::string text_or_dash(const char* text) { return text ? text : "-"; }

  static std::string body_of(GDBusMessage* message) {
    GVariant* body = g_dbus_message_get_body(message);
    if (!body) return "";
    gchar* printed = g_variant_print(body, FALSE);
    std::string text = std::string(" ") + printed;
    g_free(printed);
    return text;
  }

  static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    const auto& record = *static_cast<std::shared_ptr<Record>*>(data);
    const char* destination = g_dbus_message_get_destination(message);
    // What is addressed to this connection itself (its own calls' answers before it became a
    // monitor, its name's signals) goes on to GDBus; every copy it watches stops here, so that
    // GDBus never answers a watched call.
    if (!incoming || (destination && record->own_name == destination)) return message;
    const std::string sender = text_or_dash(g_dbus_message_get_sender(message));
    const std::string route = sender + " -> " + text_or_dash(destination);
    std::lock_guard lock(record->mutex);
    switch (g_dbus_message_get_message_type(message)) {
      case G_DBUS_MESSAGE_TYPE_METHOD_CALL:
        record->calls.emplace_back(sender, g_dbus_message_get_serial(message));
        record->lines.push_back("call " + route + " " + text_or_dash(g_dbus_message_get_interface(message)) + "." +
                                text_or_dash(g_dbus_message_get_member(message)) + body_of(message));
        break;
      case G_DBUS_MESSAGE_TYPE_SIGNAL:
        record->lines.push_back("signal " + route + " " + text_or_dash(g_dbus_message_get_interface(message)) + "." +
                                text_or_dash(g_dbus_message_get_member(message)) + body_of(message));
        break;
      case G_DBUS_MESSAGE_TYPE_METHOD_RETURN:
      case G_DBUS_MESSAGE_TYPE_ERROR: {
        const std::pair<std::string, guint32> call{text_or_dash(destination), g_dbus_message_get_reply_serial(message)};
        bool answers_a_kept_call = false;
        for (const auto& kept : record->calls) answers_a_kept_call = answers_a_kept_call || kept == call;
        if (!answers_a_kept_call) break;
        const bool error = g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_ERROR;
        record->lines.push_back((error ? "error " : "return ") + route +
                                (error ? " " + text_or_dash(g_dbus_message_get_error_name(message)) : "") +
                                body_of(message));
        break;
      }
      default:
        break;
    }
    g_object_unref(message);
    return nullptr;
  }

  GDBusConnection* connection_ = nullptr;
  guint filter_ = 0;
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

}  // namespace tarnwey::testing
