/*
 * Carries out the cancel and skip commands on the shared update state and answers with the
 * resulting snapshot. Cancel takes only the inner lock, so it works while another operation holds
 * the slot. Skip takes the slot first, saves the new preferences, and changes the state in memory
 * only if that save succeeds.
 */
#include "desktop_update/update_commands.h"

#include <system_error>

#include "desktop_update/pending_install.h"
#include "desktop_update/release_rules.h"

namespace tarnwey::update {

UpdateSnapshot cancel_desktop_update(UpdateState& state) {
  auto inner = state.inner.lock();
  // Tested and set under one lock. Outside a download the flag stays as it is, though the revision
  // still rises.
  if (inner->snapshot.phase == UpdatePhase::downloading) state.cancel_requested.exchange(true);
  ++inner->snapshot.revision;
  return inner->snapshot;
}

std::expected<UpdateSnapshot, UpdateError> skip_desktop_update(UpdateState& state) {
  auto slot = begin_update_operation(state);
  if (!slot) return std::unexpected(slot.error());
  // This call takes the inner lock itself, so it comes before the lock below.
  const UpdateSnapshot seen = snapshot_update_state(state);
  if (!seen.release) return std::unexpected(UpdateError::manifest_invalid);

  auto inner = state.inner.lock();
  Preferences preferences{.skipped_version = seen.release->version,
                          .last_checked_at = inner->preferences.last_checked_at,
                          .installation_error = std::nullopt};
  // Noted now, because the move below overwrites the old preferences.
  const bool cleared_error = inner->preferences.installation_error.has_value();
  if (persist_update_preferences(state, preferences)) {
    inner->preferences = std::move(preferences);
    auto& snapshot = inner->snapshot;
    snapshot.skipped_version = seen.release->version;
    snapshot.error.reset();
    snapshot.phase = UpdatePhase::available;
    snapshot.blockers.reset();
    snapshot.downloaded_bytes = 0;
    snapshot.total_bytes.reset();
    inner->downloaded_package.reset();
    if (cleared_error) drop_unfinished_install_record(state, *inner);
  } else {
    inner->snapshot.error = std::string(to_string(UpdateError::save_failed));
  }
  ++inner->snapshot.revision;
  UpdateSnapshot answer = inner->snapshot;
  // The lock goes before the slot, as the slot's holder is the only writer meanwhile.
  { [[maybe_unused]] auto released = std::move(inner); }
  slot->release();
  return answer;
}

void drop_unfinished_install_record(const UpdateState& state, const UpdateInner& inner) {
  // Two steps up: from "data/.updates/preferences.json" to "data".
  const std::filesystem::path data_dir = state.preferences_path.parent_path().parent_path();
  const auto record = load_pending_install(data_dir);
  if (!record || !record->has_value()) return;
  // A record for the running version or an older one is kept.
  if (!is_newer_version((*record)->to_version, inner.snapshot.current_version)) return;
  std::error_code ignored;
  std::filesystem::remove(pending_install_path(data_dir), ignored);
}

}  // namespace tarnwey::update
