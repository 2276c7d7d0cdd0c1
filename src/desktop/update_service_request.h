#pragma once
// One request of the update lease to the local service: "prepare", "commit" or "cancel", sent
// with the desktop token that the service left in the data directory.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop_update/update_error.h"
#include "platform/local_http.h"

namespace tarnwey {

// The token header's value: the token file read anew (a regular UTF-8 file of at most 64 KiB,
// as the page's desktop information reads it), trimmed of Unicode white space. A file that
// cannot be read so, or a token holding a control character other than tab, is
// "update_service_unavailable".
std::expected<std::string, update::UpdateError> read_desktop_token_header(const std::filesystem::path& data_dir);

// POSTs `body` to the service address + "/api/desktop-update/" + `step`. Blocks. Only "prepare"
// reads the answer's body (at most 64 KiB). Every failure is "update_service_unavailable".
std::expected<platform::LocalAnswer, update::UpdateError> request_update_service(
    platform::LocalHttpClient& client, const std::filesystem::path& data_dir, std::string_view app_origin,
    std::string_view step, std::string body, std::chrono::milliseconds limit = std::chrono::milliseconds(12000));

}  // namespace tarnwey
