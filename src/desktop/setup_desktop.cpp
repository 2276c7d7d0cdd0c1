#include "desktop/setup_desktop.h"

#include <unistd.h>

#include "app/identity.gen.h"
#include "common/try.h"
#include "desktop/data_directory.h"
#include "desktop/runtime_record.h"
#include "desktop/service_address.h"
#include "desktop/service_ready.h"
#include "lan_firewall/firewall_commands.h"
#include "common/text.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"

namespace tarnwey {
namespace {

constexpr std::string_view failure_title = "启动失败";
constexpr std::string_view failure_template = "Tarnwey 无法启动：{{error}}";

// A failure from the data directory's creation up to the runtime record: the service (if any)
// is stopped first, then the user is told in the stored language.
std::unexpected<std::string> fail_with_dialog(const SetupServices& services, const std::filesystem::path& data_dir,
                                              std::optional<StartedService> started, std::string text) {
  started.reset();
  const auto language = read_ui_language(data_dir);
  const auto message = fill_slot(localise(language, failure_template), "error", localise(language, text));
  if (services.show_startup_failure) services.show_startup_failure(localise(language, failure_title), message);
  return std::unexpected(std::move(text));
}

std::uint32_t own_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace

std::expected<void, std::string> setup_desktop(const SetupServices& services, const SetupSettings& settings) {
  // Without a data directory there is nowhere to read the language from, so no dialog.
  auto data_dir = TRY(resolve_data_directory(services.environment_variable("TARNWEY_DATA_DIR"), services.folders,
                                             settings.identifier));
  auto installation = TRY(services.folders.installation_folder());
  const auto runtime_folder = installation / "runtime";
  const bool preview = settings.identifier == identity::preview_identifier;

  if (auto created = create_data_directory(data_dir); !created)
    return fail_with_dialog(services, data_dir, std::nullopt, created.error());
  // Two services on one data directory would each save their whole records over the other's.
  // The program that holds it runs where this start's single-instance guard could not reach it
  // (it would have handed over), so the start ends, telling only the standard error.
  if (auto locked = services.lock_data_directory(data_dir / data_directory_lock_file); !locked) {
    if (locked.error().held_elsewhere) return std::unexpected(data_directory_in_use(data_dir));
    return fail_with_dialog(services, data_dir, std::nullopt, locked.error().reason);
  }

  auto started = start_service(services.processes, ServiceLaunchSettings{
                                                       .runtime_folder = runtime_folder,
                                                       .data_dir = data_dir,
                                                       .preview = preview,
                                                       .environment_variable = services.environment_variable,
                                                       .stop_timings = settings.stop_timings,
                                                   });
  if (!started) return fail_with_dialog(services, data_dir, std::nullopt, started.error());

  auto channel = make_ready_channel();
  if (auto threads = start_service_output_threads(std::move(channel.sender), std::move(started->output),
                                                  std::move(started->error));
      !threads)
    return fail_with_dialog(services, data_dir, std::move(*started), threads.error());
  // The service is on its way: what the window needs from elsewhere starts beside it.
  if (services.prepare_main_window) services.prepare_main_window(data_dir);
  auto address = wait_for_ready_address(channel.receiver, settings.ready_wait);
  if (!address) return fail_with_dialog(services, data_dir, std::move(*started), address.error());
  if (auto checked = check_service_address(*address); !checked)
    return fail_with_dialog(services, data_dir, std::move(*started), checked.error());

  RuntimeRecord record{.backend_pid = started->service.id(),
                       .desktop_pid = own_process_id(),
                       .url = *address,
                       .version = settings.version};
  if (auto written = write_runtime_record(data_dir, record); !written)
    return fail_with_dialog(services, data_dir, std::move(*started), written.error());
  {
    // Later ready lines are dropped from here on.
    [[maybe_unused]] auto released = std::move(channel.receiver);
  }

  auto target_slot = make_notification_target_slot();
  NotificationActivatorOrReason activator = std::string(toast_activation_unregistered);
  if (services.start_notification_activator) activator = services.start_notification_activator(target_slot);

  auto desktop = std::make_shared<DesktopState>(std::move(activator), service_program(services.processes, runtime_folder),
                                                *address, data_dir, target_slot, std::move(started->service));
  services.registry.manage(desktop);
  services.registry.manage(std::make_shared<FirewallBusyFlag>());
  if (services.register_update_state) services.register_update_state(services.registry, data_dir);
  if (services.start_update_check_loop) services.start_update_check_loop();

  if (services.create_main_window) {
    if (auto window = services.create_main_window(MainWindowRequest{data_dir, *address}); !window) {
      // The process ends now: leave no service holding the data directory, and no record that
      // describes a pair that no longer runs.
      {
        auto service = desktop->service.lock();
        if (!service.poisoned()) (void)stop_runtime(*service);
      }
      remove_runtime_record(data_dir);
      return std::unexpected(window.error());
    }
  }
  return {};
}

}  // namespace tarnwey
