/*
 * Takes a downloaded update from the install command to the hand-off of its package. The command
 * takes the operation slot, sets the phase to preparing and spawns the sequence, which asks the
 * service to prepare and commit, waits for its clean exit, backs up the data, writes the
 * pending-install record and hands the verified package over. A failure while the service still
 * runs puts the update back to ready; once the service has ended, the failure is recorded and the
 * program restarts. The update state's lock is taken in short scopes and never held across a
 * co_await.
 */
#include "desktop/update_install.h"

#include <iostream>

#include "common/bounded_file.h"
#include "common/strict_json.h"
#include "common/try.h"
#include "desktop/desktop_state.h"
#include "desktop/update_service_request.h"
#include "desktop_update/package_verification.h"
#include "desktop_update/pending_install.h"
#include "desktop_update/service_lease.h"
#include "native_async/run_blocking.h"
#include "notifications/activator_setup.h"
#include "desktop_update/update_files.h"

namespace tarnwey {

using update::UpdateError;
using update::UpdatePhase;
using update::UpdateSnapshot;
using update::UpdateState;

namespace {

constexpr std::size_t max_shutdown_record_bytes = 1024;

// Holds the service lock for the whole wait, so anything else that locks the service blocks until
// the exit or the deadline.
std::expected<void, UpdateError> wait_for_clean_exit(DesktopState& desktop, const ServiceWait& wait) {
  auto service = desktop.service.lock();
  if (service.poisoned()) return std::unexpected(UpdateError::shutdown_failed);
  platform::ChildProcess* process = service->process();
  if (!process) return std::unexpected(UpdateError::shutdown_failed);
  const auto ended = platform::wait_until(*process, wait.now() + wait.limit, wait.now, wait.poll);
  // Only exit code 0 passes: a wait that failed, a process still running at the deadline and an
  // exit code of 1 all give shutdown_failed.
  if (!ended || !*ended || **ended != 0) return std::unexpected(UpdateError::shutdown_failed);
  return {};
}

// The record is read through links, as the service may keep its data behind one, but only as a
// regular file: a FIFO there would hang the install with close and quit refused.
bool shutdown_record_matches(const std::filesystem::path& data_dir, const std::string& lease,
                             const std::string& version) {
  const auto bytes = read_bounded_file(data_dir / "update-shutdown.json",
                                       {.max_bytes = max_shutdown_record_bytes, .links = LinkPolicy::follow, .require_utf8 = false});
  if (!bytes) return false;
  const auto parsed = parse_strict_json(*bytes);
  if (!parsed) return false;
  // The whole object is compared, so a record with another attempt's lease, a missing field or an
  // extra one does not match.
  const nlohmann::json expected = {{"closed", true}, {"lease", lease}, {"version", version}};
  return *parsed == expected;
}

// Whether the service's process has ended, tested without waiting; none when that cannot be told.
bool service_has_ended(DesktopState& desktop) {
  auto service = desktop.service.lock();
  // False also covers the cases that cannot be told, a poisoned lock or no process, so the caller
  // does not restart on a guess.
  if (service.poisoned() || !service->process()) return false;
  const auto tested = service->process()->wait_for(std::chrono::milliseconds(0));
  return tested && tested->has_value();
}

void set_phase(UpdateState& state, UpdatePhase phase) {
  auto inner = state.inner.lock();
  inner->snapshot.phase = phase;
  ++inner->snapshot.revision;
}

struct Ask {
  std::shared_ptr<DesktopState> desktop;
  std::shared_ptr<const UpdateInstallServices> services;
  AsyncRuntime& runtime;

