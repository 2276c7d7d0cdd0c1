#pragma once
// The set-up's toast activation step: start the activator when this is the installed build and
// the system can bring clicks back to this executable; otherwise keep the reason.
#include <functional>
#include <memory>
#include <string_view>

#include "notifications/attention_state.h"
#include "notifications/notification_activator.h"
#include "platform/notifications.h"

namespace tarnwey {

struct ToastActivationRequest {
  std::string_view identifier;  // the running build's application identifier
  bool registered = false;      // what `is_toast_activator_registered` answered
  std::shared_ptr<platform::NotificationBackend> backend;
  // Brings the main window forward from any thread without waiting.
  std::function<void()> show_main_window;
  ActivatorTimings timings;
};

// The running activator, or why there is none. Clicks fill `slot` and show the window.
NotificationActivatorOrReason start_toast_activation(const ToastActivationRequest& request,
                                                     const NotificationTargetSlot& slot);

// Stops the activator that the desktop holds at exit.
void stop_notification_activator(const std::shared_ptr<NotificationActivator>& activator);

}  // namespace tarnwey
