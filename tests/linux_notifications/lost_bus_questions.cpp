#include "linux_notifications/lost_bus_questions.h"

#include <cstring>

namespace tarnwey::testing {

LostBusQuestions::LostBusQuestions(std::map<std::string, int> to_drop) {
  plan_->left = std::move(to_drop);
  // The process's own session connection: the one the code under test asks on.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  // The filter runs on GDBus's own thread and may still run once removed: it holds the plan.
  filter_ = g_dbus_connection_add_filter(bus_, on_message, new std::shared_ptr<Plan>(plan_),
                                         [](gpointer data) { delete static_cast<std::shared_ptr<Plan>*>(data); });
}

LostBusQuestions::~LostBusQuestions() {
  if (!bus_) return;
  g_dbus_connection_remove_filter(bus_, filter_);
  g_object_unref(bus_);
}

int LostBusQuestions::dropped() const {
  std::lock_guard lock(plan_->mutex);
  return plan_->dropped;
}

GDBusMessage* LostBusQuestions::on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                           gpointer data) {
  if (incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
  const char* destination = g_dbus_message_get_destination(message);
  const char* member = g_dbus_message_get_member(message);
  if (!destination || !member || std::strcmp(destination, "org.freedesktop.DBus") != 0) return message;
  auto& plan = **static_cast<std::shared_ptr<Plan>*>(data);
  std::lock_guard lock(plan.mutex);
  const auto left = plan.left.find(member);
  if (left == plan.left.end() || left->second == 0) return message;
  --left->second;
  ++plan.dropped;
  // A dropped message is the filter's to release.
  g_object_unref(message);
  return nullptr;
}

}  // namespace tarnwey::testing
