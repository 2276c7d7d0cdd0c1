#pragma once
// Strict decoding of a native command's JSON arguments: no conversion between JSON types, whole
// numbers without fraction or exponent. Refusals begin with "invalid args" and name the key and
// the command.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnwey {

enum class ArgKind {
  string,            // a JSON string
  boolean,           // true or false
  whole_number,      // a whole number from 0 to `max`
  optional_boolean,  // true or false; absent or null means not given
};

struct ArgRule {
  std::string key;
  ArgKind kind = ArgKind::string;
  std::uint64_t max = 0;
};

// The decoded values by key; an optional argument not given is absent.
using DecodedArgs = std::map<std::string, nlohmann::json, std::less<>>;

// Reads the rules in order and stops at the first refusal. Keys the rules do not name are ignored.
std::expected<DecodedArgs, std::string> decode_command_args(std::string_view command, const nlohmann::json& args,
                                                            const std::vector<ArgRule>& rules);

}  // namespace tarnwey
