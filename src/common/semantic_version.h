#pragma once
// Semantic Versioning 2.0.0 texts: "major.minor.patch", optionally "-pre.release" and
// "+build"; numbers without leading zeros, each fitting 64 bits.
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

}  // namespace tarnwey
