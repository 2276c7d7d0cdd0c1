#pragma once
// What a click on a toast does: the system hands over the application id and the toast's
// arguments; a valid target lands in the notification target slot and the main window comes
// forward.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/guarded.h"

namespace tarnwey {

inline constexpr std::size_t activation_app_id_limit = 128;   // UTF-16 units, without the terminator
inline constexpr std::size_t activation_arguments_limit = 64;  // UTF-16 units, without the terminator

using ActivationHandler = std::function<void(const std::string& target)>;

// Reads `app_id` and `arguments` (zero-terminated UTF-16, null for empty) no further than their
// limits plus the terminator. An overlong or ill-formed text, another application id (letter case
// counts) or arguments that are no target make the click a no-op; empty arguments mean
// "attention". Otherwise calls `on_activated` with the target. Nothing escapes.
void handle_activation(const char16_t* app_id, const char16_t* arguments, std::string_view expected_app_id,
                       const ActivationHandler& on_activated) noexcept;

// Stores `target` in `slot`, replacing one the page has not taken yet, unless the slot's lock is
// poisoned; shows the main window in both cases.
void on_notification_activated(Guarded<std::optional<std::string>>& slot, const std::function<void()>& show_window,
                               const std::string& target);

}  // namespace tarnwey
