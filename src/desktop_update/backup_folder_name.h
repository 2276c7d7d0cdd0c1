#pragma once
// The names of backup folders ("0.1.35-to-0.1.36-<stamp>").
#include <optional>
#include <string>
#include <string_view>

namespace tarnwey::update {

struct BackupFolderVersions {
  std::string from_version;
  std::string to_version;
  bool operator==(const BackupFolderVersions&) const = default;
};

// Recognises a backup folder by its name (at most 160 bytes): from-version, "-to-", a newer
// to-version, "-" and a positive decimal stamp below 2^128; gives the two versions as written.
std::optional<BackupFolderVersions> parse_backup_folder_name(std::string_view name);

}  // namespace tarnwey::update
