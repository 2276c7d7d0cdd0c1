#pragma once
// Questions this process puts to the bus daemon that never reach it: while a LostBusQuestions
// lives, the first calls of the named members on the session bus connection are dropped before
// they are sent, so the caller sees exactly what a daemon too busy to answer in time looks like.
#include <gio/gio.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarnwey::testing {

class LostBusQuestions {
 public:
  // How many calls of each member (e.g. "NameHasOwner") to drop, counted from now.
  explicit LostBusQuestions(std::map<std::string, int> to_drop);
  ~LostBusQuestions();
  LostBusQuestions(const LostBusQuestions&) = delete;
  LostBusQuestions& operator=(const LostBusQuestions&) = delete;

  bool watching() const { return bus_ != nullptr; }
  // How many calls were dropped so far, all members together.
  int dropped() const;

 private:
  struct Plan {
    std::mutex mutex;
    std::map<std::string, int> left;
    int dropped = 0;
  };
  static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data);

  GDBusConnection* bus_ = nullptr;
  guint filter_ = 0;
  std::shared_ptr<Plan> plan_ = std::make_shared<Plan>();
};

}  // namespace tarnwey::testing
