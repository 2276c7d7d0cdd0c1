/*
 * Converts between bytes and Base64 text, six bits to a symbol. The decoder shifts symbols into a
 * small bit buffer and takes a byte out whenever eight bits are there, while the encoder works on
 * whole groups of three bytes and then on the rest.
 */
#include "common/base64.h"

#include <cstdint>

namespace tarnwey {
namespace {

int symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_strict_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t fill = 0;
  // A non-empty text has at least four symbols here, so the second-last one exists. A "=" anywhere
  // before the counted fill fails in symbol_value.
  if (!text.empty() && text.back() == '=') fill = text[text.size() - 2] == '=' ? 2 : 1;

  std::string decoded;
  decoded.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int buffered_bits = 0;
  // "TWE=" gives 19, 22 and 4, so 18 bits: the bytes "Ma" and two zero bits left over. "TWF="
  // would leave 01 and is refused.
  for (const char c : text.substr(0, text.size() - fill)) {
    const int value = symbol_value(c);
    if (value < 0) return std::nullopt;
    buffer = ((buffer << 6) | static_cast<std::uint32_t>(value)) & 0xffffff;
    buffered_bits += 6;
    if (buffered_bits >= 8) {
      buffered_bits -= 8;
      decoded.push_back(static_cast<char>((buffer >> buffered_bits) & 0xff));
    }
  }
  // Unused bits must be zero, so every byte string has exactly one accepted encoding.
  if (buffered_bits > 0 && (buffer & ((1u << buffered_bits) - 1)) != 0) return std::nullopt;
  return decoded;
}

std::string encode_base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16 |
                                static_cast<unsigned char>(bytes[at + 1]) << 8 | static_cast<unsigned char>(bytes[at + 2]);
    for (const int shift : {18, 12, 6, 0}) text += alphabet[(group >> shift) & 0x3F];
  }
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    // The missing bytes count as zero, which leaves the unused bits zero as the decoder demands:
    // "M" becomes "TQ==".
    std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
    if (left == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    text += alphabet[(group >> 18) & 0x3F];
    text += alphabet[(group >> 12) & 0x3F];
    text += left == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
    text += '=';
  }
  return text;
}

}  // namespace tarnwey
