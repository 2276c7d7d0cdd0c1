#pragma once
// The GStreamer player with its initialisation and its failure log given: the program's runs
// gst_init on the sound thread and logs to the standard error; tests hold the start back and
// collect what is logged.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/sound.h"

namespace tarnwey::platform {

using SoundSystemStart = std::function<std::expected<void, std::string>()>;
// Told, on the sound thread, why a clip that was started did not play.
using SoundFailureLog = std::function<void(const std::string& reason)>;

// GStreamer's own initialisation, the one the program's player runs.
std::expected<void, std::string> start_gstreamer();

// How long a clip's start may wait on the sound server before it is told without it. It counts
// from when the clip can reach the server: from the request, or, for a clip asked for while the
// sound system was still starting, from the end of that start.
inline constexpr std::chrono::milliseconds clip_start_bound{1000};
// How long a clip waits for the sound system's own start (the first one scans every plugin)
// before it is told without it; it still plays once the start has finished.
inline constexpr std::chrono::milliseconds sound_system_start_bound{30000};

// Runs `start` on a sound thread of its own, which then builds, plays and ends every clip: the
// audio output may wait on a sound server that never answers, and the main thread must never
// wait with it. A clip asked for before the start has finished plays once it has; once the start
// has failed, every clip is told its reason. The sound thread has at most one request waiting for
// it, the newest: a clip or a stop takes the place of a clip that has not started yet.
std::unique_ptr<SoundPlayer> make_gstreamer_player(
    SoundSystemStart start, SoundFailureLog log, std::chrono::milliseconds clip_bound = clip_start_bound,
    std::chrono::milliseconds system_start_bound = sound_system_start_bound);

}  // namespace tarnwey::platform
