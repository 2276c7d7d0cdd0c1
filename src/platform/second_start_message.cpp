/*
 * Writes a later start as one length-prefixed message and reads it back. The receiver passes the
 * first four bytes to `second_start_body_length`, then that many further bytes to
 * `decode_second_start`. Encoder and decoder must keep the same field order.
 */
#include "platform/second_start_message.h"

namespace tarnwey::platform {
namespace {

void append_u32(std::string& out, std::uint32_t value) {
  // Lowest byte first: 258 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint32_t read_u32(const char* bytes) {
  std::uint32_t value = 0;
  // The cast to an unsigned byte stops values from 0x80 up from being sign-extended into the
  // higher bits.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
  return value;
}

}  // namespace

std::string encode_second_start(const SecondStart& start) {
  std::string body;
  append_u32(body, static_cast<std::uint32_t>(start.arguments.size()));
  for (const std::string& argument : start.arguments) {
    append_u32(body, static_cast<std::uint32_t>(argument.size()));
    body += argument;
  }
  append_u32(body, static_cast<std::uint32_t>(start.working_directory.native().size()));
  body += start.working_directory.native();
  append_u32(body, static_cast<std::uint32_t>(start.activation_token.size()));
  body += start.activation_token;
  std::string message;
  // The length leaves out its own four bytes: no arguments, directory `/` and no token make a
  // 13-byte body and a 17-byte message.
  append_u32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

std::optional<std::uint32_t> second_start_body_length(std::string_view length_bytes) {
  if (length_bytes.size() != second_start_length_bytes) return std::nullopt;
  const std::uint32_t length = read_u32(length_bytes.data());
  if (length > max_second_start_body_bytes) return std::nullopt;
  return length;
}

std::optional<SecondStart> decode_second_start(std::string_view body) {
  // Both lambdas shorten `body` as they read, so their calls must follow the encoded order.
  const auto take_u32 = [&body]() -> std::optional<std::uint32_t> {
    if (body.size() < 4) return std::nullopt;
    const std::uint32_t value = read_u32(body.data());
    body.remove_prefix(4);
    return value;
  };
  const auto take_text = [&]() -> std::optional<std::string> {
    const auto size = take_u32();
    if (!size || *size > body.size()) return std::nullopt;
    std::string text(body.substr(0, *size));
    body.remove_prefix(*size);
    return text;
  };
  SecondStart start;
  const auto count = take_u32();
  // Each argument takes at least its four length bytes, so a count above a quarter of what remains
  // is refused before the loop.
  if (!count || *count > body.size() / 4) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto argument = take_text();
    if (!argument) return std::nullopt;
    start.arguments.push_back(std::move(*argument));
  }
  auto directory = take_text();
  if (!directory) return std::nullopt;
  start.working_directory = std::move(*directory);
  auto token = take_text();
  // Bytes left after the token make the whole body invalid.
  if (!token || !body.empty()) return std::nullopt;
  start.activation_token = std::move(*token);
  return start;
}

}  // namespace tarnwey::platform
