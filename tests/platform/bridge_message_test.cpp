/*
 * Checks how a bridge message becomes either a call or a refusal. A message is the token, a line
 * break and a JSON object with a command and optional arguments. Decoding tests the size first,
 * then the token, then the shape, and the first test that fails decides the refusal. The cases are
 * therefore built to fail in several ways at once or to lie exactly on a limit.
 */
#include "platform/bridge_message.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwey::platform {
namespace {

const std::string token(64, 'a');

TEST(BridgeMessage, DecodesACallThatCarriesTheToken) {
  auto decoded = decode_bridge_message(encode_bridge_message(token, {{"command", "desktop_info"}, {"args", {{"x", 1}}}}), token);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->command, "desktop_info");
  EXPECT_EQ(decoded->args, nlohmann::json({{"x", 1}}));
  // Missing and null arguments both arrive as an empty object, so a command need not tell them
  // apart.
  for (const char* call : {R"({"command":"c"})", R"({"command":"c","args":null})"}) {
    auto bare = decode_bridge_message(token + "\n" + call, token);
    ASSERT_TRUE(bare) << call;
    EXPECT_EQ(bare->args, nlohmann::json::object()) << call;
  }
}

TEST(BridgeMessage, RefusesInTheOrderSizeTokenShape) {
  struct Case {
    std::string name, message;
    BridgeRefusal refusal;
  };
  const std::string call = R"({"command":"c","args":{}})";
  // Over the cap with the right token and broken JSON: the size decides, nothing is parsed.
  std::string huge = token + "\n{\"command\":\"c\",\"args\":\"" + std::string(max_bridge_message_bytes, 'x');
  // The token must equal the whole text before the line break: 63 of its characters are too few
  // and 65 too many.
  const Case cases[] = {
      {"over the cap", huge, BridgeRefusal::too_large},
      {"wrong token with broken JSON", std::string(64, 'b') + "\n{", BridgeRefusal::wrong_token},
      {"token as a prefix only", token.substr(0, 63) + "\n" + call, BridgeRefusal::wrong_token},
      {"token followed by more", token + "a\n" + call, BridgeRefusal::wrong_token},
      {"no line break", token, BridgeRefusal::wrong_token},
      {"the old JSON form", R"({"token":")" + token + R"(","command":"c"})", BridgeRefusal::wrong_token},
      {"not JSON", token + "\n{", BridgeRefusal::malformed},
      {"not an object", token + "\n[1]", BridgeRefusal::malformed},
      {"command not text", token + "\n{\"command\":1}", BridgeRefusal::malformed},
      {"no command", token + "\n{\"args\":{}}", BridgeRefusal::malformed},
      // Arguments nested past the bound are never built into a tree that the command table walks.
      {"nested deep", token + "\n{\"command\":\"c\",\"args\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       BridgeRefusal::malformed},
  };
  for (const auto& c : cases) {
    auto decoded = decode_bridge_message(c.message, token);
    ASSERT_FALSE(decoded) << c.name;
    // Reading error() is only allowed once the assertion above has shown that there is no value.
    EXPECT_EQ(decoded.error(), c.refusal) << c.name;
  }
  EXPECT_EQ(decode_bridge_message("\n" + call, "").error(), BridgeRefusal::wrong_token);
}

TEST(BridgeMessage, AMessageAtTheCapIsStillRead) {
  const std::string head = token + "\n{\"command\":\"c\",\"args\":\"";
  // The 2 stands for the closing quote and brace: head + (cap - head - 2) + 2 is exactly the cap.
  std::string message = head + std::string(max_bridge_message_bytes - head.size() - 2, 'x') + "\"}";
  ASSERT_EQ(message.size(), max_bridge_message_bytes);
  EXPECT_TRUE(decode_bridge_message(message, token));
  // The extra letter goes inside the JSON string, so the message stays well formed and only its
  // size can be refused.
  message.insert(head.size(), 1, 'x');
  EXPECT_EQ(decode_bridge_message(message, token).error(), BridgeRefusal::too_large);
}

}  // namespace
}  // namespace tarnwey::platform
