#pragma once
// Long-lived shared states, registered once during set-up and looked up by their type.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace tarnwey {

class StateRegistry {
 public:
  // Registers `state` unless a state of the same type exists; answers whether it was registered.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  // The registered state of type T, or null when none is registered yet.
  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard lock(mutex_);
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace tarnwey
