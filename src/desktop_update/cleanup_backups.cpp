/*
 * Confirms a start after an update and removes the backups that are no longer needed. The start-up
 * check compares the pending record with the running version, then scans the backups folder. It
 * clears the pending record and writes the success record only when no removal failed. For each
 * backup, its location, its manifest if there is one and its whole tree are checked first, so
 * deletion is the last step.
 */
#include "desktop_update/cleanup_backups.h"

#include <algorithm>

#include "common/bounded_file.h"
#include "common/link_free_tree.h"
#include "common/semantic_version.h"
#include "common/text.h"
#include "desktop_update/pending_install.h"
#include "desktop_update/backup_folder_name.h"
#include "desktop_update/backup_records.h"
#include "desktop_update/update_files.h"

namespace tarnwey::update {
namespace {

std::unexpected<UpdateError> cleanup_failed() { return std::unexpected(UpdateError::backup_cleanup_failed); }

// Compares whole names, so "/d/b10" does not begin with "/d/b1" as it would in a text comparison.
// A path equal to the prefix passes.
bool begins_with(const std::filesystem::path& path, const std::filesystem::path& prefix) {
  auto part = path.begin();
  for (const auto& expected : prefix) {
    if (part == path.end() || *part != expected) return false;
    ++part;
  }
  return true;
}

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

// Answers true when every backup due for removal is gone or there was none, and false when at
// least one could not be removed. An error means the scan itself had to stop.
std::expected<bool, UpdateError> remove_old_backups(const std::filesystem::path& data_dir,
                                                    const SemanticVersion& running) {
  const std::filesystem::path backups = data_dir / ".updates" / "backups";
  std::error_code error;
  const bool exists = std::filesystem::exists(backups, error);
  if (error) return cleanup_failed();
  if (!exists) return true;
  // Each level is checked by itself, because a link at any of the three would lead the removal to
  // another place.
  for (const auto& path : {data_dir, data_dir / ".updates", backups}) {
    const auto metadata = link_free_metadata(path);
    if (!metadata) return std::unexpected(UpdateError::backup_failed);
    if (!metadata->is_directory) return cleanup_failed();
  }
  const auto canonical_data = resolved_path(data_dir);
  const auto canonical_backups = resolved_path(backups);
  if (!canonical_data || !canonical_backups || *canonical_data / ".updates" / "backups" != *canonical_backups)
    return cleanup_failed();

  std::filesystem::directory_iterator listing(backups, error);
  if (error) return cleanup_failed();
  std::size_t failures = 0;
  for (const std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) return cleanup_failed();
    const std::string name = listing->path().filename().native();
    // Entries whose names are not of the backup form are left in place and do not count as
    // failures.
    if (!is_valid_utf8(name)) continue;
    const auto versions = parse_backup_folder_name(name);
    if (!versions) continue;
    const auto target = parse_semantic_version(versions->to_version);
    if (!target) return cleanup_failed();
    // Only backups made for a version above the running one are kept. With 1.4.0 running, a backup
    // for 1.5.0 stays, while those for 1.4.0 and 1.3.0 go.
    if (compare_precedence(*target, running) == std::weak_ordering::greater) continue;
    // One stubborn backup does not stop the others from being removed; it only turns the final
    // answer to false.
    if (!cleanup_update_backups(listing->path(), *canonical_backups, versions->from_version, versions->to_version))
      ++failures;
  }
  if (error) return cleanup_failed();
  return failures == 0;
}

}  // namespace

// Recurses depth first and stops at the first problem. `visited` is shared by the whole recursion
// and includes the starting path, so a folder with two files counts 3. The caller must start it at
// 0 and pass `root` already resolved, since resolved paths are compared with it.
std::expected<void, UpdateError> check_backup_tree(const std::filesystem::path& root,
                                                   const std::filesystem::path& path, std::uint64_t& visited) {
  if (++visited > max_backup_tree_paths) return cleanup_failed();
  const auto metadata = link_free_metadata(path);
  if (!metadata) return std::unexpected(UpdateError::backup_failed);
  const auto resolved = resolved_path(path);
  if (!resolved || !begins_with(*resolved, root)) return cleanup_failed();
  if (!metadata->is_directory) return {};
  std::error_code error;
  std::filesystem::directory_iterator listing(path, error);
  if (error) return cleanup_failed();
  for (const std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) return cleanup_failed();
    if (auto checked = check_backup_tree(root, listing->path(), visited); !checked) return checked;
  }
  if (error) return cleanup_failed();
  return {};
}

