// Builds the update state once per run: whether updates are possible, the stored preferences,
// what a pending install from the previous run means, and the start phase.
#include "app/identity.gen.h"
#include "common/bounded_file.h"
#include "desktop_update/pending_install.h"
#include "desktop_update/release_rules.h"
#include "desktop_update/update_state.h"
#include "desktop_update/update_files.h"

namespace tarnwey::update {
namespace {

constexpr std::size_t max_preferences_bytes = 4096;

// The stored preferences: none when the file is not there, an error when it is there but bad.
std::expected<Preferences, UpdateError> read_stored_preferences(const std::filesystem::path& data_dir) {
  // A link (at the file or at ".updates"), FIFO, socket or device is bad, and is never opened.
  const auto bytes = read_bounded_file_below(data_dir, std::filesystem::path(".updates") / "preferences.json",
                                             {.max_bytes = max_preferences_bytes, .links = LinkPolicy::refuse, .require_utf8 = false});
  // Has to come before the general test, which would turn a first start without a file into
  // save_failed.
  if (!bytes && bytes.error() == ReadFailure::missing) return Preferences{};
  if (!bytes) return std::unexpected(UpdateError::save_failed);
  auto preferences = read_preferences(*bytes);
  if (!preferences) return std::unexpected(UpdateError::save_failed);
  // One bad version rejects the whole file, so no other value from it is used either.
  if (preferences->skipped_version && !is_canonical_version(*preferences->skipped_version)) {
    return std::unexpected(UpdateError::save_failed);
  }
  return std::move(*preferences);
}

bool install_completed(const PendingInstall& record, std::string_view running_version) {
  // With a pending 1.5.0, a running 1.5.0 or 1.6.0 counts as completed and 1.4.2 does not.
  return record.to_version == running_version || is_newer_version(running_version, record.to_version);
}

}  // namespace

// Gives a state in each case: a failure while loading becomes the phase and error of the snapshot.
std::shared_ptr<UpdateState> load_update_state(const std::filesystem::path& data_dir, std::string_view identifier,
                                               std::string_view running_version, std::string_view update_host) {
  // One unmet condition disables updates for the whole run, and then none of the stored files is
  // read.
  const bool enabled =
      !update_host.empty() && identifier != identity::preview_identifier && is_canonical_version(running_version);
  const std::filesystem::path preferences_path = data_dir / ".updates" / "preferences.json";

  Preferences preferences;
  std::optional<UpdateError> start_error;
  if (enabled) {
    // After a failed read the defaults stay in place and the pending install is still looked at.
    if (auto stored = read_stored_preferences(data_dir)) preferences = std::move(*stored);
    else start_error = stored.error();

    const auto pending = load_pending_install(data_dir);
    if (!pending) {
      // Replaces an error from the preferences, as a failed save below does; the latest one is
      // shown.
      start_error = pending.error();
    } else if (pending->has_value()) {
      if (install_completed(**pending, running_version)) {
        // The install arrived, so an error stored by an earlier attempt no longer holds.
        preferences.installation_error.reset();
      } else if (!preferences.installation_error) {
        // Fills in a reason where none was stored; an error recorded earlier is kept.
        preferences.installation_error = std::string(to_string(UpdateError::install_incomplete));
      }
      // Saved at once, so that a later start still finds the outcome.
      if (auto saved = save_update_preferences(preferences_path, preferences); !saved) start_error = saved.error();
    }
  }

  UpdateInner inner;
  UpdateSnapshot& snapshot = inner.snapshot;
  bool started_clean = true;
  if (!enabled) {
    snapshot.phase = UpdatePhase::disabled;
  } else if (start_error) {
    // A failure of this start outranks an installation error stored earlier.
    snapshot.phase = UpdatePhase::error;
    snapshot.error = std::string(to_string(*start_error));
    started_clean = false;
  } else if (preferences.installation_error) {
    snapshot.phase = UpdatePhase::error;
    snapshot.error = preferences.installation_error;
    started_clean = false;
  } else {
    snapshot.phase = UpdatePhase::idle;
  }
  snapshot.current_version = std::string(running_version);
  snapshot.skipped_version = preferences.skipped_version;
  snapshot.last_checked_at = preferences.last_checked_at;
  // Moved last, because the lines above still read from it.
  inner.preferences = std::move(preferences);
  return std::make_shared<UpdateState>(preferences_path, enabled, started_clean, std::move(inner));
}

}  // namespace tarnwey::update
