#pragma once
// A session bus of the test's own, configured without service folders (so nothing is started
// on demand), and python3-dbusmock's notification server on it when a test asks for one.
#include <gio/gio.h>

#include <string>
#include <vector>

namespace tarnwey::testing {

// Starts dbus-daemon and points this process's session bus address at it.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  bool started() const { return pid_ > 0 && !address_.empty(); }

 private:
  std::string folder_;
  GPid pid_ = 0;
  std::string address_;
};

// The mock notification server with the given capabilities ("body body-markup actions").
class MockNotificationServer {
 public:
  explicit MockNotificationServer(const std::string& capabilities);
  ~MockNotificationServer();
  MockNotificationServer(const MockNotificationServer&) = delete;
  MockNotificationServer& operator=(const MockNotificationServer&) = delete;
  bool ready() const { return ready_; }

  // The arguments of every Notify call so far, each a "(susssasa{sv}i)" tuple (owned by the caller).
  std::vector<GVariant*> notify_calls() const;
  // Emits ActionInvoked(id, action) as the server would on a click.
  bool invoke_action(guint32 id, const std::string& action) const;

 private:
  GPid pid_ = 0;
  bool ready_ = false;
};

// Whether anything owns `name` on the session bus.
bool name_has_owner(const std::string& name);

}  // namespace tarnwey::testing
