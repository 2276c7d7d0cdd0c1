#pragma once
// The long-lived shared records of the desktop shell, registered once by the set-up after the
// local service has announced itself, and looked up by type from then on.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/guarded.h"
#include "common/state_registry.h"
#include "desktop/service_process.h"

namespace tarnwey {

class NotificationActivator;  // the running toast activator (notifications)

inline constexpr std::string_view toast_activation_unregistered =
    "Notification activation is not registered for this installed executable";

// The running activator, or the text that says why toasts cannot be activated.
using NotificationActivatorOrReason = std::variant<std::shared_ptr<NotificationActivator>, std::string>;

// The target of the last clicked toast, shared with the activation callback.
using NotificationTargetSlot = std::shared_ptr<Guarded<std::optional<std::string>>>;

struct DesktopState {
  DesktopState(NotificationActivatorOrReason notification_activator, std::filesystem::path node_path,
               std::string app_origin, std::filesystem::path data_dir, NotificationTargetSlot notification_target,
               ServiceProcess service);
  DesktopState(const DesktopState&) = delete;
  DesktopState& operator=(const DesktopState&) = delete;

  const NotificationActivatorOrReason notification_activator;
  const std::filesystem::path node_path;  // the service's runtime executable
  const std::string app_origin;           // the ready line's address, exactly as received
  const std::filesystem::path data_dir;
  const NotificationTargetSlot notification_target;
  // Marked when a holder fails; a marked lock means the service is left alone.
  Guarded<ServiceProcess> service;
  Guarded<std::optional<std::chrono::steady_clock::time_point>> last_toast_at;
  // One close, quit or install flow at a time: taken by swapping false to true.
  std::atomic<bool> ui_busy{false};
  // Set once the quit or the exit has begun; later starts of the program are then refused, and
  // wait for this one to end.
  std::atomic<bool> exiting{false};
};

// Admits one LAN firewall inspection or repair at a time.
struct FirewallBusyFlag {
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
};

NotificationTargetSlot make_notification_target_slot();

// The registered DesktopState. Set-up registers it before any window, tray or command exists, so
// a caller that finds none is a programming error and the process ends.
std::shared_ptr<DesktopState> required_desktop_state(const StateRegistry& registry);

}  // namespace tarnwey
