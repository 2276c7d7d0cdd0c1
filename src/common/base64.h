#pragma once
// Strict standard Base64, for keys, signatures and payloads carried as text.
#include <optional>
#include <string>
#include <string_view>

namespace tarnwey {

// Strict standard Base64: the alphabet A-Z a-z 0-9 + /, the "=" fill where the length needs it,
// zero bits in the unused low bits of the last symbol, nothing else (no white space). Gives the
// bytes, which need not be text.
std::optional<std::string> decode_strict_base64(std::string_view text);

// `bytes` in standard Base64 with the "=" fill, in the form the decoder above accepts.
std::string encode_base64(std::string_view bytes);

}  // namespace tarnwey
