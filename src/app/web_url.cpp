/*
 * Takes an absolute address apart by cutting at its delimiters and builds an origin from the
 * pieces. The parser works from the outside in: scheme, authority, then credentials, host and port
 * inside the authority, and last fragment, query and path. Scheme, host and port are brought to
 * one form, so origin_of can simply join them. Blob addresses go through the parser a second time,
 * because their origin comes from the address held in their path.
 */
#include "app/web_url.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tarnwey {
namespace {

// The cast matters: std::tolower is undefined for most negative values, which bytes above 0x7f
// give where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string to_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return "";
}

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::ranges::all_of(scheme, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Compared as unsigned, so bytes from 0x80 up pass; as signed char they would be negative and
// count as control characters.
bool has_control_or_space(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

bool forbidden_host_char(char c) {
  static constexpr std::string_view forbidden = " #%/:<>?@[\\]^|";
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || forbidden.find(c) != std::string_view::npos;
}

// "[...]" must hold only hex digits, ":" and "." (an embedded IPv4 tail).
bool valid_ipv6(std::string_view host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  auto inner = host.substr(1, host.size() - 2);
  return std::ranges::all_of(inner, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
}

// An empty result means no port or the default one; nullopt means the port is refused. "00443"
// becomes "443" and then, under https, empty; "000" keeps its last digit and becomes "0".
std::optional<std::string> normalise_port(std::string_view digits, std::string_view scheme) {
  if (digits.empty()) return std::string();
  // Leading zeros are allowed, so the length says nothing until they are gone.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Five digits at most keep the value at or below 99999, so the sum can't overflow before the
  // range test.
  if (digits.size() > 5 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  if (value > 65535) return std::nullopt;
  std::string text = std::to_string(value);
  if (text == default_port(scheme)) return std::string();
  return text;
}

}  // namespace

std::expected<WebUrl, std::string> parse_web_url(std::string_view text) {
  if (text.empty()) return std::unexpected("empty address");
  if (has_control_or_space(text)) return std::unexpected("control character or space in the address");
  // "localhost:8080/x" also gets past this check, with "localhost" as its scheme and "8080/x" as
  // its path.
  auto colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon)))
    return std::unexpected("relative URL without a base");
  WebUrl url;
  url.scheme = to_lower(text.substr(0, colon));
  url.special = is_special(url.scheme);
  std::string_view rest = text.substr(colon + 1);

  // The fragment is cut first, because a "?" after "#" belongs to it: "/a?b#c?d" leaves path "/a",
  // query "b" and fragment "c?d".
  auto take_fragment_and_query = [&url](std::string_view& part) {
    if (auto hash = part.find('#'); hash != std::string_view::npos) {
      url.fragment = std::string(part.substr(hash + 1));
      part = part.substr(0, hash);
    }
    if (auto question = part.find('?'); question != std::string_view::npos) {
      url.query = std::string(part.substr(question + 1));
      part = part.substr(0, question);
    }
  };

  if (!rest.starts_with("//")) {
    // No authority: only non-special schemes ("data:", "about:", "blob:") are written this way.
    if (url.special) return std::unexpected("missing \"//\" after the scheme");
    take_fragment_and_query(rest);
    url.path = std::string(rest);
    return url;
  }
  rest.remove_prefix(2);
  auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  // The last "@" ends the credentials and the first ":" in them ends the user name, so
  // "a:b:c@host" has the password "b:c".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    auto credentials = authority.substr(0, at);
    auto split = credentials.find(':');
    url.username = std::string(credentials.substr(0, split));
    if (split != std::string_view::npos) url.password = std::string(credentials.substr(split + 1));
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // Colons inside the brackets are part of the address, so the port is looked for only after "]",
  // as in "[::1]:8080".
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("invalid IPv6 address");
    host = authority.substr(0, close + 1);
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected("invalid IPv6 address");
      port = after.substr(1);
    }
    if (!valid_ipv6(host)) return std::unexpected("invalid IPv6 address");
  } else {
    if (auto port_colon = authority.find(':'); port_colon != std::string_view::npos) {
      host = authority.substr(0, port_colon);
      port = authority.substr(port_colon + 1);
    }
    if (std::ranges::any_of(host, forbidden_host_char)) return std::unexpected("invalid domain character");
  }
  if (host.empty() && url.special && url.scheme != "file") return std::unexpected("empty host");
  url.host = to_lower(host);
  auto normalised = normalise_port(port, url.scheme);
  if (!normalised) return std::unexpected("invalid port number");
  url.port = *normalised;

  take_fragment_and_query(tail);
  url.path = std::string(tail);
  if (url.special && url.path.empty()) url.path.push_back('/');
  return url;
}

namespace {

// A blob: address has the origin of the http(s) address inside it; other blobs are opaque.
std::optional<WebUrl> blob_inner_url(const WebUrl& url) {
  if (url.scheme != "blob") return std::nullopt;
  auto inner = parse_web_url(url.path);
  if (!inner || (inner->scheme != "http" && inner->scheme != "https")) return std::nullopt;
  return std::move(*inner);
}

}  // namespace

bool has_opaque_origin(const WebUrl& url) {
  if (auto inner = blob_inner_url(url)) return has_opaque_origin(*inner);
  return !(url.scheme == "http" || url.scheme == "https" || url.scheme == "ws" || url.scheme == "wss" ||
           url.scheme == "ftp");
}

std::string origin_of(const WebUrl& url) {
  if (auto inner = blob_inner_url(url)) return origin_of(*inner);
  // Unrelated opaque addresses give this same text, so equal text alone doesn't show a shared
  // origin; has_opaque_origin tells the cases apart.
  if (has_opaque_origin(url)) return "null";
  std::string origin = url.scheme + "://" + url.host;
  if (!url.port.empty()) origin += ":" + url.port;
  return origin;
}

}  // namespace tarnwey
