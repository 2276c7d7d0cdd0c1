#pragma once
// The check of the address that the local service announces. It becomes the one origin allowed
// to call native commands and is compared byte for byte, so it must be exactly
// "http://127.0.0.1:" and a port of 49152–65535.
#include <expected>
#include <string>
#include <string_view>

#include "app/web_url.h"

namespace tarnwey {

inline constexpr std::string_view service_address_refused = "本地服务地址校验失败";

// http, host exactly "127.0.0.1", an explicit port of at least 49152, path "/".
bool is_valid_service_url(const WebUrl& url);

// The whole check: the parser's text for an address it refuses; "本地服务地址校验失败" for one
// that is not exactly "http://127.0.0.1:" and a port of 49152–65535 without leading zeros, since
// any other spelling (a trailing "/", a user name, a query) would never equal a page's origin.
std::expected<void, std::string> check_service_address(std::string_view address);

}  // namespace tarnwey
