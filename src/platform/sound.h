#pragma once
// Playing a short in-memory WAV clip without waiting for it, and stopping it.
//
// Threads: `play` and `stop` run on the main thread and never wait: the clip is built, played
// and ended on a thread of the player's own, and how its start went comes back through the main
// loop.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace tarnwey::platform {

// How a clip's start went: a failure's reason when no audio output could play it or the sound
// system could not start; success once it has started, when a later request took its place
// before it did, or when the sound server, or the sound system's own start, has not answered
// within the player's bound for it (the clip then goes on, and a later failure is logged).
using ClipStarted = std::move_only_function<void(std::expected<void, std::string>)>;

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts `wav` (a whole RIFF WAVE file), replacing any clip that plays, and returns at once;
  // `told` is called exactly once, on the main thread from its main loop, never before `play`
  // returns (at the latest when the player goes). The bytes are copied. While the sound system
  // is still being prepared, the clip is kept and starts once it is ready.
  virtual void play(std::span<const std::uint8_t> wav, ClipStarted told) = 0;
  // Stops the clip that plays, if any, and takes the place of a clip that has not started yet.
  virtual void stop() = 0;
};

// Begins preparing the sound system on a thread of its own (its first start may take seconds);
// the main loop learns when it is ready.
std::unique_ptr<SoundPlayer> make_sound_player();

}  // namespace tarnwey::platform
