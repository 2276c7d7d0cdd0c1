/*
 * Turns a raw click into a checked target, then stores it and raises the window. The checks come
 * first and the handler is called last, so a refused click changes nothing.
 */
#include "notifications/toast_activation.h"

#include "common/text.h"
#include "notifications/notification_target.h"

namespace tarnwey {
namespace {

// The text before the terminator when it lies within `limit` units; never reads past it.
std::optional<std::string> read_bounded(const char16_t* units, std::size_t limit) {
  if (!units) return std::string();
  std::size_t length = 0;
  while (units[length] != u'\0') {
    // With a limit of 64, a text of 64 units passes; a 65th unit that is not the terminator ends
    // the loop before the next one is read.
    if (++length > limit) return std::nullopt;
  }
  return utf16_to_utf8(std::u16string_view(units, length));
}

}  // namespace

void handle_activation(const char16_t* app_id, const char16_t* arguments, std::string_view expected_app_id,
                       const ActivationHandler& on_activated) noexcept {
  try {
    const auto id = read_bounded(app_id, activation_app_id_limit);
    if (!id) return;
    const auto args = read_bounded(arguments, activation_arguments_limit);
    if (!args || *id != expected_app_id) return;
    const std::string target = args->empty() ? std::string(attention_target) : *args;
    if (!is_valid_notification_target(target)) return;
    if (on_activated) on_activated(target);
  } catch (...) {
    // A click never fails towards the system.
  }
}

void on_notification_activated(Guarded<std::optional<std::string>>& slot, const std::function<void()>& show_window,
                               const std::string& target) {
  {
    // The inner scope frees the slot before the window is shown, so a slow window call does not
    // hold up the page's read.
    auto held = slot.lock();
    if (!held.poisoned()) *held = target;
  }
  if (show_window) show_window();
}

}  // namespace tarnwey
