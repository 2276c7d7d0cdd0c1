#pragma once
// What a page's bridge script posts to the shell, and its decoding. The script writes the window's
// token, a line break, then the call as JSON ({"command": text, "args": value}), so the token is
// checked before a byte of JSON is parsed. Portable: the shell of every platform calls it.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnwey::platform {

// Larger messages are refused before they are parsed, or copied where the caller can avoid it.
inline constexpr std::size_t max_bridge_message_bytes = 1024 * 1024;

struct BridgeMessage {
  std::string command;
  nlohmann::json args = nlohmann::json::object();  // "args" absent or null: an empty object
};

enum class BridgeRefusal { too_large, wrong_token, malformed };

// Refuses, in this order: a message over `max_bridge_message_bytes`, one that does not start with
// `token` and a line break (compared in constant time), and one whose JSON is not an object with
// a text "command".
std::expected<BridgeMessage, BridgeRefusal> decode_bridge_message(std::string_view message, std::string_view token);

// The message the bridge script posts, for tests and other shells.
std::string encode_bridge_message(std::string_view token, const nlohmann::json& call);

}  // namespace tarnwey::platform
