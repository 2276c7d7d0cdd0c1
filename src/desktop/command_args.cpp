/*
 * Checks a command's JSON arguments against its rules and copies the accepted values into a map
 * keyed by name. The first mismatch ends the work with a refusal text, so a caller gets either a
 * full set or none. Callers may then read required keys without checking for them.
 */
#include "desktop/command_args.h"

namespace tarnwey {
namespace {

std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    // Strings may hold invalid UTF-8, on which a plain dump throws; the replace handler
    // substitutes those bytes so a refusal can still be worded.
    case nlohmann::json::value_t::string: return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string refusal(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

}  // namespace

std::expected<DecodedArgs, std::string> decode_command_args(std::string_view command, const nlohmann::json& args,
                                                            const std::vector<ArgRule>& rules) {
  DecodedArgs decoded;
  for (const auto& rule : rules) {
    const nlohmann::json* value = nullptr;
    // Arguments that are not an object leave `value` null, so a required key is reported as
    // missing while an optional one is skipped.
    if (args.is_object()) {
      if (auto found = args.find(rule.key); found != args.end()) value = &*found;
    }
    // Only optional arguments may be null; a null for a required string goes on to the type check
    // and is refused as "invalid type: null, expected a string".
    if (rule.kind == ArgKind::optional_boolean && (!value || value->is_null())) continue;
    if (!value) return std::unexpected(refusal(command, rule.key, "command " + std::string(command) + " missing required key " + rule.key));
    switch (rule.kind) {
      case ArgKind::string:
        if (!value->is_string())
          return std::unexpected(refusal(command, rule.key, "invalid type: " + describe(*value) + ", expected a string"));
        break;
      case ArgKind::boolean:
      case ArgKind::optional_boolean:
        if (!value->is_boolean())
          return std::unexpected(refusal(command, rule.key, "invalid type: " + describe(*value) + ", expected a boolean"));
        break;
      case ArgKind::whole_number: {
        const std::string expected = "expected a whole number from 0 to " + std::to_string(rule.max);
        // Negatives go first, because reading -1 as unsigned below would wrap to a huge number.
        // With a max of 65535, -1 is refused here as an invalid value, 1.0 by the next check as a
        // floating point type, and 70000 by the range check.
        if (value->is_number_integer() && !value->is_number_unsigned() && value->get<std::int64_t>() < 0)
          return std::unexpected(refusal(command, rule.key, "invalid value: " + describe(*value) + ", " + expected));
        if (!value->is_number_unsigned() && !value->is_number_integer())
          return std::unexpected(refusal(command, rule.key, "invalid type: " + describe(*value) + ", " + expected));
        if (value->get<std::uint64_t>() > rule.max)
          return std::unexpected(refusal(command, rule.key, "invalid value: " + describe(*value) + ", " + expected));
        break;
      }
    }
    // Should two rules name the same key, `emplace` keeps the first value.
    decoded.emplace(rule.key, *value);
  }
  return decoded;
}

}  // namespace tarnwey
