/*
 * Splits a posted message at its first line break, checks the part before it against the token,
 * and turns the JSON after it into a command with its arguments; encoding builds the same layout.
 */
#include "platform/bridge_message.h"

#include "common/strict_json.h"

namespace tarnwey::platform {
namespace {

// Time does not depend on where the first difference lies.
bool same_token(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  return difference == 0;
}

}  // namespace

std::expected<BridgeMessage, BridgeRefusal> decode_bridge_message(std::string_view message, std::string_view token) {
  if (message.size() > max_bridge_message_bytes) return std::unexpected(BridgeRefusal::too_large);
  const auto line_end = message.find('\n');
  // An empty token refuses every message; otherwise one that begins with a line break would match
  // it.
  if (token.empty() || line_end == std::string_view::npos || !same_token(message.substr(0, line_end), token))
    return std::unexpected(BridgeRefusal::wrong_token);
  // The page's arguments are walked and copied by recursive code: bounded in depth first.
  auto call = parse_json_bounded(message.substr(line_end + 1));
  if (!call.is_object()) return std::unexpected(BridgeRefusal::malformed);
  const auto command = call.find("command");
  if (command == call.end() || !command->is_string()) return std::unexpected(BridgeRefusal::malformed);
  BridgeMessage decoded{command->get<std::string>()};
  if (const auto args = call.find("args"); args != call.end() && !args->is_null()) decoded.args = std::move(*args);
  return decoded;
}

std::string encode_bridge_message(std::string_view token, const nlohmann::json& call) {
  // The token must hold no line break, since decoding cuts at the first one; dump() escapes those
  // inside JSON strings.
  return std::string(token) + '\n' + call.dump();
}

}  // namespace tarnwey::platform