  asio::awaitable<std::expected<platform::LocalAnswer, UpdateError>> operator()(std::string step, std::string body) const {
    auto work = [desktop = desktop, services = services, step = std::move(step), body = std::move(body)]() mutable {
      return request_update_service(*services->http, desktop->data_dir, desktop->app_origin, step, std::move(body),
                                    services->request_limit);
    };
    auto job = run_blocking(runtime, std::move(work));
    auto answer = co_await std::move(job);
    if (!answer) co_return std::unexpected(UpdateError::service_unavailable);
    co_return std::move(*answer);
  }
};

bool successful(long status) { return status >= 200 && status <= 299; }

// A restart that works does not come back. One that failed must not leave the program on with
// the service gone and close and quit refused: the flag is cleared and the program ends.
void restart_or_end(DesktopState& desktop, const UpdateInstallServices& services) {
  const auto restarted = services.process->restart();
  if (restarted) return;  // a stand-in that only recorded the restart
  std::cerr << "the program could not start again after the update: " << restarted.error() << '\n';
  desktop.ui_busy.store(false);
  if (services.end_program) services.end_program();
}

// The backup goes into ".updates", and a failed install is recorded there: a ".updates" that
// is no folder fails the install before the service is asked to close, while it can be shown.
bool updates_folder_usable(const std::filesystem::path& data_dir) {
  const auto updates = update::ensure_updates_dir(data_dir);
  if (!updates) return false;
  const auto metadata = link_free_metadata(*updates);
  return metadata && metadata->is_directory;
}

}  // namespace

// The order matters: exit code 0 first, then a record naming this lease and version, and only then
// the backup, taken when the service process no longer writes to the data.
std::expected<std::filesystem::path, UpdateError> stop_service_and_backup(DesktopState& desktop, UpdateState& state,
                                                                          const std::string& lease,
                                                                          const std::string& version,
                                                                          const UpdateInstallServices& services) {
  if (auto ended = wait_for_clean_exit(desktop, services.wait); !ended) return std::unexpected(ended.error());
  if (!shutdown_record_matches(desktop.data_dir, lease, version)) return std::unexpected(UpdateError::shutdown_failed);
  update::mark_backing_up(state);
  return update::create_update_backup(desktop.data_dir, version, state, services.backup);
}

// Verifies the same in-memory bytes that it hands off, and does so before the activator is
// stopped, so a package that fails leaves notifications as they were.
std::expected<void, UpdateError> install_update_blocking(DesktopState& desktop, const update::Metadata& record,
                                                         const update::AvailableRelease& release,
                                                         update::PackageBytes package,
                                                         const UpdateInstallServices& services) {
  if (!package) return std::unexpected(UpdateError::signature_invalid);
  TRY(update::verify_artifact(*package, record, release.public_key));
  if (const auto* activator = std::get_if<std::shared_ptr<NotificationActivator>>(&desktop.notification_activator);
      activator && *activator)
    stop_notification_activator(*activator);
  if (!services.process) return std::unexpected(UpdateError::install_failed);
  if (!services.process->hand_off(*package)) return std::unexpected(UpdateError::install_failed);
  return {};
}

// Only starts the install: the slot moves into the spawned task and stays taken after this call
// has answered.
std::expected<UpdateSnapshot, UpdateError> install_desktop_update(std::shared_ptr<DesktopState> desktop,
                                                                  std::shared_ptr<UpdateState> state,
                                                                  AsyncRuntime& runtime,
                                                                  std::shared_ptr<const UpdateInstallServices> services) {
  auto slot = update::begin_update_operation(*state);
  if (!slot) return std::unexpected(slot.error());
  UpdateSnapshot answer;
  {
    auto inner = state->inner.lock();
    // Checked here so that the command can reject at once; the sequence checks again, because the
    // lock is released in between.
    if (!inner->available_release || !inner->verified_release) return std::unexpected(UpdateError::manifest_invalid);
    if (!inner->downloaded_package) return std::unexpected(UpdateError::download_failed);
    auto& snapshot = inner->snapshot;
    snapshot.phase = UpdatePhase::preparing;
    snapshot.error.reset();
    snapshot.blockers.reset();
    snapshot.backup.reset();
    ++snapshot.revision;
    // Copied under the lock, so the answer is the preparing snapshot even if the task has already
    // moved on.
    answer = snapshot;
  }
  try {
    runtime.spawn(install_update_task(std::move(desktop), state, std::move(*slot), runtime, std::move(services)));
  } catch (...) {
    return std::unexpected(UpdateError::busy);
  }
  return answer;
}

// The pointers and the slot are taken by value so that the coroutine frame keeps them after the
// command has returned; the runtime is a reference and must outlive the task.
asio::awaitable<void> install_update_task(std::shared_ptr<DesktopState> desktop, std::shared_ptr<UpdateState> state,
                                          update::OperationSlot slot, AsyncRuntime& runtime,
                                          std::shared_ptr<const UpdateInstallServices> services) {
  std::optional<UpdateError> code;
  try {
    auto sequence = prepare_and_install_update(desktop, state, std::move(slot), runtime, std::move(services));
    const InstallEnding ending = co_await std::move(sequence);
    // Three endings: empty means there is no state to put back, a snapshot needs nothing more, and
    // an error leads to the return to ready below.
    if (ending && !*ending) code = ending->error();
  } catch (...) {
    // Nothing the sequence awaits throws; should it, the install must not stay in "preparing".
    code = UpdateError::service_unavailable;
  }
  if (code) update::return_to_ready(*state, *code);
}

asio::awaitable<InstallEnding> prepare_and_install_update(std::shared_ptr<DesktopState> desktop,
                                                          std::shared_ptr<UpdateState> state,
                                                          update::OperationSlot slot, AsyncRuntime& runtime,
                                                          std::shared_ptr<const UpdateInstallServices> services) {
  // Copied under one lock so that release, record and package belong together; the later steps use
  // these copies, whatever the state holds by then.
  update::AvailableRelease release;
  update::Metadata record;
  update::PackageBytes package;
  {
    auto inner = state->inner.lock();
    if (!inner->available_release || !inner->verified_release) co_return std::unexpected(UpdateError::manifest_invalid);
    if (!inner->downloaded_package) co_return std::unexpected(UpdateError::download_failed);
    release = *inner->available_release;
    record = *inner->verified_release;
    package = inner->downloaded_package;
  }
  const std::string version = record.version;
  const Ask ask{desktop, services, runtime};
  // The slot is released first, so whoever sees the ready phase can begin a new operation at once.
  const auto back_to_ready = [&](UpdateError code) -> InstallEnding {
    slot.release();
    return update::return_to_ready(*state, code);
  };
  if (!updates_folder_usable(desktop->data_dir)) co_return back_to_ready(UpdateError::backup_failed);

  auto prepared = co_await ask("prepare", update::prepare_body(version));
  // A request error, a status such as 409 and an answer without a body are treated alike; no lease
  // is known yet, so there is nothing to cancel.
  if (!prepared || !successful(prepared->status) || !prepared->body) co_return back_to_ready(UpdateError::service_unavailable);
  const auto preparation = update::read_preparation(*prepared->body);
  if (!preparation) co_return back_to_ready(UpdateError::service_unavailable);
  // Pending tasks do not count as an error of the sequence: phase, code and blockers change in one
  // revision and the snapshot is returned as a value, so the task leaves the state as it is.
  if (!preparation->ready) {
    slot.release();
    auto inner = state->inner.lock();
    auto& snapshot = inner->snapshot;
    snapshot.phase = UpdatePhase::ready;
    snapshot.error = std::string(update::to_string(UpdateError::tasks_pending));
    snapshot.blockers = preparation->blockers;
    ++snapshot.revision;
    co_return snapshot;
  }
  if (!preparation->lease) {
    slot.release();
    co_return std::unexpected(UpdateError::service_unavailable);
  }
  std::string lease = *preparation->lease;
  if (!update::is_lease_form(lease)) co_return back_to_ready(UpdateError::service_unavailable);

  // The exchange tests and sets in one step. A flag that was already set belongs to another flow
  // and stays set; only the lease is given back.
  if (desktop->ui_busy.exchange(true)) {
    (void)co_await ask("cancel", update::lease_body(lease));
    co_return back_to_ready(UpdateError::busy);
  }
  auto committed = co_await ask("commit", update::lease_body(lease));
  // Only an answered refusal cancels. With no answer the service may have committed and be
  // closing, so the exit and the shutdown record decide: status 409 cancels, a lost connection
  // does not.
  if (committed && !successful(committed->status)) {
    desktop->ui_busy.store(false);
    (void)co_await ask("cancel", update::lease_body(lease));
    co_return back_to_ready(UpdateError::service_unavailable);
  }
  set_phase(*state, UpdatePhase::stopping);

  auto stop_work = [desktop, state, services, lease = std::move(lease), version] {
    return stop_service_and_backup(*desktop, *state, lease, version, *services);
  };
  auto stop_job = run_blocking(runtime, std::move(stop_work));
  const auto stopped = co_await std::move(stop_job);
  if (!stopped || !*stopped) {
    const UpdateError code = stopped ? stopped->error() : UpdateError::backup_failed;
    update::record_install_failure(*state, code);
    // With the service ended the program cannot simply carry on, so it restarts, and the empty
    // ending tells the task to leave the state alone. Otherwise ui_busy is cleared and the update
    // goes back to ready.
    if (service_has_ended(*desktop)) {
      restart_or_end(*desktop, *services);
      co_return std::nullopt;
    }
    desktop->ui_busy.store(false);
    co_return back_to_ready(code);
  }
  {
    auto inner = state->inner.lock();
    // An earlier install's error is cleared once stop and backup have worked; a failed save does
    // not hold up the install.
    inner->preferences.installation_error.reset();
    (void)update::persist_update_preferences(*state, inner->preferences);
  }

  const std::string from_version = update::snapshot_update_state(*state).current_version;
  // Written before the hand-off, since one that works does not come back; `**stopped` is the
  // backup's path. The service is gone by now, so a failed write leads to a restart and not back
  // to ready.
  if (!update::write_pending_install(desktop->data_dir, from_version, version, **stopped)) {
    update::record_install_failure(*state, UpdateError::backup_failed);
    restart_or_end(*desktop, *services);
    co_return std::nullopt;
  }
  set_phase(*state, UpdatePhase::installing);

  auto install_work = [desktop, services, record, release, package = std::move(package)]() mutable {
    return install_update_blocking(*desktop, record, release, std::move(package), *services);
  };
  auto install_job = run_blocking(runtime, std::move(install_work));
  const auto installed = co_await std::move(install_job);
  // Ours never comes back from a hand-off that worked: one that came back failed, with its own
  // code where it has one.
  update::record_install_failure(*state, installed && !*installed ? installed->error() : UpdateError::install_failed);
  restart_or_end(*desktop, *services);
  co_return std::nullopt;
}

}  // namespace tarnwey
