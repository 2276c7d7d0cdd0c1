/*
 * Answers the update commands by name, working on the UpdateState it finds in the registry.
 * Snapshot, cancel and skip finish within the call; check, download, install and confirmation run
 * as coroutines, with the manifest fetch and the post-update check moved to run_blocking. Snapshot
 * results pass through one conversion, to JSON or to a rejected code. The check command and the
 * background loop share one check, told apart by its manual flag. Registry and runtime are held by
 * reference and must outlive the coroutines.
 */
#include "desktop/update_command_bodies.h"

#include <array>

#include "desktop/application_updater.h"
#include "desktop/command_table.h"
#include "desktop/desktop_state.h"
#include "desktop/update_install.h"
#include "desktop_update/check_update.h"
#include "desktop_update/download_update.h"
#include "desktop_update/update_commands.h"
#include "native_async/async_runtime.h"
#include "native_async/run_blocking.h"
#include "desktop_update/cleanup_backups.h"

namespace tarnwey {
namespace {

using update::UpdateError;
using update::UpdateSnapshot;
using update::UpdateState;

// Only decides whether a name belongs here; the run functions compare the names again, so a new
// command needs an entry here and a branch there.
constexpr std::array<std::string_view, 7> update_commands = {
    "desktop_update_snapshot", "check_desktop_update",   "skip_desktop_update",     "download_desktop_update",
    "cancel_desktop_update",   "install_desktop_update", "confirm_desktop_startup",
};

CommandAnswer answer(const std::expected<UpdateSnapshot, UpdateError>& result) {
  if (!result) return std::unexpected(std::string(update::to_string(result.error())));
  return nlohmann::json::parse(update::serialize_update_snapshot(*result));
}

CommandAnswer no_update_state() { return std::unexpected(std::string(not_available_text)); }

// The captures live in the returned callable, not in the coroutine it makes, so the callable must
// stay alive until that coroutine has finished.
update::ManifestQuery manifest_query(std::shared_ptr<const ApplicationUpdater> updater, AsyncRuntime& runtime,
                                     std::string running_version) {
  return [updater = std::move(updater), &runtime, running_version = std::move(running_version)]()
             -> asio::awaitable<update::ManifestOutcome> {
    if (!updater) co_return std::unexpected(UpdateError::manifest_invalid);
    auto work = [updater, running_version, &runtime] {
      update::ManifestQuerySettings settings;
      settings.stop = [&runtime] { return runtime.stopping(); };
      return update::fetch_update_manifest_blocking(*updater, running_version, settings);
    };
    auto job = run_blocking(runtime, std::move(work));
    auto outcome = co_await std::move(job);
    // A job that gives no outcome becomes check_failed, while the fetch's own error passes on
    // unchanged.
    if (!outcome) co_return std::unexpected(UpdateError::check_failed);
    co_return std::move(*outcome);
  };
}

asio::awaitable<std::expected<UpdateSnapshot, UpdateError>> check(const StateRegistry& registry, AsyncRuntime& runtime,
                                                                  std::shared_ptr<UpdateState> state, bool manual) {
  // The version is read under a temporary lock that ends with this statement, so it is not held
  // while the check is awaited.
  auto query = manifest_query(registry.try_get<ApplicationUpdater>(), runtime, state->inner.lock()->snapshot.current_version);
  auto checked = update::check_for_update(std::move(state), manual, std::move(query));
  co_return co_await std::move(checked);
}

// The post-update check needs a running service and no close, quit or install flow.
bool service_available(DesktopState& desktop) {
  // Tested before the lock: an install keeps the service locked while it waits for the exit, with
  // this flag set, and this check would otherwise block on it.
  if (desktop.ui_busy.load()) return false;
  auto service = desktop.service.lock();
  if (service.poisoned() || !service->process()) return false;
  const auto tested = service->process()->wait_for(std::chrono::milliseconds(0));
  // A test that worked and found no exit value means still running; a failed test counts as
  // unavailable.
  return tested && !tested->has_value();
}

asio::awaitable<CommandAnswer> confirmation(const StateRegistry& registry, AsyncRuntime& runtime,
                                            std::shared_ptr<UpdateState> state) {
  if (!state->enabled || !state->started_clean || state->startup_confirmed.load()) co_return nlohmann::json(true);
  auto slot = update::begin_update_operation(*state);
  if (!slot) co_return std::unexpected(std::string(update::to_string(slot.error())));
  auto work = [desktop = required_desktop_state(registry), state, slot = std::move(*slot)]() mutable {
    // Moved out of the closure so that the slot is held for exactly as long as this check runs,
    // not as long as the job object exists.
    const update::OperationSlot held = std::move(slot);
    return update::post_update_startup_check(desktop->data_dir, *state, [&] { return service_available(*desktop); });
  };
  auto job = run_blocking(runtime, std::move(work));
  // The outer level is the job, the inner one the check: a lost job gives backup_cleanup_failed, a
  // failed check its own code, and otherwise the check's true or false is the answer.
  const auto checked = co_await std::move(job);
  if (!checked) co_return std::unexpected(std::string(update::to_string(UpdateError::backup_cleanup_failed)));
  if (!*checked) co_return std::unexpected(std::string(update::to_string(checked->error())));
  co_return nlohmann::json(**checked);
}

}  // namespace

bool is_update_command(std::string_view name) {
  for (const auto command : update_commands) {
    if (command == name) return true;
  }
  return false;
}

// An empty optional means only that the name is not handled here; a missing state is a real
// answer, a rejection.
std::optional<CommandAnswer> run_update_command_inline(const StateRegistry& registry, std::string_view name) {
  if (name != "desktop_update_snapshot" && name != "cancel_desktop_update" && name != "skip_desktop_update")
    return std::nullopt;
  const auto state = registry.try_get<UpdateState>();
  if (!state) return no_update_state();
  if (name == "desktop_update_snapshot") return answer(update::snapshot_update_state(*state));
  if (name == "cancel_desktop_update") return answer(update::cancel_desktop_update(*state));
  return answer(update::skip_desktop_update(*state));
}

// `name` is a view and the coroutine body does not run until it is awaited or spawned, so the
// characters must live until the comparisons are done.
asio::awaitable<CommandAnswer> run_update_command_task(const StateRegistry& registry, AsyncRuntime& runtime,
                                                       std::string_view name) {
  const auto state = registry.try_get<UpdateState>();
  if (!state) co_return no_update_state();
  if (name == "check_desktop_update") {
    auto checked = check(registry, runtime, state, true);
    co_return answer(co_await std::move(checked));
  }
  if (name == "download_desktop_update") {
    auto downloaded = update::download_desktop_update(
        state, update::DownloadServices{.runtime = runtime,
                                        .updater = registry.try_get<ApplicationUpdater>(),
                                        .tick = std::chrono::milliseconds(40),
                                        .before_verification = {}});
    co_return answer(co_await std::move(downloaded));
  }
  if (name == "install_desktop_update") {
    const auto services = registry.try_get<UpdateInstallServices>();
    if (!services) {
      if (!state->enabled) co_return std::unexpected(std::string(update::to_string(UpdateError::disabled)));
      co_return no_update_state();
    }
    // Answers the snapshot in phase preparing once the sequence is spawned; how the install goes
    // on shows only in later snapshots.
    co_return answer(install_desktop_update(required_desktop_state(registry), state, runtime, services));
  }
  if (name == "confirm_desktop_startup") {
    auto confirmed = confirmation(registry, runtime, state);
    co_return co_await std::move(confirmed);
  }
  co_return no_update_state();
}

asio::awaitable<void> run_update_check_loop(const StateRegistry& registry, AsyncRuntime& runtime) {
  try {
    // The states are looked up anew at each call: with no desktop state the loop counts as not
    // busy, and with no update state the check does nothing.
    update::CheckLoopServices services{
        .update_state = [&registry] { return registry.try_get<UpdateState>(); },
        .ui_busy =
            [&registry] {
              const auto desktop = registry.try_get<DesktopState>();
              return desktop && desktop->ui_busy.load();
            },
        .check = [&registry, &runtime]() -> asio::awaitable<void> {
          if (auto state = registry.try_get<UpdateState>()) {
            auto checked = check(registry, runtime, std::move(state), false);
            (void)co_await std::move(checked);
          }
        },
        .sleep = {},
    };
    auto loop = update::update_check_loop(std::move(services));
    co_await std::move(loop);
  } catch (...) {
    // The loop ends with the process; nothing of it is reported.
  }
}

}  // namespace tarnwey
