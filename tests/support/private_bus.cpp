/*
 * Runs a private dbus-daemon out of a temporary folder for the life of one object, and asks a bus
 * which names it could start. The constructor makes the folder, writes the configuration, spawns
 * the daemon and reads its address, and returns at the first step that fails. The members set by
 * then tell the destructor what there is to undo.
 */
#include "support/private_bus.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace tarnwey::testing {

PrivateBus::PrivateBus(const Options& options) {
  char pattern[] = "/tmp/tarnwey-bus-XXXXXX";
  if (!mkdtemp(pattern)) return;
  folder_ = pattern;
  // The tests' configuration, and at most the test's own service folder beside it.
  const std::string config = folder_ + "/session.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><include>"
                        << TARNWEY_SESSION_BUS_CONFIG << "</include>"
                        << (options.services.empty() ? "" : "<servicedir>" + options.services.string() + "</servicedir>")
                        << "</busconfig>\n";
  const std::string config_arg = "--config-file=" + config;
  const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr};
  gint out = -1;
  // G_SPAWN_DO_NOT_REAP_CHILD keeps the daemon a direct child of this process, which the
  // destructor's waitpid needs.
  if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                nullptr, &pid_, nullptr, &out, nullptr, nullptr))
    return;
  // The daemon prints its address as one line on the pipe. Reading byte by byte stops at the
  // newline, or at end of file if the daemon exits first; with nothing read, the address stays
  // empty and started() is false.
  std::string line;
  char c = 0;
  while (read(out, &c, 1) == 1 && c != '\n') line += c;
  close(out);
  address_ = line;
  if (!address_.empty() && options.session) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
  if (pid_ > 0) {
    // The wait reaps the daemon, so it is gone before its folder is removed.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
  }
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

std::optional<bool> activatable_on(const std::string& address, const std::string& name) {
  const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  // This connection is private to the call, unlike GIO's shared bus connection, so closing it
  // below disturbs no other user.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
  if (!bus) return std::nullopt;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return std::nullopt;
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  bool found = false;
  // "&s" borrows each string from the reply, so the reply is released only after the loop.
  const char* each = nullptr;
  while (g_variant_iter_next(names, "&s", &each)) found = found || name == each;
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return found;
}

}  // namespace tarnwey::testing
