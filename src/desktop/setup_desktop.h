#pragma once
// The set-up hook: runs once on the main thread as the event loop's first event, before any
// window exists. It prepares the data directory, starts the local service and waits for its
// address, writes "desktop-runtime.json", registers the shared records and opens the main
// window.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/state_registry.h"
#include "desktop/desktop_state.h"
#include "desktop/service_process.h"
#include "platform/child_process.h"
#include "platform/folder_lock.h"
#include "platform/known_folders.h"

namespace tarnwey {

// What the main window is opened with.
struct MainWindowRequest {
  std::filesystem::path data_dir;
  std::string service_url;  // the ready line's address, exactly as received
};

struct SetupServices {
  platform::ChildProcesses& processes;
  const platform::KnownFolders& folders;
  StateRegistry& registry;
  // Reads a variable of this process's environment; none when it is absent.
  std::function<std::optional<std::string>(std::string_view)> environment_variable;
  // Shows the blocking start-up failure dialog with its localised title and message and returns
  // once the user has closed it.
  std::function<void(const std::string& title, const std::string& message)> show_startup_failure;
  // Starts toast activation with the target slot; answers the activator or why there is none.
  std::function<NotificationActivatorOrReason(const NotificationTargetSlot&)> start_notification_activator;
  // Builds the update machinery's starting state from the data directory and registers it.
  std::function<void(StateRegistry&, const std::filesystem::path& data_dir)> register_update_state;
  // Locks the data directory for this program and keeps the lock until the process ends, or
  // until the start-up failure dialog shows; fails at once when another program holds it, and
  // when this user cannot write there.
  std::function<std::expected<void, platform::FolderLockFailure>(const std::filesystem::path& data_dir)>
      lock_data_directory;
  // Creates, dresses and shows the main window (and the tray). Its failure shows no dialog.
  std::function<std::expected<void, std::string>(const MainWindowRequest&)> create_main_window;
  // Starts the periodic update check once the shared records are registered; may be empty.
  std::function<void()> start_update_check_loop;
  // Starts what the main window needs and that does not depend on the service (the web view's
  // processes), once the service has been started and before its ready line; may be empty.
  std::function<void(const std::filesystem::path& data_dir)> prepare_main_window;
};

struct SetupSettings {
  std::string identifier;  // the application identifier
  std::string version;     // the running version
  std::chrono::milliseconds ready_wait{35000};
  StopTimings stop_timings;
};

// Answers success, or the failure's display text (already shown in the dialog when the failure
// calls for one). The caller ends the process with status 101 on failure. The local service
// starts only once the data directory's lock is held; another program holding it ends the set-up
// with the dialog, which names that program by the process id of its runtime record.
std::expected<void, std::string> setup_desktop(const SetupServices& services, const SetupSettings& settings);

// The set-up of a start that another instance, holding the single-instance name, did not take
// over (it is stopped or hung): it tells the person in the start-up failure dialog, naming that
// instance by the process id of the runtime record in this start's data directory where there is
// one, and answers the failure. Nothing is created or started; a data directory that cannot be
// resolved fails as in `setup_desktop`, without the dialog.
std::expected<void, std::string> refuse_beside_silent_instance(const SetupServices& services,
                                                               const SetupSettings& settings);

}  // namespace tarnwey
