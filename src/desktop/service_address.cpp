#include "desktop/service_address.h"

#include <charconv>
#include <memory>

#include <curl/curl.h>

namespace tarnwey {
namespace {

constexpr std::string_view exact_prefix = "http://127.0.0.1:";
constexpr unsigned lowest_port = 49152;
constexpr unsigned highest_port = 65535;

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

std::optional<std::string> url_part(CURLU* handle, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

bool is_exact_service_origin(std::string_view address) {
  if (!address.starts_with(exact_prefix)) return false;
  const auto digits = address.substr(exact_prefix.size());
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return false;
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return error == std::errc() && end == digits.data() + digits.size() && port >= lowest_port &&
         port <= highest_port;
}

}  // namespace

std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::unexpected(curl_url_strerror(CURLUE_MALFORMED_INPUT));
  UrlHandle handle(curl_url());
  if (!handle) return std::unexpected(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  const std::string copy(text);
  if (const auto code = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), 0); code != CURLUE_OK)
    return std::unexpected(curl_url_strerror(code));

  ParsedUrl url;
  url.scheme = url_part(handle.get(), CURLUPART_SCHEME).value_or("");
  url.host = url_part(handle.get(), CURLUPART_HOST);
  if (auto port = url_part(handle.get(), CURLUPART_PORT)) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
    if (error == std::errc() && end == port->data() + port->size()) url.port = value;
  }
  url.path = url_part(handle.get(), CURLUPART_PATH).value_or("/");
  return url;
}

bool is_valid_service_url(const ParsedUrl& url) {
  return url.scheme == "http" && url.host == "127.0.0.1" && url.port && *url.port >= lowest_port &&
         url.path == "/";
}

std::expected<void, std::string> check_service_address(std::string_view address) {
  auto parsed = parse_absolute_url(address);
  if (!parsed) return std::unexpected(parsed.error());
  if (!is_valid_service_url(*parsed) || !is_exact_service_origin(address))
    return std::unexpected(std::string(service_address_refused));
  return {};
}

}  // namespace tarnwey
