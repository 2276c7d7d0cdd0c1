#pragma once
// Where the tray icon's image lives: the indicator hands the tray host a file, so the image is
// written into a folder of this process, "tarnwey-tray-<process id>", in the private runtime
// folder. A program that was killed leaves its folder behind; the next one removes it.
#include <expected>
#include <filesystem>
#include <string>

namespace tarnwey::platform {

// Removes the icon folders in `base` of processes that no longer run.
void remove_stale_tray_icon_folders(const std::filesystem::path& base);

// Removes the stale folders, then creates (afresh) this process's own in `base`.
std::expected<std::filesystem::path, std::string> create_tray_icon_folder(const std::filesystem::path& base);

}  // namespace tarnwey::platform
