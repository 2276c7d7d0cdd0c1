/*
 * Sends one step of the update lease to the local service as a blocking POST that carries the
 * desktop token. The token is read before the request is built, so an unusable one ends the call
 * with nothing sent. Token and transport failures end in the same error code, so a caller cannot
 * tell them apart.
 */
#include "desktop/update_service_request.h"

#include "common/bounded_file.h"
#include "common/text.h"
#include "desktop/desktop_commands.h"

namespace tarnwey {

using update::UpdateError;

std::expected<std::string, UpdateError> read_desktop_token_header(const std::filesystem::path& data_dir) {
  const auto token = read_bounded_file(data_dir / "desktop-auth-token.txt",
                                       {.max_bytes = max_desktop_token_bytes, .links = LinkPolicy::follow, .require_utf8 = true});
  if (!token) return std::unexpected(UpdateError::service_unavailable);
  std::string value(trim_white_space(*token));
  // Tabs are removed from a copy only for the check, so "ab\tcd" passes and is returned with its
  // tab. A line break inside the token survives the trim and is refused here, as it would split
  // the header line.
  std::string without_tabs = value;
  std::erase(without_tabs, '\t');
  if (has_control_character(without_tabs)) return std::unexpected(UpdateError::service_unavailable);
  // A file of white space alone gives an empty string, not an error; the request then sends the
  // header without a value.
  return value;
}

std::expected<platform::LocalAnswer, UpdateError> request_update_service(platform::LocalHttpClient& client,
                                                                         const std::filesystem::path& data_dir,
                                                                         std::string_view app_origin,
                                                                         std::string_view step, std::string body,
                                                                         std::chrono::milliseconds limit) {
  auto token = read_desktop_token_header(data_dir);
  if (!token) return std::unexpected(token.error());
  platform::LocalPost request;
  request.url = std::string(app_origin) + "/api/desktop-update/" + std::string(step);
  // libcurl drops a header written "Name:" with nothing after it; "Name;" sends it empty.
  const std::string token_header =
      token->empty() ? "X-Tarnwey-Desktop-Token;" : "X-Tarnwey-Desktop-Token: " + *token;
  request.headers = {"X-Tarnwey-Request: 1", token_header, "Content-Type: application/json"};
  request.body = std::move(body);
  request.total_limit = limit;
  request.read_body = step == "prepare";
  auto answer = client.post(request);
  if (!answer) return std::unexpected(UpdateError::service_unavailable);
  return std::move(*answer);
}

}  // namespace tarnwey
