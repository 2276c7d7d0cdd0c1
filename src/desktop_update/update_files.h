#pragma once
// The file-system steps that every update path in the data directory goes through, so that no
// update code ever follows a link or opens anything but a plain file or folder there.
#include <expected>
#include <filesystem>

#include "desktop_update/update_error.h"

namespace tarnwey::update {

// The data directory's ".updates", created (a single folder) when it cannot be examined. The data
// directory must be a folder and no link; an existing ".updates" must be no link.
std::expected<std::filesystem::path, UpdateError> ensure_updates_dir(const std::filesystem::path& data_dir);

}  // namespace tarnwey::update
