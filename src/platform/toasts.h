#pragma once
// System notifications: a toast with a title and body that carries a target, and the callback
// that receives the target when the user clicks it.
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace tarnwey::platform {

struct Toast {
  std::string target;  // given back on activation ("workflow:<id>", …)
  std::string title;
  std::string body;
  bool silent = false;  // no notification sound
};

// Called on a thread of the toast backend with the clicked toast's target.
using ToastActivated = std::function<void(const std::string& target)>;

class Toasts {
 public:
  virtual ~Toasts() = default;
  virtual std::expected<void, std::string> show(const Toast& toast) = 0;
  // Replaces the activation callback; an empty one drops activations.
  virtual void set_activation_handler(ToastActivated handler) = 0;
};

}  // namespace tarnwey::platform
