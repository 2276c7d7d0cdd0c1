/*
 * Keeps the updater's shared state consistent by two separate means. The operation slot admits one
 * operation at a time and is held across all its steps, while the inner lock covers each short
 * read or change of the snapshot and preferences. The steps here that change the snapshot raise
 * its revision under that lock, so two copies can be told apart and put in order. The last
 * function turns such a copy into JSON text.
 */
#include "desktop_update/update_state.h"

#include "desktop_update/update_files.h"

namespace tarnwey::update {

std::string_view phase_word(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::idle: return "idle";
    case UpdatePhase::checking: return "checking";
    case UpdatePhase::available: return "available";
    case UpdatePhase::downloading: return "downloading";
    case UpdatePhase::ready: return "ready";
    case UpdatePhase::preparing: return "preparing";
    case UpdatePhase::stopping: return "stopping";
    case UpdatePhase::backing_up: return "backing_up";
    case UpdatePhase::installing: return "installing";
    case UpdatePhase::disabled: return "disabled";
    case UpdatePhase::error: return "error";
  }
  return "error";
}

// The busy flag is a shared object of its own, handed to the slot by begin_update_operation. In
// the initialisers, the names in parentheses are the parameters, which hide the members of the
// same name.
UpdateState::UpdateState(std::filesystem::path preferences_path, bool enabled, bool started_clean, UpdateInner inner)
    : preferences_path(std::move(preferences_path)),
      operation_busy(std::make_shared<std::atomic<bool>>(false)),
      inner(std::move(inner)),
      enabled(enabled),
      started_clean(started_clean) {}

OperationSlot& OperationSlot::operator=(OperationSlot&& other) noexcept {
  if (this != &other) {
    // The slot held so far must be freed first, or its flag would stay true and later operations
    // would be answered as busy. The self-assignment test keeps a slot from giving itself up.
    release();
    flag_ = std::move(other.flag_);
  }
  return *this;
}

// A second call does nothing, as the pointer is empty by then. The release order pairs with the
// exchange in begin_update_operation, so the next holder sees what this one wrote.
void OperationSlot::release() noexcept {
  if (flag_) flag_->store(false, std::memory_order_release);
  flag_.reset();
}

std::expected<OperationSlot, UpdateError> begin_update_operation(UpdateState& state) {
  if (!state.enabled) return std::unexpected(UpdateError::disabled);
  // Test and set are one atomic step: of two callers at once, one reads false and gets the slot,
  // the other reads true and is busy.
  if (state.operation_busy->exchange(true, std::memory_order_acq_rel)) return std::unexpected(UpdateError::busy);
  return OperationSlot(state.operation_busy);
}

// The temporary lock lasts until the end of the full expression, so the copy is complete before it
// is let go.
UpdateSnapshot snapshot_update_state(UpdateState& state) { return state.inner.lock()->snapshot; }

// Takes no lock, so callers can run it while they hold the inner one.
std::expected<void, UpdateError> persist_update_preferences(const UpdateState& state, const Preferences& preferences) {
  const std::filesystem::path updates_dir = state.preferences_path.parent_path();
  // Both "preferences.json" and ".updates/preferences.json" are refused, as neither names a data
  // directory above the updates folder.
  if (updates_dir.empty() || !updates_dir.has_parent_path()) return std::unexpected(UpdateError::save_failed);
  // A folder failure is reported as a failed save, while codes from the save itself pass through
  // unchanged.
  if (!ensure_updates_dir(updates_dir.parent_path())) return std::unexpected(UpdateError::save_failed);
  return save_update_preferences(state.preferences_path, preferences);
}

void record_install_failure(UpdateState& state, UpdateError code) {
  auto inner = state.inner.lock();
  inner->preferences.installation_error = std::string(to_string(code));
  // A failed save still shows the failure now; the next start then lacks the stored code.
  (void)persist_update_preferences(state, inner->preferences);
  inner->snapshot.phase = UpdatePhase::error;
  inner->snapshot.error = std::string(to_string(code));
  ++inner->snapshot.revision;
}

// Only phase and error change; the release and the byte counts in the snapshot stay.
UpdateSnapshot return_to_ready(UpdateState& state, UpdateError code) {
  auto inner = state.inner.lock();
  inner->snapshot.phase = UpdatePhase::ready;
  inner->snapshot.error = std::string(to_string(code));
  ++inner->snapshot.revision;
  return inner->snapshot;
}

void publish_backup_progress(UpdateState& state, const BackupProgress& progress) {
  auto inner = state.inner.lock();
  inner->snapshot.backup = progress;
  ++inner->snapshot.revision;
}

UpdateSnapshot mark_backing_up(UpdateState& state) {
  auto inner = state.inner.lock();
  inner->snapshot.phase = UpdatePhase::backing_up;
  ++inner->snapshot.revision;
  return inner->snapshot;
}

std::string serialize_update_snapshot(const UpdateSnapshot& snapshot) {
  using Json = nlohmann::ordered_json;
  // Absent values are written as null, so each key is present in every answer.
  const auto optional_text = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
  const auto optional_number = [](const std::optional<std::uint64_t>& n) { return n ? Json(*n) : Json(nullptr); };

  Json release = nullptr;
  if (snapshot.release) {
    release = Json::object();
    release["version"] = snapshot.release->version;
    release["notes"] = snapshot.release->notes;
    release["publishedAt"] = optional_text(snapshot.release->published_at);
  }
  Json object = Json::object();
  object["phase"] = std::string(phase_word(snapshot.phase));
  object["currentVersion"] = snapshot.current_version;
  object["release"] = std::move(release);
  object["skippedVersion"] = optional_text(snapshot.skipped_version);
  object["lastCheckedAt"] = optional_number(snapshot.last_checked_at);
  object["downloadedBytes"] = snapshot.downloaded_bytes;
  object["totalBytes"] = optional_number(snapshot.total_bytes);
  object["error"] = optional_text(snapshot.error);
  object["blockers"] = serialize_blockers(snapshot.blockers);
  object["revision"] = snapshot.revision;
  object["backup"] = serialize_backup_progress(snapshot.backup);
  // The answer must always be written; a text that is not UTF-8 (none is expected) is mended.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarnwey::update
