/*
 * Moves the set-up's results into the shared desktop record and looks that record up by type for
 * its users.
 */
#include "desktop/desktop_state.h"

#include <exception>

namespace tarnwey {

DesktopState::DesktopState(NotificationActivatorOrReason notification_activator, std::filesystem::path node_path,
                           std::string app_origin, std::filesystem::path data_dir,
                           NotificationTargetSlot notification_target, ServiceProcess service)
    : notification_activator(std::move(notification_activator)),
      node_path(std::move(node_path)),
      app_origin(std::move(app_origin)),
      data_dir(std::move(data_dir)),
      notification_target(std::move(notification_target)),
      service(std::move(service)) {}

// The result is never null, so callers use it unchecked, and holding it keeps the record alive.
std::shared_ptr<DesktopState> required_desktop_state(const StateRegistry& registry) {
  auto state = registry.try_get<DesktopState>();
  if (!state) std::terminate();
  return state;
}

}  // namespace tarnwey
