#include "desktop/setup_desktop.h"

#include <unistd.h>

#include <utility>
#include <vector>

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
constexpr std::string_view data_dir_held_by = "另一个 Tarnwey（进程 {{pid}}）正在使用数据目录 {{path}}。请先退出它，再启动 Tarnwey。";
constexpr std::string_view data_dir_held = "另一个 Tarnwey 正在使用数据目录 {{path}}。请先退出它，再启动 Tarnwey。";
constexpr std::string_view instance_silent_by = "另一个 Tarnwey（进程 {{pid}}）正在运行，但没有回应。请先结束它，再启动 Tarnwey。";
constexpr std::string_view instance_silent = "另一个 Tarnwey 正在运行，但没有回应。请先结束它，再启动 Tarnwey。";
constexpr std::string_view data_dir_not_writable = "无法写入数据目录 {{path}}：{{reason}}";

// What a failure says: a message of the table, or a system's text that has none, with the values
// of its slots, filled once the message is in the reader's language.
struct FailureText {
  FailureText(std::string text) : message(std::move(text)) {}
  FailureText(std::string_view text, std::vector<std::pair<std::string_view, std::string>> values)
      : message(text), slots(std::move(values)) {}

  std::string in(std::string_view language) const { return fill_slots(localise(language, message), slots); }
  std::string source() const { return fill_slots(message, slots); }

  std::string message;
  std::vector<std::pair<std::string_view, std::string>> slots;
};

// A path as the dialog can show it, whatever bytes it holds.
std::string shown(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

// The program that holds `data_dir`, by the process id its runtime record gives: `with_pid` names
// it, `without` serves when there is no readable record (it is still starting, or came to an end
// without removing one).
FailureText holder_text(const std::filesystem::path& data_dir, std::string_view with_pid, std::string_view without) {
  if (const auto record = read_runtime_record(data_dir))
    return {with_pid, {{"pid", std::to_string(record->desktop_pid)}, {"path", shown(data_dir)}}};
  return {without, {{"path", shown(data_dir)}}};
}

FailureText lock_failure_text(const platform::FolderLockFailure& failure, const std::filesystem::path& data_dir) {
  using Kind = platform::FolderLockFailure::Kind;
  switch (failure.kind) {
    // The program that holds it runs where this start's single-instance guard could not reach it
    // (it would have handed over): in another session, or with another runtime folder.
    case Kind::held_elsewhere: return holder_text(data_dir, data_dir_held_by, data_dir_held);
    case Kind::not_writable: return {data_dir_not_writable, {{"path", shown(data_dir)}, {"reason", failure.reason}}};
    case Kind::failed: break;
  }
  return failure.reason;
}

// A failure from the data directory's creation up to the runtime record: the service (if any)
// is stopped first, then the user is told in the stored language.
std::unexpected<std::string> fail_with_dialog(const SetupServices& services, const std::filesystem::path& data_dir,
                                              std::optional<StartedService> started, const FailureText& text) {
  started.reset();
  const auto language = read_ui_language(data_dir);
  const auto message = fill_slot(localise(language, failure_template), "error", text.in(language));
  if (services.show_startup_failure) services.show_startup_failure(localise(language, failure_title), message);
  return std::unexpected(text.source());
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
  // Two services on one data directory would each save their whole records over the other's,
  // and a service that cannot write there fails in ways that name no cause.
  if (auto locked = services.lock_data_directory(data_dir); !locked)
    return fail_with_dialog(services, data_dir, std::nullopt, lock_failure_text(locked.error(), data_dir));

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

std::expected<void, std::string> refuse_beside_silent_instance(const SetupServices& services,
                                                               const SetupSettings& settings) {
  auto data_dir = TRY(resolve_data_directory(services.environment_variable("TARNWEY_DATA_DIR"), services.folders,
                                             settings.identifier));
  return fail_with_dialog(services, data_dir, std::nullopt, holder_text(data_dir, instance_silent_by, instance_silent));
}

}  // namespace tarnwey
