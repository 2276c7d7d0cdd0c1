/*
 * Decides at set-up whether toast clicks can be served and, if so, ties a click to the target slot
 * and the main window before the activator thread starts.
 */
#include "notifications/activator_setup.h"

#include "notifications/notification_target.h"

namespace tarnwey {

NotificationActivatorOrReason start_toast_activation(const ToastActivationRequest& request,
                                                     const NotificationTargetSlot& slot) {
  if (request.identifier != app_user_model_id || !request.registered || !request.backend)
    return std::string(toast_activation_unregistered);
  // The slot's shared pointer is copied into the handler, because clicks arrive after this call
  // has returned.
  auto on_activated = [slot, show = request.show_main_window](const std::string& target) {
    on_notification_activated(*slot, show, target);
  };
  auto started = start_notification_activator(request.backend, std::move(on_activated), request.timings);
  if (!started) return started.error();
  return std::move(*started);
}

void stop_notification_activator(const std::shared_ptr<NotificationActivator>& activator) {
  if (activator) activator->stop();
}

}  // namespace tarnwey
