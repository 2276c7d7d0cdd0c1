// Toasts on the desktop's notification server through libnotify. Everything libnotify does runs
// on the notification thread: its own main context is made thread-default before libnotify's
// first call, so the D-Bus proxy and the action callbacks belong to that thread.
#include <gio/gio.h>
#include <libnotify/notify.h>

#include <memory>
#include <set>
#include <string_view>

#include "common/text.h"
#include "platform/linux/bus_question.h"
#include "platform/notifications.h"

namespace tarnwey::platform {
namespace {

constexpr std::string_view server_name = "org.freedesktop.Notifications";
// The bus daemon answers these itself, at once; set-up waits on them, so they are kept short. A
// daemon busy past that limit is asked again, up to the attempts' whole, rather than taken to
// say there is no server: that answer would keep toasts off for the whole run.
constexpr int bus_call_timeout_ms = 500;
constexpr int bus_call_attempts = 6;

struct ServerCapabilities {
  bool answered = false;
  bool actions = false;
  bool body_markup = false;
};

ServerCapabilities server_capabilities() {
  ServerCapabilities found;
  GList* caps = notify_get_server_caps();
  found.answered = caps != nullptr;
  for (GList* item = caps; item; item = item->next) {
    const std::string_view cap(static_cast<const char*>(item->data));
    found.actions = found.actions || cap == "actions";
    found.body_markup = found.body_markup || cap == "body-markup";
  }
  g_list_free_full(caps, g_free);
  return found;
}

// What a click on one notification hands back.
struct ClickData {
  std::u16string app_id;
  std::u16string target;
  ToastClick on_click;
};

void on_default_action(NotifyNotification*, char*, gpointer data) {
  const auto* click = static_cast<const ClickData*>(data);
  if (click->on_click) click->on_click(click->app_id.c_str(), click->target.c_str());
}

void free_click_data(gpointer data) { delete static_cast<ClickData*>(data); }

// The notifications shown and not closed yet; each holds one reference until it closes.
using OpenNotifications = std::set<NotifyNotification*>;

void on_closed(NotifyNotification* notification, gpointer data) {
  auto* open = static_cast<OpenNotifications*>(data);
  if (open->erase(notification)) g_object_unref(notification);
}

ToastOutcome show(const ToastContent& content, const std::string& app_id, const ToastClick& on_click, bool body_markup,
                  OpenNotifications& open) {
  std::string body = content.body;
  if (body_markup) {
    gchar* escaped = g_markup_escape_text(content.body.c_str(), static_cast<gssize>(content.body.size()));
    body = escaped;
    g_free(escaped);
  }
  NotifyNotification* notification = notify_notification_new(content.title.c_str(), body.c_str(), nullptr);
  notify_notification_set_hint(notification, "desktop-entry", g_variant_new_string(app_id.c_str()));
  if (content.silent) notify_notification_set_hint(notification, "suppress-sound", g_variant_new_boolean(TRUE));
  notify_notification_add_action(notification, "default", "Tarnwey", &on_default_action,
                                 new ClickData{utf8_to_utf16(app_id), utf8_to_utf16(content.target), on_click},
                                 &free_click_data);
  g_signal_connect(notification, "closed", G_CALLBACK(&on_closed), &open);
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string text = error ? error->message : "the notification server refused the notification";
    g_clear_error(&error);
    g_signal_handlers_disconnect_by_data(notification, &open);
    g_object_unref(notification);
    return std::unexpected(text);
  }
  open.insert(notification);
  return {};
}

// Starts libnotify on the calling thread; an error text when no click could ever come back.
ToastOutcome start_libnotify(ServerCapabilities& caps) {
  if (!notify_init("Tarnwey")) return std::unexpected("libnotify did not initialise");
  caps = server_capabilities();
  if (!caps.answered) {
    notify_uninit();
    return std::unexpected("no notification server answers on the session bus");
  }
  if (!caps.actions) {
    notify_uninit();
    return std::unexpected("the notification server does not report clicks (no \"actions\" capability)");
  }
  return {};
}

class LibnotifyBackend final : public NotificationBackend {
 public:
  void serve(ToastThreadHost& host, const std::string& app_id, ToastClick on_click) override {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    ServerCapabilities caps;
    if (auto started = start_libnotify(caps); !started) {
      host.report_start(std::move(started));
    } else {
      // The waker may outlive this frame in a sender's hands; it keeps the context alive.
      std::shared_ptr<GMainContext> wakeable(g_main_context_ref(context), &g_main_context_unref);
      host.set_waker([wakeable] { g_main_context_wakeup(wakeable.get()); });
      host.report_start({});
      OpenNotifications open;
      for (;;) {
        auto request = host.next_request();
        if (std::holds_alternative<StopToasts>(request)) break;
        if (auto* toast = std::get_if<ShowToast>(&request)) {
          toast->reply.set_value(show(toast->content, app_id, on_click, caps.body_markup, open));
          continue;
        }
        g_main_context_iteration(context, TRUE);
      }
      for (NotifyNotification* notification : open) {
        g_signal_handlers_disconnect_by_data(notification, &open);
        g_object_unref(notification);
      }
      notify_uninit();
    }
    // The proxy's signal subscriptions are released by callbacks queued on this context.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
};

BusAnswer bus_answers_true(GDBusConnection* bus, const char* method, GVariant* parameters,
                           const GVariantType* reply_type, const std::function<bool(GVariant*)>& check) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", method, parameters, reply_type,
                                                G_DBUS_CALL_FLAGS_NONE, bus_call_timeout_ms, nullptr, &error);
  if (!reply) {
    const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT);
    g_clear_error(&error);
    return timed_out ? BusAnswer::none : BusAnswer::no;
  }
  const bool answer = check(reply);
  g_variant_unref(reply);
  return answer ? BusAnswer::yes : BusAnswer::no;
}

BusAnswer server_owned(GDBusConnection* bus) {
  return bus_answers_true(bus, "NameHasOwner", g_variant_new("(s)", server_name.data()), G_VARIANT_TYPE("(b)"),
                          [](GVariant* reply) {
                            gboolean has_owner = FALSE;
                            g_variant_get(reply, "(b)", &has_owner);
                            return has_owner == TRUE;
                          });
}

BusAnswer server_activatable(GDBusConnection* bus) {
  return bus_answers_true(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), [](GVariant* reply) {
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    bool found = false;
    const char* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) found = found || server_name == name;
    g_variant_iter_free(names);
    return found;
  });
}

}  // namespace

std::shared_ptr<NotificationBackend> make_notification_backend() { return std::make_shared<LibnotifyBackend>(); }

bool is_toast_activator_registered(const std::expected<std::filesystem::path, std::string>& executable) {
  if (!executable || executable->empty()) return false;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  const bool registered = ask_until_answered([bus] { return server_owned(bus); }, bus_call_attempts) ||
                          ask_until_answered([bus] { return server_activatable(bus); }, bus_call_attempts);
  g_object_unref(bus);
  return registered;
}

}  // namespace tarnwey::platform
