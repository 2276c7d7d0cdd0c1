#pragma once
// The update commands that run on the main thread (snapshot, cancel, skip), and the clean-up
// of an unfinished install's record once its stored error has been cleared.
#include <expected>

#include "desktop_update/update_state.h"

namespace tarnwey::update {

UpdateSnapshot cancel_desktop_update(UpdateState& state);

// Rejects with "update_disabled", "update_busy" or "update_manifest_invalid"; a failed save is
// answered in the snapshot's `error`.
std::expected<UpdateSnapshot, UpdateError> skip_desktop_update(UpdateState& state);

// Called under the `inner` lock right after preferences without the installation error that
// they held were saved: an install record for a version newer than the running one would bring
// "update_install_incomplete" back at the next start, so it goes. Failures change nothing.
void drop_unfinished_install_record(const UpdateState& state, const UpdateInner& inner);

}  // namespace tarnwey::update
