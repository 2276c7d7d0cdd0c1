/*
 * Runs a Python child that owns the notification name on the session bus for as long as its object
 * lives, and drives it through dbusmock's own methods. Construction and destruction both poll
 * name_has_owner, so the name is up or gone before a test moves on. In between, the mock's call
 * log is read back and clicks are faked as signals. A failed bus call shows only as false or an
 * empty list. The session bus must be running first.
 */
#include "linux_notifications/notification_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tarnwey::testing {
namespace {

using namespace std::chrono_literals;

constexpr int call_timeout_ms = 5000;
// Debian's interpreter: the one that can import python3-dbusmock.
constexpr const char* debian_python = "/usr/bin/python3";

GDBusConnection* session_bus() { return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }

// A pid of 0 would make kill signal the test's own process group, so an unstarted or already ended
// child is left out. waitpid blocks until the child has exited and reaps it.
void end_child(GPid& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  g_spawn_close_pid(pid);
  pid = 0;
}

// Checks at least once. The limit is looked at only between checks, so a bus call that uses its
// full 5 s can stretch the default 15 s to about 20 s.
template <class Check>
bool wait_until(Check check, std::chrono::milliseconds limit = 15s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace

MockNotificationServer::MockNotificationServer(const std::string& capabilities) {
  const std::string parameters = "{\"capabilities\": \"" + capabilities + "\"}";
  const char* argv[] = {debian_python, "-m", "dbusmock", "--template", "notification_daemon", "-p", parameters.c_str(),
                        nullptr};
  // G_SPAWN_DO_NOT_REAP_CHILD keeps the process a direct child, which end_child's waitpid needs.
  // The null environment passes on this process's own, session bus address included.
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL),
                     nullptr, nullptr, &pid_, nullptr))
    return;
  ready_ = wait_until([] { return name_has_owner("org.freedesktop.Notifications"); });
}

MockNotificationServer::~MockNotificationServer() {
  end_child(pid_);
  wait_until([] { return !name_has_owner("org.freedesktop.Notifications"); });
}

std::vector<GVariant*> MockNotificationServer::notify_calls() const {
  std::vector<GVariant*> calls;
  GDBusConnection* bus = session_bus();
  if (!bus) return calls;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock",
      "GetMethodCalls", g_variant_new("(s)", "Notify"), G_VARIANT_TYPE("(a(tav))"), G_DBUS_CALL_FLAGS_NONE,
      call_timeout_ms, nullptr, nullptr);
  if (reply) {
    GVariant* list = g_variant_get_child_value(reply, 0);
    for (gsize i = 0; i < g_variant_n_children(list); ++i) {
      GVariant* call = g_variant_get_child_value(list, i);
      GVariant* args = g_variant_get_child_value(call, 1);
      // The log holds each argument boxed in a variant; unboxing them into one tuple restores the
      // order and types of the original call, so callers can index it directly.
      GVariantBuilder tuple;
      g_variant_builder_init(&tuple, G_VARIANT_TYPE_TUPLE);
      for (gsize a = 0; a < g_variant_n_children(args); ++a) {
        GVariant* boxed = g_variant_get_child_value(args, a);
        g_variant_builder_add_value(&tuple, g_variant_get_variant(boxed));
        g_variant_unref(boxed);
      }
      // The built tuple is floating; sinking it gives the caller a reference of its own to
      // release.
      calls.push_back(g_variant_ref_sink(g_variant_builder_end(&tuple)));
      g_variant_unref(args);
      g_variant_unref(call);
    }
    g_variant_unref(list);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return calls;
}

bool MockNotificationServer::invoke_action(guint32 id, const std::string& action) const {
  GDBusConnection* bus = session_bus();
  if (!bus) return false;
  GVariantBuilder args;
  // The mock takes the arguments boxed, and the "us" below tells it to send them as a uint32 and a
  // string.
  g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
  g_variant_builder_add(&args, "v", g_variant_new_uint32(id));
  g_variant_builder_add(&args, "v", g_variant_new_string(action.c_str()));
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock",
      "EmitSignal", g_variant_new("(sssav)", "org.freedesktop.Notifications", "ActionInvoked", "us", &args), nullptr,
      G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Asks the bus daemon itself, which does not start a service for the name. False also covers no
// bus and no answer.
bool name_has_owner(const std::string& name) {
  GDBusConnection* bus = session_bus();
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr,
                                                nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  // GLib writes a whole gboolean, an int, through this pointer, so a C++ bool would be too small.
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace tarnwey::testing
