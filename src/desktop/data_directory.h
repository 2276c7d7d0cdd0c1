#pragma once
// Where the program and the local service keep their files: "TARNWEY_DATA_DIR" when it is set,
// else the per-user data folder joined with the application identifier and "workspace".
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/known_folders.h"

namespace tarnwey {

inline constexpr std::string_view data_dir_not_absolute = "TARNWEY_DATA_DIR 必须是绝对路径";

// Fails with the folder facility's text, or "TARNWEY_DATA_DIR 必须是绝对路径" when the result
// (from either source) is not absolute; an empty "TARNWEY_DATA_DIR" counts as set.
std::expected<std::filesystem::path, std::string> resolve_data_directory(
    const std::optional<std::string>& configured, const platform::KnownFolders& folders,
    std::string_view identifier);

// Creates the folder and its missing parents; fails with the system's text.
std::expected<void, std::string> create_data_directory(const std::filesystem::path& data_dir);

}  // namespace tarnwey
