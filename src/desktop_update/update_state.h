#pragma once
// Everything the updater knows, in one shared record built once per run by `load_update_state`
// and registered as a shared state; the small operations through which the update steps read
// and change it; and the snapshot that the update commands answer.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/guarded.h"
#include "desktop_update/release_records.h"
#include "desktop_update/update_records.h"

namespace tarnwey::update {

enum class UpdatePhase {
  idle,
  checking,
  available,
  downloading,
  ready,
  preparing,
  stopping,
  backing_up,
  installing,
  disabled,
  error,
};

// The phase as the page reads it ("idle", "backing_up", ...).
std::string_view phase_word(UpdatePhase phase);

struct ReleaseSummary {
  std::string version;
  std::string notes;
  std::optional<std::string> published_at;
  bool operator==(const ReleaseSummary&) const = default;
};

struct UpdateSnapshot {
  UpdatePhase phase = UpdatePhase::idle;
  std::string current_version;
  std::optional<ReleaseSummary> release;
  std::optional<std::string> skipped_version;
  std::optional<std::uint64_t> last_checked_at;
  std::uint64_t downloaded_bytes = 0;
  std::optional<std::uint64_t> total_bytes;
  std::optional<std::string> error;  // an update error code's text
  std::optional<Blockers> blockers;
  std::uint64_t revision = 0;
  std::optional<BackupProgress> backup;
  bool operator==(const UpdateSnapshot&) const = default;
};

// The downloaded package, shared (never copied) by the download, the verification and the install.
using PackageBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct UpdateInner {
  UpdateSnapshot snapshot;
  Preferences preferences;
  std::optional<AvailableRelease> available_release;
  std::optional<Metadata> verified_release;
  PackageBytes downloaded_package;  // null when no package is held
};

struct UpdateState {
  UpdateState(std::filesystem::path preferences_path, bool enabled, bool started_clean, UpdateInner inner);
  UpdateState(const UpdateState&) = delete;
  UpdateState& operator=(const UpdateState&) = delete;

  const std::filesystem::path preferences_path;
  // The operation slot: set while one update operation runs. Every guard of the slot holds a
  // reference, so a guard outliving the state still clears a live flag.
  const std::shared_ptr<std::atomic<bool>> operation_busy;
  Guarded<UpdateInner> inner;
  const bool enabled;
  const bool started_clean;
  std::atomic<bool> cancel_requested{false};
  std::atomic<bool> startup_confirmed{false};
};

// Builds the state at start-up from the data directory, the application identifier, the
// running version and the build's release host. It never fails: every problem becomes the start
// phase "error" with a code. A build without a release host has updates off, as the preview
// build has: nothing could ever be fetched.
std::shared_ptr<UpdateState> load_update_state(const std::filesystem::path& data_dir, std::string_view identifier,
                                               std::string_view running_version, std::string_view update_host);

// Holds the operation slot; releasing it (destruction included, also while unwinding) clears
// the flag.
class OperationSlot {
 public:
  explicit OperationSlot(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  OperationSlot(OperationSlot&&) noexcept = default;
  OperationSlot& operator=(OperationSlot&& other) noexcept;
  OperationSlot(const OperationSlot&) = delete;
  OperationSlot& operator=(const OperationSlot&) = delete;
  ~OperationSlot() { release(); }

  void release() noexcept;

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

// Takes the slot: "update_disabled" when updates are off (tested first), "update_busy" when
// another operation holds it.
std::expected<OperationSlot, UpdateError> begin_update_operation(UpdateState& state);

UpdateSnapshot snapshot_update_state(UpdateState& state);

// Saves `preferences` to the state's file, creating ".updates" when missing. Callers hold the
// `inner` lock.
std::expected<void, UpdateError> persist_update_preferences(const UpdateState& state, const Preferences& preferences);

// The install failed after the lease was committed: the code is stored as the installation
// error (a failed save is ignored) and shown in the phase "error".
void record_install_failure(UpdateState& state, UpdateError code);

// The install was turned back while the local service still runs: phase "ready" with the code.
UpdateSnapshot return_to_ready(UpdateState& state, UpdateError code);

void publish_backup_progress(UpdateState& state, const BackupProgress& progress);

// The local service has stopped and the backup starts.
UpdateSnapshot mark_backing_up(UpdateState& state);

// The command answer: compact JSON with the eleven keys in their fixed order, nulls written out.
std::string serialize_update_snapshot(const UpdateSnapshot& snapshot);

}  // namespace tarnwey::update
