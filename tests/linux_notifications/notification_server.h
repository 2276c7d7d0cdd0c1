#pragma once
// python3-dbusmock's notification server on the test's own session bus (support/private_bus.h).
#include <gio/gio.h>

#include <string>
#include <vector>

namespace tarnwey::testing {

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
