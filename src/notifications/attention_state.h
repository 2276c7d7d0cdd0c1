#pragma once
// What the attention commands and the toast activation use of the desktop's shared state: the
// activator (or why there is none), the clicked toast's target, the time of the last toast and
// the data directory. The desktop keeps them; these are their types and a view of them.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/guarded.h"

namespace tarnwey {

class NotificationActivator;  // the running toast activator

inline constexpr std::string_view toast_activation_unregistered =
    "Notification activation is not registered for this installed executable";

// The running activator, or the text that says why toasts cannot be activated.
using NotificationActivatorOrReason = std::variant<std::shared_ptr<NotificationActivator>, std::string>;

// The target of the last clicked toast, shared with the activation callback.
using NotificationTargetSlot = std::shared_ptr<Guarded<std::optional<std::string>>>;

NotificationTargetSlot make_notification_target_slot();

using LastToastAt = Guarded<std::optional<std::chrono::steady_clock::time_point>>;

// The records the attention commands read and write, borrowed from their owner for one call.
struct AttentionState {
  const NotificationActivatorOrReason& activator;
  const NotificationTargetSlot& target;
  LastToastAt& last_toast_at;
  const std::filesystem::path& data_dir;  // its stored UI language localises the rejections
};

}  // namespace tarnwey
