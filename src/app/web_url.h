#pragma once
// A small parser of absolute web addresses, enough to compare origins and match address patterns.
// It reads addresses as the web view and the local service write them (already normalised); it
// is not a full URL standard parser and refuses what it does not understand, with a short text
// that says why.
#include <expected>
#include <string>
#include <string_view>

namespace tarnwey {

struct WebUrl {
  std::string scheme;    // lower case, without ":"
  std::string username, password;
  std::string host;      // lower case; "[...]" kept for IPv6
  std::string port;      // digits without leading zeros; empty for none or the scheme's default
  std::string path;      // for special schemes at least "/"
  std::string query;     // without "?"
  std::string fragment;  // without "#"
  bool special = false;  // http, https, ws, wss, ftp, file
};

std::expected<WebUrl, std::string> parse_web_url(std::string_view text);

// "scheme://host[:port]" for http, https, ws, wss and ftp, and for a blob: address that of the
// http(s) address inside it; "null" (an opaque origin) otherwise.
std::string origin_of(const WebUrl& url);
bool has_opaque_origin(const WebUrl& url);

}  // namespace tarnwey