std::expected<void, UpdateError> cleanup_update_backups(const std::filesystem::path& folder,
                                                        const std::filesystem::path& backups,
                                                        std::string_view from_version, std::string_view to_version) {
  const auto metadata = link_free_metadata(folder);
  if (!metadata) return std::unexpected(UpdateError::backup_failed);
  if (!metadata->is_directory) return cleanup_failed();
  const auto resolved = resolved_path(folder);
  // The folder must sit directly in `backups`. The comparison is by plain path, so `backups` has
  // to be canonical already.
  if (!resolved || !resolved->is_absolute() || !resolved->has_parent_path() || resolved->parent_path() != backups)
    return cleanup_failed();

  const std::filesystem::path manifest = folder / "backup-manifest.json";
  std::error_code error;
  const bool has_manifest = std::filesystem::exists(manifest, error);
  if (error) return cleanup_failed();
  // A missing manifest is accepted: it is written last, so a backup cut off midway has none and
  // can still be removed. When present, it must agree with the versions taken from the folder's
  // name.
  if (has_manifest) {
    const auto manifest_metadata = link_free_metadata(manifest);
    if (!manifest_metadata) return std::unexpected(UpdateError::backup_failed);
    if (manifest_metadata->is_directory || manifest_metadata->size > max_backup_manifest_bytes) return cleanup_failed();
    const auto bytes = read_bounded_file(
        manifest, {.max_bytes = max_backup_manifest_bytes, .links = LinkPolicy::refuse, .require_utf8 = false});
    if (!bytes) return cleanup_failed();
    const auto header = read_backup_header(*bytes);
    if (!header || header->schema_version != 1 || header->from_version != from_version ||
        header->to_version != to_version)
      return cleanup_failed();
  }
  // The whole tree is examined before anything is deleted, so a refusal leaves the backup
  // complete.
  std::uint64_t visited = 0;
  if (auto checked = check_backup_tree(*resolved, folder, visited); !checked) return checked;
  // The tree check can take a while, so the folder is resolved again to notice if it was replaced
  // meanwhile.
  const auto again = resolved_path(folder);
  if (!again || *again != *resolved) return cleanup_failed();
  if (!remove_tree_link_free(backups, folder.filename().native())) return cleanup_failed();
  return {};
}

std::expected<bool, UpdateError> post_update_startup_check(const std::filesystem::path& data_dir, UpdateState& state,
                                                           const std::function<bool()>& service_available,
                                                           const WallClock& clock) {
  // Asked before any file is touched, so an unavailable service leaves the backups and records as
  // they were.
  if (!service_available()) return std::unexpected(UpdateError::service_unavailable);
  const auto pending = load_pending_install(data_dir);
  if (!pending) return std::unexpected(pending.error());
  const std::string running_text = snapshot_update_state(state).current_version;
  // A pending record naming the running version passes; a different one is judged by
  // `is_newer_version`. A refusal here comes before any backup is removed.
  if (*pending && (*pending)->to_version != running_text && !is_newer_version(running_text, (*pending)->to_version))
    return std::unexpected(UpdateError::save_failed);
  const auto running = parse_release_version(running_text);
  if (!running || !is_canonical_version(running_text)) return cleanup_failed();
  if (!data_dir.is_absolute()) return cleanup_failed();

  const auto removed = remove_old_backups(data_dir, *running);
  if (!removed) return std::unexpected(removed.error());
  // Returning here keeps the pending record and leaves the start unconfirmed, so a later check can
  // try the removal again.
  if (!*removed) return false;

  if (const auto updates = ensure_updates_dir(data_dir); !updates) return std::unexpected(updates.error());
  if (*pending) {
    // The record is read again after the cleanup and must equal the one judged above, so a record
    // written meanwhile is not deleted. A file already gone at the removal also counts as a
    // failure.
    const auto again = load_pending_install(data_dir);
    if (!again) return std::unexpected(again.error());
    if (!*again || **again != **pending) return std::unexpected(UpdateError::save_failed);
    std::error_code error;
    if (!std::filesystem::remove(pending_install_path(data_dir), error) || error)
      return std::unexpected(UpdateError::save_failed);
  }
  const nlohmann::json record = {
      {"backupCleanupComplete", true}, {"confirmedAt", unix_millis_now(clock)}, {"version", running_text}};
  if (auto written = write_json_atomically(data_dir / ".updates" / "startup-success.json", record); !written)
    return std::unexpected(written.error());
  // Set last, so the flag is true only after the success record has been written.
  state.startup_confirmed.store(true);
  return true;
}

}  // namespace tarnwey::update
