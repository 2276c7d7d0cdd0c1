/*
 * Takes a backup folder's name apart from the right: the stamp after the last hyphen is checked
 * first, then the rest is cut at the first "-to-" into two versions. The first part that does not
 * fit ends the attempt with no value.
 */
#include "desktop_update/backup_folder_name.h"

#include "common/semantic_version.h"

namespace tarnwey::update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The stamp: a positive integer below 2^128 in its canonical decimal form.
bool is_backup_stamp(std::string_view stamp) {
  if (stamp.empty() || stamp.front() == '0') return false;
  unsigned __int128 value = 0;
  constexpr auto max_value = ~static_cast<unsigned __int128>(0);
  for (const char c : stamp) {
    if (!is_digit(c)) return false;
    const auto digit = static_cast<unsigned __int128>(c - '0');
    // Tested before multiplying, so value never wraps. With a maximum of 255 and the digit 6, (255
    // - 6) / 10 is 24: 24 may grow to 246, while 25 would reach 256 and is refused.
    if (value > (max_value - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace

std::optional<BackupFolderVersions> parse_backup_folder_name(std::string_view name) {
  constexpr std::size_t max_name_bytes = 160;
  if (name.size() > max_name_bytes) return std::nullopt;
  // The text before the stamp has hyphens too, at least those of "-to-", so the search runs from
  // the end.
  const std::size_t last_hyphen = name.rfind('-');
  if (last_hyphen == std::string_view::npos) return std::nullopt;
  if (!is_backup_stamp(name.substr(last_hyphen + 1))) return std::nullopt;

  const std::string_view versions = name.substr(0, last_hyphen);
  constexpr std::string_view separator_text = "-to-";
  const std::size_t separator = versions.find(separator_text);
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view from_text = versions.substr(0, separator);
  const std::string_view to_text = versions.substr(separator + separator_text.size());
  const auto from = parse_release_version(from_text);
  const auto to = parse_release_version(to_text);
  // Zero is refused as well: two versions of equal precedence do not make a backup name.
  if (!from || !to || compare_precedence(*to, *from) <= 0) return std::nullopt;
  return BackupFolderVersions{std::string(from_text), std::string(to_text)};
}

}  // namespace tarnwey::update
