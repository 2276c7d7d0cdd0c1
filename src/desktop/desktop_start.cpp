#include "desktop/desktop_start.h"

#include <exception>
#include <iostream>
#include <optional>

#include "app/app_context.h"
#include "app/identity.gen.h"
#include "desktop/second_instance.h"
#include "common/try.h"
#include "desktop/application_updater.h"
#include "desktop/close_to_tray.h"
#include "desktop/command_table.h"
#include "desktop/desktop_tray.h"
#include "desktop/main_window.h"
#include "desktop/run_event.h"
#include "desktop/setup_desktop.h"
#include "desktop/startup_failure_dialog.h"
#include "desktop/update_command_bodies.h"
#include "desktop/update_install.h"
#include "desktop/window_helpers.h"
#include "desktop_update/update_state.h"
#include "desktop_update/dependency_inventory.h"
#include "lan_firewall/firewall_runner.h"
#include "native_async/async_runtime.h"
#include "notifications/activator_setup.h"
#include "notifications/attention_commands.h"
#include "notifications/notification_target.h"
#include "platform/child_process.h"
#include "platform/event_loop.h"
#include "platform/folder_lock.h"
#include "platform/firewall_host.h"
#include "platform/https_client.h"
#include "platform/known_folders.h"
#include "platform/local_http.h"
#include "platform/native_dialogs.h"
#include "platform/shell_launch.h"
#include "platform/notifications.h"
#include "platform/process_control.h"
#include "platform/sound.h"
#include "platform/thread_with_stack.h"
#include "platform/tray_icon.h"
#include "platform/window_shell.h"

namespace tarnwey {
namespace {

constexpr int cannot_start = 101;
constexpr std::string_view setup_failed_line = "Tarnwey 桌面初始化失败: ";  // i18n-exempt: standard error only
constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

// Stops the runtime's threads when it goes: ahead of what was declared between the runtime and
// it, which the runtime's tasks use, while the runtime's pools stay for whatever still posts.
struct RuntimeStop {
  AsyncRuntime& runtime;
  ~RuntimeStop() { runtime.stop(); }
};

// The context is built on a thread of its own with a large stack; the main thread waits.
std::optional<AppContext> build_context_on_large_stack(EmbeddedAssets assets) {
  std::optional<std::expected<AppContext, std::string>> built;
  auto started = platform::run_on_thread_with_stack(
      context_stack_bytes, "context_builder", [&built, assets = std::move(assets)]() mutable {
        try {
          built = build_app_context(std::move(assets));
        } catch (...) {
          // Reported below as a failed build.
        }
      });
  if (!started) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return std::nullopt;
  }
  if (!built || !*built) {
    std::cerr << "the application context failed during its creation";
    if (built) std::cerr << ": " << built->error();
    std::cerr << '\n';
    return std::nullopt;
  }
  return std::move(**built);
}

}  // namespace

