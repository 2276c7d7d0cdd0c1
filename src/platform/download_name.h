#pragma once
// Where a download from a page lands: the name the page suggests, reduced to a plain file name,
// in the given folder, made free by a " (n)" before the extension. Nothing there is replaced.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnwey::platform {

// None when no free name is found among the first thousand.
std::optional<std::filesystem::path> free_download_path(const std::filesystem::path& folder,
                                                        std::string_view suggested_name);

}  // namespace tarnwey::platform
