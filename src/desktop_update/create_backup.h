#pragma once
// The pre-update backup: a copy of the selected files of the data directory in a new folder of
// ".updates/backups", each digested while copied and checked unchanged afterwards, with a manifest
// written last.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop_update/update_state.h"
#include "desktop_update/backup_walk.h"

namespace tarnwey::update {

struct BackupFileEntry {
  std::uint64_t bytes = 0;
  std::string path;  // relative, "/" between names, U+FFFD for each byte that is not UTF-8
  std::string sha256;
};

nlohmann::json backup_files_to_json(const std::vector<BackupFileEntry>& files);

struct BackupSettings {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::chrono::milliseconds report_interval{200};
  DependencyCheck dependencies;  // none: every engine configuration folder is copied in full
  // Called after each piece of a file has been copied; tests change the source there.
  std::function<void(const std::filesystem::path& relative)> after_piece;
};

// Makes the backup for installing `target_version` over the state's running version and answers
// the new folder's path. Every failure is "update_backup_failed"; a backup that fails removes the
// folder it made (without following links), so a failed attempt leaves no space taken.
std::expected<std::filesystem::path, UpdateError> create_update_backup(const std::filesystem::path& data_dir,
                                                                       std::string_view target_version,
                                                                       UpdateState& state,
                                                                       const BackupSettings& settings = {});

}  // namespace tarnwey::update
