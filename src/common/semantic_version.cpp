/*
 * Reads dotted version texts into three numbers and two text parts, and ranks parsed versions
 * against each other. Parsing cuts from the right: at the first plus, then at the first dash of
 * what is left, and the remainder must be exactly three numbers. Ranking relies on what parsing
 * enforced, namely identifiers that are not empty and numeric ones without leading zeros, so
 * fields filled in by other means must keep those rules too.
 */
#include "common/semantic_version.h"

#include <charconv>
#include <tuple>

namespace tarnwey {
namespace {

// A lone "0" passes but "01" does not. An unsigned from_chars takes no sign and reports overflow,
// and the end check refuses leftovers, as in "1a".
std::optional<std::uint64_t> parse_version_number(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Pre-release lists pass true for the flag, so "rc.01" is refused; build lists pass false, so
// "001" stands there.
bool is_identifier_list(std::string_view text, bool numeric_without_leading_zero) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    bool all_digits = true;
    for (const char c : part) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!alnum && c != '-') return false;
      all_digits = all_digits && c >= '0' && c <= '9';
    }
    if (numeric_without_leading_zero && all_digits && part.size() > 1 && part.front() == '0') {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    // After a trailing dot this equals the text's size, which substr allows; the next part is then
    // empty and refused.
    start = dot + 1;
  }
}

// The identifier before the first dot of `list` (all of it when there is none); `list` keeps the rest.
std::string_view next_identifier(std::string_view& list) {
  const std::size_t dot = list.find('.');
  const std::string_view identifier = list.substr(0, dot);
  list = dot == std::string_view::npos ? std::string_view{} : list.substr(dot + 1);
  return identifier;
}

// True for empty text as well, so callers must hand in an identifier that has characters.
bool all_digits(std::string_view text) {
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::weak_ordering compare_identifiers(std::string_view left, std::string_view right) {
  const bool left_number = all_digits(left);
  const bool right_number = all_digits(right);
  if (left_number && right_number) {
    // Numbers have no leading zeros and may be wider than 64 bits: the longer is the larger.
    if (left.size() != right.size()) return left.size() <=> right.size();
    // At equal length and without leading zeros, byte order is numeric order.
    return left.compare(right) <=> 0;
  }
  if (left_number != right_number) return left_number ? std::weak_ordering::less : std::weak_ordering::greater;
  return left.compare(right) <=> 0;
}

}  // namespace

// Versions that differ only in their build part are equivalent here yet unequal under operator==.
std::weak_ordering compare_precedence(const SemanticVersion& left, const SemanticVersion& right) {
  if (const auto numbers = std::tie(left.major, left.minor, left.patch) <=> std::tie(right.major, right.minor, right.patch);
      numbers != 0) {
    return numbers;
  }
  if (left.pre_release.empty() != right.pre_release.empty()) {
    return left.pre_release.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  std::string_view left_rest = left.pre_release;
  std::string_view right_rest = right.pre_release;
  while (!left_rest.empty() && !right_rest.empty()) {
    // For "alpha.1" against "alpha.beta" the first round ties, then 1 ranks below beta and
    // decides.
    if (const auto order = compare_identifiers(next_identifier(left_rest), next_identifier(right_rest)); order != 0) {
      return order;
    }
  }
  // Both ran out together (or neither had a pre-release), or the shorter list ranks lower.
  if (left_rest.empty() && right_rest.empty()) return std::weak_ordering::equivalent;
  return left_rest.empty() ? std::weak_ordering::less : std::weak_ordering::greater;
}

std::optional<SemanticVersion> parse_release_version(std::string_view text) {
  auto version = parse_semantic_version(text);
  if (!version || !version->pre_release.empty() || !version->build.empty()) return std::nullopt;
  return version;
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The plus is handled before the dash because a build part may hold dashes: "1.0.0+a-b" has no
  // pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!is_identifier_list(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!is_identifier_list(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  std::uint64_t* const numbers[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto number = parse_version_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *numbers[i] = *number;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return version;
}

}  // namespace tarnwey
