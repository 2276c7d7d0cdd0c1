/*
 * Judges versions, package addresses and Base64 texts by their exact spelling, and turns clock
 * readings into milliseconds. The address check cuts the text into views, first at slashes and
 * then at dashes, and tests each part without decoding or normalising it. It does not check that
 * the version is canonical, so that is the caller's part. Refusals come back as false or as an
 * error value.
 */
#include "desktop_update/release_rules.h"

#include <array>
#include <vector>

#include "common/semantic_version.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/base64.h"

namespace tarnwey::update {
namespace {

// Empty pieces are kept, so "/a" gives "" and "a", and an empty text gives one empty piece. The
// views point into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}


// A piece that the URL parser would treat as "." or ".." and fold away.
bool is_dot_segment(std::string_view piece) {
  // Counts a dot in either spelling: ".%2E" makes two and is a dot segment, "..." makes three and
  // is not. An empty piece makes none, so the piece before the leading slash passes.
  std::size_t dots = 0;
  for (std::size_t i = 0; i < piece.size();) {
    if (piece[i] == '.') {
      ++i;
    } else if (piece.size() - i >= 3 && piece[i] == '%' && piece[i + 1] == '2' && (piece[i + 2] == 'e' || piece[i + 2] == 'E')) {
      i += 3;
    } else {
      return false;
    }
    ++dots;
  }
  return dots == 1 || dots == 2;
}

// Reads a piece as the address check does: an optional "+", then only digits, fitting 64 bits.
struct DecimalReading {
  bool failed = true;
  std::uint64_t value = 0;
};
DecimalReading read_decimal(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return {};
  std::uint64_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return {};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. At
    // 1844674407370955161 a digit of 5 still fits and gives the largest 64-bit value, while 6 is
    // refused.
    if (value > (UINT64_MAX - digit) / 10) return {};
    value = value * 10 + digit;
  }
  return {false, value};
}

}  // namespace

bool is_canonical_version(std::string_view text) {
  constexpr std::size_t max_version_bytes = 80;
  return text.size() <= max_version_bytes && parse_release_version(text).has_value();
}

bool is_newer_version(std::string_view candidate, std::string_view reference) {
  // Both must pass first, because the next line dereferences the parse results unchecked.
  if (!is_canonical_version(candidate) || !is_canonical_version(reference)) return false;
  return compare_precedence(*parse_release_version(candidate), *parse_release_version(reference)) > 0;
}

bool is_trusted_artifact_url(std::string_view url, std::string_view version, std::string_view host) {
  if (host.empty()) return false;
  // Only an address already in the parser's normal form can pass, so it is checked as text:
  // lower-case scheme, exactly the host (no user, password or port), then a plain path.
  constexpr std::string_view scheme_prefix = "https://";
  if (!url.starts_with(scheme_prefix)) return false;
  url.remove_prefix(scheme_prefix.size());
  if (!url.starts_with(host)) return false;
  const std::string_view path = url.substr(host.size());
  // The prefix match alone would also accept a longer host name or a port such as ":8443"; the
  // slash proves that the host ends here.
  if (!path.starts_with('/')) return false;
  for (const char c : path) {
    if (!is_plain_url_path_byte(c)) return false;
  }

  const auto pieces = split(path, '/');
  // A leading slash makes the first piece empty, so "/releases/tag/file" splits into exactly four.
  if (pieces.size() != 4 || !pieces[0].empty() || pieces[1] != "releases") return false;
  for (const auto piece : pieces) {
    if (is_dot_segment(piece)) return false;
  }
  const std::string_view tag = pieces[2];
  const std::string_view file_name = pieces[3];
  if (file_name != "Tarnwey_" + std::string(version) + "_x64-setup.exe") return false;

  const std::string tag_start = "v" + std::string(version) + "-";
  if (!tag.starts_with(tag_start)) return false;
  const auto rest = split(tag.substr(tag_start.size()), '-');
  if (rest.size() != 2) return false;
  if (!is_lower_hex(rest[0], 12)) return false;
  if (rest[1].size() > 16) return false;
  const DecimalReading number = read_decimal(rest[1]);
  // The value alone cannot tell "007" or "+7" from "7", so the written text is compared too.
  return decimal_text_equals(number.failed, number.value, rest[1]);
}

std::expected<std::string, UpdateError> decode_base64_bounded(std::string_view text, std::size_t max_bytes) {
  // Refused before any work or allocation when it could only decode to too much.
  if ((text.size() + 1) / 2 > max_bytes) return std::unexpected(UpdateError::manifest_invalid);  // longer than twice the bound
  auto decoded = decode_strict_base64(text);
  // The early test is coarse: with a bound of 100, 200 characters pass it yet can decode to 150
  // bytes, so the real size is tested here.
  if (!decoded || decoded->size() > max_bytes || !is_valid_utf8(*decoded)) return std::unexpected(UpdateError::manifest_invalid);
  return std::move(*decoded);
}

std::uint64_t unix_millis_at(std::chrono::system_clock::time_point time) {
  const auto since_epoch = time.time_since_epoch();
  // A negative count cast to unsigned would become a huge time far in the future.
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

std::uint64_t unix_millis_now(const WallClock& clock) { return unix_millis_at(clock()); }

}  // namespace tarnwey::update
