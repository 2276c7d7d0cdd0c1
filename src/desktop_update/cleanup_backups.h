#pragma once
// Removal of old pre-update backups once an updated start is confirmed, and the start-up check
// that chooses them.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>

#include "desktop_update/release_rules.h"
#include "desktop_update/update_state.h"

namespace tarnwey::update {

inline constexpr std::uint64_t max_backup_manifest_bytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t max_backup_tree_paths = 400001;

// Checks that everything below `path` is a plain file or folder resolving inside `root`; counts
// each path examined in `visited` and refuses past `max_backup_tree_paths`.
std::expected<void, UpdateError> check_backup_tree(const std::filesystem::path& root,
                                                   const std::filesystem::path& path, std::uint64_t& visited);

// Removes the backup folder `folder` (listed in the canonical backups folder `backups`) after its
// manifest, when present, names the expected versions and nothing inside it is a link or leads
// outside it. The removal itself never follows a link.
std::expected<void, UpdateError> cleanup_update_backups(const std::filesystem::path& folder,
                                                        const std::filesystem::path& backups,
                                                        std::string_view from_version, std::string_view to_version);

// The post-update start-up check: `service_available` tells whether no close, quit or install
// flow runs and the local service still runs. Answers true once old backups, the pending record
// and the success record are dealt with, false when some backup resisted removal.
std::expected<bool, UpdateError> post_update_startup_check(const std::filesystem::path& data_dir, UpdateState& state,
                                                           const std::function<bool()>& service_available,
                                                           const WallClock& clock = std::chrono::system_clock::now);

}  // namespace tarnwey::update
