#pragma once
// The update install: the command that admits it, and the sequence that obtains and commits the
// local service's lease, waits for the service to close, backs the data up, records the pending
// install and hands the verified package over, restarting the program when the service is gone
// and the install cannot go on.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <asio.hpp>

#include "desktop_update/update_state.h"
#include "platform/local_http.h"
#include "platform/process_control.h"
#include "desktop_update/create_backup.h"

namespace tarnwey {

class AsyncRuntime;
struct DesktopState;

// How the install waits for the local service to end. Tests give their own clock and sleep.
struct ServiceWait {
  std::chrono::milliseconds poll{100};  // how often the clock is read while the service runs
  std::chrono::milliseconds limit{30000};
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Registered at start; the install command finds it as a shared state.
struct UpdateInstallServices {
  std::shared_ptr<platform::ProcessControl> process;
  std::shared_ptr<platform::LocalHttpClient> http;
  std::chrono::milliseconds request_limit{12000};
  ServiceWait wait;
  update::BackupSettings backup;
  // Ends the program through its normal exit; used when a restart after the service has stopped
  // failed, so the program does not stay on with close and quit refused.
  std::function<void()> end_program;
};

// Waits (holding the service lock) for the service to end with status 0, checks its shutdown
// record against `lease` and `version`, marks "backing_up" and makes the backup.
std::expected<std::filesystem::path, update::UpdateError> stop_service_and_backup(
    DesktopState& desktop, update::UpdateState& state, const std::string& lease, const std::string& version,
    const UpdateInstallServices& services);

// Verifies the package once more, stops the notification activator and hands the package over;
// the real hand-off returns only when it failed; a stand-in's hand-off comes back with success.
std::expected<void, update::UpdateError> install_update_blocking(DesktopState& desktop, const update::Metadata& record,
                                                                 const update::AvailableRelease& release,
                                                                 update::PackageBytes package,
                                                                 const UpdateInstallServices& services);

// The command: admits one install and starts its task; answers the snapshot in "preparing".
std::expected<update::UpdateSnapshot, update::UpdateError> install_desktop_update(
    std::shared_ptr<DesktopState> desktop, std::shared_ptr<update::UpdateState> state, AsyncRuntime& runtime,
    std::shared_ptr<const UpdateInstallServices> services);

// The task the command starts: runs the sequence and turns its bare codes into "ready".
asio::awaitable<void> install_update_task(std::shared_ptr<DesktopState> desktop,
                                          std::shared_ptr<update::UpdateState> state, update::OperationSlot slot,
                                          AsyncRuntime& runtime, std::shared_ptr<const UpdateInstallServices> services);

// The sequence, awaited by the install task. Ends with the snapshot (it set the phase itself),
// with a code for the task to return to "ready" with, or not at all (hand-off or restart; with a
// fake process control it then ends with no value).
using InstallEnding = std::optional<std::expected<update::UpdateSnapshot, update::UpdateError>>;
asio::awaitable<InstallEnding> prepare_and_install_update(std::shared_ptr<DesktopState> desktop,
                                                          std::shared_ptr<update::UpdateState> state,
                                                          update::OperationSlot slot, AsyncRuntime& runtime,
                                                          std::shared_ptr<const UpdateInstallServices> services);

}  // namespace tarnwey
