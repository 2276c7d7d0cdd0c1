#pragma once
// The user's private folder for what lives as long as the program runs (the single-instance
// socket, the tray icon's image).
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwey::platform {

// $XDG_RUNTIME_DIR (with any link in it resolved) when it leads to the user's private folder;
// otherwise (root without a login session, for instance) a folder of the user's own under the
// temporary folder, created when missing, and when another user holds that name,
// "tarnwey-runtime" in the user's cache folder.
// Fails with a text when none of them is private to this user.
std::expected<std::filesystem::path, std::string> private_runtime_folder();

// Every folder that `private_runtime_folder` may choose, the chosen one first: $XDG_RUNTIME_DIR
// alone, or each fallback that is private to this user now (created when missing). Which
// fallback is usable can change while the program runs (a cleaner empties the temporary folder,
// another user takes the name), so what must be found again by a later start (the running
// instance) is looked for in all of them.
std::expected<std::vector<std::filesystem::path>, std::string> private_runtime_folders();

}  // namespace tarnwey::platform
