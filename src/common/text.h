#pragma once
#include <string>
#include <string_view>

namespace tarnwey {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `text` (valid UTF-8) without leading and trailing characters of Unicode's White_Space
// property. U+FEFF, the byte-order mark, is not white space and stays.
std::string_view trim_white_space(std::string_view text);

// `bytes` as UTF-8 text, each byte that is not part of a well-formed sequence becoming U+FFFD
// (a file-system path may hold such bytes).
std::string lossy_utf8(std::string_view bytes);

}  // namespace tarnwey
