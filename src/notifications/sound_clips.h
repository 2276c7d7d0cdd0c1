#pragma once
// The three completion clips, generated at build time and carried in the executable.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarnwey {

inline constexpr std::array<std::string_view, 3> completion_clip_ids = {"chime", "bell", "pulse"};

// The clip's whole WAVE file for an id compared exactly, or none.
std::optional<std::span<const std::uint8_t>> completion_clip(std::string_view id);

}  // namespace tarnwey
