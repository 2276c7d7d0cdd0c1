/*
 * Validates, decodes, trims and converts Unicode text, and fills named slots in templates.
 * Decoding makes no checks of its own, so whatever uses it needs well-formed UTF-8: the
 * control-character test validates first, while trimming and the conversion to UTF-16 leave that
 * to their callers. Text of unknown origin can be validated or passed through the lossy conversion
 * beforehand.
 */
#include "common/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace tarnwey {
namespace {

// Decodes one code point at `at`; the input is known to be valid UTF-8.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
  // 82 AC starts with 2 and ends as U+20AC.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return value;
}

constexpr std::array<char32_t, 25> white_space_characters = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c) {
  return std::find(white_space_characters.begin(), white_space_characters.end(), c) != white_space_characters.end();
}

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t utf8_sequence_length(std::string_view bytes) {
  // Trying the shortest length first yields exactly one character, as a cut-off sequence is never
  // valid by itself.
  for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
    if (is_valid_utf8(bytes.substr(0, length))) return length;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    char32_t minimum;
    // C0 and C1 could only start overlong forms, and leads above F4 only values past U+10FFFF, so
    // neither has a branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, minimum = 0x10000;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800. The other tests
    // refuse values past the Unicode range and surrogates.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back over continuation bytes to the lead byte, since decoding must start there. The
    // begin bound keeps the walk out of the part already trimmed.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool starts_with_byte_order_mark(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

std::string fill_slot(std::string text, std::string_view name, std::string_view value) {
  const std::pair<std::string_view, std::string> slot(name, value);
  return fill_slots(text, std::span(&slot, 1));
}

// Names must match exactly, spaces included, and the first of two slots with the same name wins.
// Unknown names stay in the text as written.
std::string fill_slots(std::string_view text, std::span<const std::pair<std::string_view, std::string>> slots) {
  std::string filled;
  filled.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t open = text.find("{{"); open != std::string_view::npos; open = text.find("{{", at)) {
    const std::size_t close = text.find("}}", open + 2);
    // Without a closing pair no further slot can exist; the append after the loop copies the rest
    // unchanged.
    if (close == std::string_view::npos) break;
    const auto name = text.substr(open + 2, close - open - 2);
    const auto slot = std::ranges::find(slots, name, &std::pair<std::string_view, std::string>::first);
    if (slot == slots.end()) {
      // Not one of ours; a slot may still begin at the next brace ("{{{{name}}").
      filled.append(text.substr(at, open + 1 - at));
      at = open + 1;
      continue;
    }
    filled.append(text.substr(at, open - at));
    filled.append(slot->second);
    // Continues in the template behind the slot, so the inserted value is not searched.
    at = close + 2;
  }
  filled.append(text.substr(at));
  return filled;
}

bool has_control_character(std::string_view text) {
  // Must come first, as the decoding below reads continuation bytes without a bounds check.
  if (!is_valid_utf8(text)) return true;
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    const char32_t c = decode_at(text, at, length);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

bool is_plain_url_path_byte(char c) {
  // Bytes from 0x80 up fail whichever way char is signed: as negative values they fall under the
  // first test, as positive ones under the second.
  if (c <= 0x20 || c >= 0x7f) return false;
  switch (c) {
    case '"': case '#': case '<': case '>': case '?': case '`': case '{': case '}': case '\\':
      return false;
    default:
      return true;
  }
}

std::optional<std::string> utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
      // increment consumes the second unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    // The limits are the largest values that one, two and three bytes can carry: 7, 11 and 16
    // bits.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const char32_t c = decode_at(text, at, length);
    at += length;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // The reverse split: U+1F600 less 0x10000 is 0xF600, whose upper bits give D83D and lower
      // ten bits DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  while (!bytes.empty()) {
    std::size_t length = utf8_sequence_length(bytes);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      // Drops a single byte and tries again from the next, so a sequence cut to E2 82 becomes two
      // replacement characters and a valid character right after it survives.
      bytes.remove_prefix(1);
    } else {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return text;
}

}  // namespace tarnwey
