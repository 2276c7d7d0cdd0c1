#pragma once
// The long-lived shared records of the desktop shell, registered once by the set-up after the
// local service has announced itself, and looked up by type from then on.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "common/guarded.h"
#include "common/state_registry.h"
#include "desktop/service_process.h"
#include "notifications/attention_state.h"

namespace tarnwey {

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
  LastToastAt last_toast_at;
  // One close, quit or install flow at a time: taken by swapping false to true.
  std::atomic<bool> ui_busy{false};
  // Set once the quit or the exit has begun; later starts of the program are then refused, and
  // wait for this one to end.
  std::atomic<bool> exiting{false};

  // The part the attention commands use.
  AttentionState attention() { return {notification_activator, notification_target, last_toast_at, data_dir}; }
};

// The registered DesktopState. Set-up registers it before any window, tray or command exists, so
// a caller that finds none is a programming error and the process ends.
std::shared_ptr<DesktopState> required_desktop_state(const StateRegistry& registry);

}  // namespace tarnwey
