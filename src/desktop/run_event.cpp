#include "desktop/run_event.h"

#include "desktop/runtime_record.h"

namespace tarnwey {

void on_run_event(StateRegistry& registry, const platform::RunEvent& event,
                  const StopNotificationActivator& stop_activator) {
  auto desktop = registry.try_get<DesktopState>();
  if (!desktop) return;
  if (event.kind == platform::RunEventKind::ready) return;
  // Later starts of the program wait for this one to end from the exit request on.
  desktop->exiting.store(true);
  if (event.kind != platform::RunEventKind::exit) return;
  if (const auto* activator = std::get_if<std::shared_ptr<NotificationActivator>>(&desktop->notification_activator);
      activator && *activator && stop_activator)
    stop_activator(*activator);
  {
    // A marked lock means a holder failed mid-way; the service is then left alone.
    auto service = desktop->service.lock();
    if (!service.poisoned()) (void)stop_runtime(*service);
  }
  remove_runtime_record(desktop->data_dir);
}

}  // namespace tarnwey
