#pragma once
// The record an install leaves for the next start: ".updates/pending-install.json", telling which
// version was running, which was being installed and which backup holds the data as it was.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_update/update_records.h"

namespace tarnwey::update {

struct PendingInstall {
  std::string from_version;
  std::string to_version;
  std::string backup;  // the backup folder's name, not a path
  bool operator==(const PendingInstall&) const = default;
};

std::filesystem::path pending_install_path(const std::filesystem::path& data_dir);

// The record's file form: compact, keys "fromVersion", "toVersion", "backup" in this order.
std::string serialize_pending_install(const PendingInstall& record);

// The record's text: the three keys as an object, or their values in that order as an array, each
// a text; nothing else. Whether the versions and the folder name agree is checked on loading.
std::optional<PendingInstall> parse_pending_install(std::string_view text);

// Reads the record. No record when it (or a folder on its path) is missing. A record that is a
// link, a folder, anything but a plain file, larger than 4,096 bytes or unreadable, or whose
// versions or backup name do not agree, is "update_save_failed"; a data directory or ".updates"
// that is a link gives the folder check's "update_backup_failed".
std::expected<std::optional<PendingInstall>, UpdateError> load_pending_install(const std::filesystem::path& data_dir);

// Writes the record through its ".tmp" sibling, flushed, then moved over an older record.
// An existing record or temporary that is a link, or any failed step, fails the whole write with
// "update_backup_failed"; the previous record stays until the final move.
std::expected<void, UpdateError> write_pending_install(const std::filesystem::path& data_dir,
                                                     std::string_view from_version, std::string_view to_version,
                                                     const std::filesystem::path& backup_folder);

}  // namespace tarnwey::update
