#pragma once
// The file-system steps that every update path in the data directory goes through, so that no
// update code ever follows a link or opens anything but a plain file or folder there.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "desktop_update/update_error.h"

namespace tarnwey::update {

struct LinkFreeMetadata {
  std::uint64_t size = 0;
  std::filesystem::file_time_type last_write_time;
  bool is_directory = false;
};

// The metadata of the object the path names itself. A link (whether or not its target exists),
// a FIFO, socket or device, or a path whose metadata cannot be read: "update_backup_failed".
std::expected<LinkFreeMetadata, UpdateError> read_link_free_metadata(const std::filesystem::path& path);

// The whole file when it is a plain file (no link) of at most `limit` bytes, also while read.
std::optional<std::string> read_file_bounded(const std::filesystem::path& path, std::uint64_t limit);

// The data directory's ".updates", created (a single folder) when it cannot be examined. The data
// directory must be a folder and no link; an existing ".updates" must be no link.
std::expected<std::filesystem::path, UpdateError> ensure_updates_dir(const std::filesystem::path& data_dir);

}  // namespace tarnwey::update
