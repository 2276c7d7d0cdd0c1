#pragma once
// The message by which a later start hands itself over to the running instance: bytes from
// another process, so the running instance decodes them strictly and within a cap. Portable, so
// that every backend's guard speaks the same form and it can be tested and fuzzed alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/single_instance.h"

namespace tarnwey::platform {

// Every later start's message is small; the cap keeps a stray client from making us allocate.
inline constexpr std::uint32_t max_second_start_body_bytes = 1 << 20;
inline constexpr std::size_t second_start_length_bytes = 4;

// The whole message: the body's length, then the number of arguments, each argument, the working
// directory and the activation token, each text preceded by its length (little-endian 32-bit
// numbers). Arguments are bytes: they need not be UTF-8.
std::string encode_second_start(const SecondStart& start);

// The body length that the message's first four bytes announce; none past the cap.
std::optional<std::uint32_t> second_start_body_length(std::string_view length_bytes);

// The start the body describes; none unless the body is exactly one well-formed start.
std::optional<SecondStart> decode_second_start(std::string_view body);

}  // namespace tarnwey::platform
