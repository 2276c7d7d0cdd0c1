/*
 * Checks the message that carries a second start's arguments, working directory and activation
 * token. It is a length prefix followed by a body, and the receiver handles them in that order:
 * the prefix is checked against the cap first, and only then is the body decoded.
 */
#include <gtest/gtest.h>

#include "platform/second_start_message.h"

namespace tarnwey::platform {
namespace {

TEST(SecondStartMessage, RoundTripsEveryField) {
  // The explicit length 3 keeps the zero byte, where a plain literal would end. With the 0xff byte
  // it shows that arguments travel as raw bytes, not as text.
  const SecondStart start{{"--flag", std::string("\xff\0x", 3), ""}, "/home/u", "token-1"};
  const std::string message = encode_second_start(start);
  const auto length = second_start_body_length(std::string_view(message).substr(0, second_start_length_bytes));
  ASSERT_EQ(length, message.size() - second_start_length_bytes);
  const auto decoded = decode_second_start(std::string_view(message).substr(second_start_length_bytes));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->arguments, start.arguments);
  EXPECT_EQ(decoded->working_directory, start.working_directory);
  EXPECT_EQ(decoded->activation_token, start.activation_token);
}

TEST(SecondStartMessage, RefusesBodiesThatAreNotExactlyOneStart) {
  // A valid body without its prefix, to be damaged below.
  const std::string body = encode_second_start({{"a"}, "/", "t"}).substr(second_start_length_bytes);
  const std::string refused[] = {
      "",
      body.substr(0, body.size() - 1),              // cut short
      body + "x",                                    // trailing bytes
      std::string("\xff\xff\xff\xff", 4) + "abcd",   // more arguments than the body could hold
      std::string("\x00\x00\x00\x00\x05\x00\x00\x00/", 9) + std::string(4, '\0'),  // a text past the end
  };
  for (const auto& bytes : refused) EXPECT_FALSE(decode_second_start(bytes).has_value()) << bytes.size();
}

TEST(SecondStartMessage, LengthsPastTheCapAreRefusedBeforeAnyAllocation) {
  // The cap itself is still accepted. Raising the first byte to 1 takes the number past it, and
  // three bytes are no whole prefix.
  EXPECT_EQ(second_start_body_length(std::string("\x00\x00\x10\x00", 4)), max_second_start_body_bytes);
  EXPECT_EQ(second_start_body_length(std::string("\x01\x00\x10\x00", 4)), std::nullopt);
  EXPECT_EQ(second_start_body_length("abc"), std::nullopt);
}

}  // namespace
}  // namespace tarnwey::platform
