#pragma once
// The one strict reader of JSON records: it refuses what a lenient parser would quietly accept
// and a record must never hold — a leading byte-order mark, repeated keys, numbers with a
// fraction or exponent, "-0", and whole numbers too wide for 64 bits.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnwey {

enum class StrictJsonError {
  Syntax,        // not JSON, more than one value, or a leading byte-order mark
  RepeatedKey,   // an object names the same key twice
  NotWhole,      // a number with a fraction or an exponent ("1.0", "1e0")
  NegativeZero,  // "-0"
  OutOfRange,    // a whole number outside the 64-bit range
};

// Parses `text` as exactly one JSON value under the rules above. Object keys come out sorted.
std::expected<nlohmann::json, StrictJsonError> parse_strict_json(std::string_view text);

// The value as an unsigned whole number no larger than `max`; nothing for any other value.
std::optional<std::uint64_t> unsigned_at_most(const nlohmann::json& value, std::uint64_t max);

}  // namespace tarnwey
