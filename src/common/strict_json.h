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
  TooDeep,       // arrays and objects nested deeper than `max_json_nesting`
};

// How deep arrays and objects from outside may lie inside each other. Records and documents we
// read are a few levels deep; the bound keeps every later walk, copy, comparison and write of a
// tree (the library does those by recursion) far from the end of a thread's stack.
inline constexpr std::size_t max_json_nesting = 64;

// Whether no array or object in `text` lies more than `max_depth` levels deep, told by a pass
// that counts and builds nothing, so it runs before any tree exists. Text that is not JSON
// passes here; the reader that follows refuses it.
bool json_nesting_within(std::string_view text, std::size_t max_depth = max_json_nesting);

// The lenient reader for documents from outside that need no strict rules: a discarded value
// for text that is not JSON or that nests deeper than `max_depth`.
nlohmann::json parse_json_bounded(std::string_view text, std::size_t max_depth = max_json_nesting);

// The length of `value` written compactly (replacing invalid UTF-8), measured without recursion.
std::size_t compact_json_size(const nlohmann::json& value);

// Parses `text` as exactly one JSON value under the rules above, nesting no deeper than
// `max_json_nesting`. Object keys come out sorted.
std::expected<nlohmann::json, StrictJsonError> parse_strict_json(std::string_view text);

// The value as an unsigned whole number no larger than `max`; nothing for any other value.
std::optional<std::uint64_t> unsigned_at_most(const nlohmann::json& value, std::uint64_t max);

}  // namespace tarnwey
