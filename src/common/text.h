#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwey {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Whether `text` holds a control character (U+0000 to U+001F, U+007F to U+009F). Text that is
// not valid UTF-8 counts as holding one.
bool has_control_character(std::string_view text);

// Whether a URL parser keeps this byte of a path as it stands: printable ASCII outside its path
// percent-encode set, and none of "\" (a "/" to the parser), "?" and "#" (the query and the
// fragment). A "%" stands as written, though the parser reads it as the start of an escape.
bool is_plain_url_path_byte(char c);

// `text` (valid UTF-8) without leading and trailing characters of Unicode's White_Space
// property. U+FEFF, the byte-order mark, is not white space and stays.
std::string_view trim_white_space(std::string_view text);

// Whether `bytes` opens with the UTF-8 byte-order mark. JSON parsers quietly skip one, but it is
// no JSON white space, so a record or report that has one is refused.
bool starts_with_byte_order_mark(std::string_view bytes);

// Replaces every "{{name}}" in `text` with `value`.
std::string fill_slot(std::string text, std::string_view name, std::string_view value);
// Replaces every "{{name}}" of `slots` in `text` with its value, in one pass: a value that holds
// a slot's name is never filled in turn.
std::string fill_slots(std::string_view text, std::span<const std::pair<std::string_view, std::string>> slots);
// `units` as UTF-8, or none when it holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view units);

// `text` (valid UTF-8) as UTF-16.
std::u16string utf8_to_utf16(std::string_view text);

// `bytes` as UTF-8 text, each byte that is not part of a well-formed sequence becoming U+FFFD
// (a file-system path may hold such bytes).
std::string lossy_utf8(std::string_view bytes);

}  // namespace tarnwey
