#pragma once
// Playing a short in-memory WAV clip without waiting for it, and stopping it.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace tarnwey::platform {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts `wav` (a whole RIFF WAVE file) and returns at once, replacing any clip that plays.
  // The bytes must stay valid while the clip plays; the embedded clips live for the process.
  virtual std::expected<void, std::string> play(std::span<const std::uint8_t> wav) = 0;
  // Stops the clip that plays, if any.
  virtual void stop() = 0;
};

}  // namespace tarnwey::platform
