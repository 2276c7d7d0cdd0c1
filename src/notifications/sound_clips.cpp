/*
 * Maps a sound id to a view of clip bytes linked into the program. The arrays have static storage,
 * so a returned span stays valid while the program runs and its holder frees nothing.
 */
#include "notifications/sound_clips.h"

#include <cstddef>

extern const unsigned char tarnwey_clip_chime[];
extern const std::size_t tarnwey_clip_chime_size;
extern const unsigned char tarnwey_clip_bell[];
extern const std::size_t tarnwey_clip_bell_size;
extern const unsigned char tarnwey_clip_pulse[];
extern const std::size_t tarnwey_clip_pulse_size;

namespace tarnwey {

std::optional<std::span<const std::uint8_t>> completion_clip(std::string_view id) {
  if (id == "chime") return std::span(tarnwey_clip_chime, tarnwey_clip_chime_size);
  if (id == "bell") return std::span(tarnwey_clip_bell, tarnwey_clip_bell_size);
  if (id == "pulse") return std::span(tarnwey_clip_pulse, tarnwey_clip_pulse_size);
  return std::nullopt;
}

}  // namespace tarnwey
