#pragma once
// The GStreamer player with its initialisation given: the program's runs gst_init on a thread of
// its own; tests hold it back to see that a clip asked for meanwhile neither waits nor is lost.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/sound.h"

namespace tarnwey::platform {

using SoundSystemStart = std::function<std::expected<void, std::string>()>;

// GStreamer's own initialisation, the one the program's player runs.
std::expected<void, std::string> start_gstreamer();

// Runs `start` on a thread of its own. A clip asked for before it has finished is started on the
// main thread once it has (only the last one asked for); `play` never waits for it.
std::unique_ptr<SoundPlayer> make_gstreamer_player(SoundSystemStart start);

}  // namespace tarnwey::platform
