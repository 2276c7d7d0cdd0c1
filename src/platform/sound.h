#pragma once
// Playing a short in-memory WAV clip without waiting for it, and stopping it.
//
// Threads: `play` and `stop` run on the main thread and never wait: the clip is built, played
// and ended on a thread of the player's own.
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
  // Fails when the sound system could not be started. While it is still being prepared, the
  // clip is kept and starts once it is ready. An audio output that refuses the clip later is
  // logged, not answered: the answer never waits for the sound server. The bytes are copied.
  virtual std::expected<void, std::string> play(std::span<const std::uint8_t> wav) = 0;
  // Stops the clip that plays, if any.
  virtual void stop() = 0;
};

// Begins preparing the sound system on a thread of its own (its first start may take seconds);
// the main loop learns when it is ready.
std::unique_ptr<SoundPlayer> make_sound_player();

}  // namespace tarnwey::platform
