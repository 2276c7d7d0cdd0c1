/*
 * Accepts an announced address only if its parsed parts and its raw text both pass. The parts
 * alone would let through other spellings of the same address, such as one with a trailing "/", so
 * the text is checked too.
 */
#include "desktop/service_address.h"

#include <charconv>
#include <optional>

#include "common/try.h"

namespace tarnwey {
namespace {

constexpr std::string_view exact_prefix = "http://127.0.0.1:";
constexpr unsigned lowest_port = 49152;
constexpr unsigned highest_port = 65535;

std::optional<unsigned> port_number(std::string_view digits) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // `from_chars` stops at the first character that is no digit: for "50000x" `end` points at the
  // "x", so the result is none, not 50000.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return port;
}

bool is_exact_service_origin(std::string_view address) {
  if (!address.starts_with(exact_prefix)) return false;
  const auto digits = address.substr(exact_prefix.size());
  // Refuses "050000", which `port_number` would read as 50000.
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return false;
  const auto port = port_number(digits);
  return port && *port >= lowest_port && *port <= highest_port;
}

}  // namespace

bool is_valid_service_url(const WebUrl& url) {
  // The parser leaves the port empty when none is written or it is the scheme's default.
  const auto port = port_number(url.port);
  return url.scheme == "http" && url.host == "127.0.0.1" && port && *port >= lowest_port && url.path == "/";
}

std::expected<void, std::string> check_service_address(std::string_view address) {
  auto parsed = TRY(parse_web_url(address));
  if (!is_valid_service_url(parsed) || !is_exact_service_origin(address))
    return std::unexpected(std::string(service_address_refused));
  return {};
}

}  // namespace tarnwey
