#pragma once
// The run-event callback's exit work: once the event loop has ended, the toast activator and
// the local service are stopped and "desktop-runtime.json" is removed.
#include <functional>

#include "common/state_registry.h"
#include "desktop/desktop_state.h"
#include "platform/event_loop.h"

namespace tarnwey {

// Stops a running toast activator; the notifications subsystem supplies it.
using StopNotificationActivator = std::function<void(const std::shared_ptr<NotificationActivator>&)>;

// Acts on the exit event only; does nothing when set-up never registered `DesktopState`.
void on_run_event(StateRegistry& registry, const platform::RunEvent& event,
                  const StopNotificationActivator& stop_activator = {});

}  // namespace tarnwey
