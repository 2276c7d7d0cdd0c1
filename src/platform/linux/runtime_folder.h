#pragma once
// The user's private folder for what lives as long as the program runs (the single-instance
// socket, the tray icon's image).
#include <expected>
#include <filesystem>
#include <string>

namespace tarnwey::platform {

// $XDG_RUNTIME_DIR when it is the user's private folder; otherwise (root without a login
// session, for instance) a folder of the user's own under the temporary folder, created when
// missing, and when another user holds that name, "tarnwey-runtime" in the user's cache folder.
// Fails with a text when none of them is private to this user.
std::expected<std::filesystem::path, std::string> private_runtime_folder();

}  // namespace tarnwey::platform