int run_desktop(DesktopStartRequest request) {
  auto context = build_context_on_large_stack(std::move(request.assets));
  if (!context) return cannot_start;

  auto loop = platform::make_event_loop();
  if (!loop) {
    std::cerr << setup_failed_line << loop.error() << '\n';
    return cannot_start;
  }
  platform::EventLoop& event_loop = **loop;

  // The shared records live as long as the loop; the shell registers its own beside ours.
  StateRegistry registry;
  auto shell = platform::make_window_shell(event_loop, registry);
  const ReleaseHost releases = release_host();
  register_application_updater(registry, releases.public_key_line, context->updater, releases,
                               platform::make_https_client());
  auto install_services = std::make_shared<UpdateInstallServices>();
  install_services->process = platform::make_process_control();
  install_services->http = platform::make_local_http_client();
  install_services->backup.dependencies = update::build_dependency_inventory;
  // The loop outlives the runtime whose install task may call this.
  install_services->end_program = [&event_loop] { event_loop.request_exit(1); };
  registry.manage(std::move(install_services));
  // Declared before the runtime, whose threads are joined first: blocking work uses it.
  auto launch = platform::make_shell_launch(*shell);
  AsyncRuntime runtime;
  // The runtime's tasks open dialogs, and a picker's answer, on a thread of the dialogs', wakes
  // the task waiting for it on the runtime: the tasks stop first, then the dialogs join their
  // answers, and only then do the runtime's pools go.
  auto dialogs = platform::make_native_dialogs(*shell);
  const RuntimeStop stop_runtime_first{runtime};
  const CommandEnvironment commands{*shell, *dialogs, runtime, *launch};
  shell->set_page_call_handler(make_page_call_handler(*context->permission_tables, make_command_dispatcher(commands)));
  shell->set_window_event_handler([&shell = *shell, &dialogs = *dialogs](const platform::WindowEvent& event) {
    return on_window_event(shell, dialogs, event);
  });
  auto tray_icons = platform::make_tray_icons();
  // Joined by the exit event, and at the latest here, before the records and the loop go.
  QuitThreads quit_threads;
  const TrayEnvironment tray{
      .shell = *shell,
      .icons = *tray_icons,
      .quit = {.registry = registry,
               .loop = event_loop,
               .start_thread = [&quit_threads](std::function<void()> body) { return quit_threads.start(std::move(body)); }}};
  // Declared after the shell so that it is released first: its handler uses the shell.
  auto instance_guard = std::move(request.instance_guard);
  if (instance_guard) serve_second_starts(*instance_guard, *shell);
  // Taken by the set-up before the service starts: one program, and so one local service, per
  // data directory, whichever runtime folder each start's single-instance guard saw. Declared
  // after the guard so that it is released first: a later start that waited for this instance to
  // end and then took the name finds the data directory free.
  std::unique_ptr<platform::FolderLock> data_directory_lock;

  auto folders = platform::make_known_folders();
  std::shared_ptr<platform::ChildProcesses> processes = 
      platform::make_child_processes(folders->installation_folder().value_or(std::filesystem::path()));
  registry.manage<FirewallOperations>(std::make_shared<FirewallRunner>(platform::make_firewall_host(), processes));
  // Prepared now, off the main thread, so the first completion sound does not wait.
  registry.manage(std::make_shared<AttentionServices>(
      AttentionServices{.identifier = context->config.identifier, .sound = platform::make_sound_player()}));
  SetupSettings settings;
  settings.identifier = context->config.identifier;
  settings.version = context->config.version;
  const SetupServices services{
      .processes = *processes,
      .folders = *folders,
      .registry = registry,
      .environment_variable = process_environment_variable,
      .show_startup_failure =
          [&](const std::string& title, const std::string& message) {
            // The service has stopped, and this start ends once the dialog is closed: while the
            // person reads it, the data directory and the single-instance name are free for the
            // next start, which would otherwise be refused or handed over here.
            data_directory_lock.reset();
            instance_guard.reset();
            show_blocking_message(event_loop, *dialogs, title, message);
          },
      .start_notification_activator =
          [&](const NotificationTargetSlot& slot) {
            const bool registered = context->config.identifier == app_user_model_id &&
                                    platform::is_toast_activator_registered(folders->executable_path());
            return start_toast_activation({.identifier = context->config.identifier,
                                           .registered = registered,
                                           .backend = platform::make_notification_backend(),
                                           .show_main_window = [&shell = *shell] { show_main_window(shell); },
                                           .timings = {}},
                                          slot);
          },
      .register_update_state =
          [&](StateRegistry& states, const std::filesystem::path& data_dir) {
            states.manage(update::load_update_state(data_dir, context->config.identifier, context->config.version,
                                                    releases.host));
          },
      .lock_data_directory =
          [&](const std::filesystem::path& data_dir) -> std::expected<void, platform::FolderLockFailure> {
            data_directory_lock = TRY(platform::lock_folder(data_dir));
            return {};
          },
      .create_main_window =
          [&](const MainWindowRequest& window) -> std::expected<void, std::string> {
            MainWindowSetup setup;
            setup.data_dir = window.data_dir;
            setup.address = window.service_url;
            setup.icon_rgba = context->default_window_icon.rgba;
            setup.icon_width = context->default_window_icon.width;
            setup.icon_height = context->default_window_icon.height;
            setup.build_tray = [&] {
              return build_tray(tray, {.rgba = context->default_window_icon.rgba,
                                       .width = context->default_window_icon.width,
                                       .height = context->default_window_icon.height});
            };
            TRY(create_main_window(*shell, setup));
            return {};
          },
      .start_update_check_loop = [&] { runtime.spawn(run_update_check_loop(registry, runtime)); },
      .prepare_main_window =
          [&](const std::filesystem::path& data_dir) {
            shell->prewarm_web_view(webview_data_directory(data_dir).string());
          },
  };

  const auto setup = [&]() -> std::expected<void, std::string> {
    auto done = request.refuse_beside_silent_instance ? refuse_beside_silent_instance(services, settings)
                                                      : setup_desktop(services, settings);
    // Also when the dialog told the person: a launcher's log keeps what it said.
    if (!done) std::cerr << setup_failed_line << done.error() << '\n';
    return done;
  };
  const int code = event_loop.run(setup,
                                  [&](const platform::RunEvent& event) {
                                    // A quit still stopping the service finishes before the exit work.
                                    if (event.kind == platform::RunEventKind::exit) quit_threads.join();
                                    on_run_event(registry, event, stop_notification_activator);
                                  });
  return code;
}

}  // namespace tarnwey
