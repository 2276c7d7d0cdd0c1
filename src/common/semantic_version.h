#pragma once
// Semantic Versioning 2.0.0 texts: "major.minor.patch", optionally "-pre.release" and
// "+build"; numbers without leading zeros, each fitting 64 bits.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwey {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the "-"
  std::string build;        // without the "+"
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// A plain release version: "major.minor.patch" and nothing else, no pre-release or build part.
std::optional<SemanticVersion> parse_release_version(std::string_view text);

// The order of precedence: by the numbers, then a pre-release below its release, pre-releases
// by their dot-separated identifiers (numbers by value and below words, words by their ASCII
// bytes, a shorter list below a longer one it starts); the build part plays no part.
std::weak_ordering compare_precedence(const SemanticVersion& left, const SemanticVersion& right);

}  // namespace tarnwey
