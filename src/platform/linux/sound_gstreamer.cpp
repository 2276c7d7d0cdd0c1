// Completion clips on GStreamer: the clip from memory through wavparse, audioconvert and
// audioresample to the automatic audio sink, one pipeline at a time.
#include "platform/linux/sound_gstreamer.h"

#include <gio/gio.h>
#include <gst/gst.h>

#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

namespace tarnwey::platform {
namespace {

constexpr std::string_view pipeline_description =
    "giostreamsrc name=source ! wavparse ! audioconvert ! audioresample ! autoaudiosink name=sink";

}  // namespace

// The first initialisation scans every plugin; later ones read the cached registry.
std::expected<void, std::string> start_gstreamer() {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    std::string text = error ? std::string(error->message) : "GStreamer did not initialise";
    g_clear_error(&error);
    return std::unexpected(std::move(text));
  }
  // Loads the elements the pipeline needs, so the first clip does not wait for them.
  for (const char* name : {"giostreamsrc", "wavparse", "audioconvert", "audioresample", "autoaudiosink"}) {
    if (GstElementFactory* factory = gst_element_factory_find(name)) gst_object_unref(factory);
  }
  return {};
}

namespace {

// autoaudiosink falls back to a fake sink, with only a warning, when no real output opens.
bool plays_to_fake_sink(GstElement* pipeline) {
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  if (!sink) return true;
  bool fake = true;
  if (GST_IS_BIN(sink)) {
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(sink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
      auto* child = GST_ELEMENT(g_value_get_object(&item));
      GstElementFactory* factory = gst_element_get_factory(child);
      const char* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
      if (name && std::string_view(name) != "fakesink") fake = false;
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
  }
  gst_object_unref(sink);
  return fake;
}

// The playing clip and the sound system's state. Main thread only, except `started`, which the
// starting thread hands over through the main loop.
class Playback {
 public:
  ~Playback() { stop(); }

  std::expected<void, std::string> play(std::span<const std::uint8_t> wav) {
    if (!started_) {
      waiting_ = wav;  // played once the sound system is there
      return {};
    }
    if (!*started_) return std::unexpected(started_->error());
    return start(wav);
  }

  void stop() {
    waiting_.reset();
    if (watch_) g_source_remove(std::exchange(watch_, 0));
    if (GstElement* pipeline = std::exchange(pipeline_, nullptr)) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }

  // Main thread: the sound system is there, or failed to come; a clip that waited plays now.
  void started(std::expected<void, std::string> outcome) {
    started_ = std::move(outcome);
    if (auto wav = std::exchange(waiting_, std::nullopt); wav && *started_) (void)start(*wav);
  }

 private:
  std::expected<void, std::string> start(std::span<const std::uint8_t> wav) {
    stop();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(pipeline_description.data(), &error);
    if (!pipeline || error) {
      std::string text = error ? error->message : "the sound pipeline could not be built";
      g_clear_error(&error);
      if (pipeline) gst_object_unref(pipeline);
      return std::unexpected(text);
    }
    pipeline_ = pipeline;
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    GInputStream* stream = g_memory_input_stream_new_from_data(wav.data(), static_cast<gssize>(wav.size()), nullptr);
    g_object_set(source, "stream", stream, nullptr);
    g_object_unref(stream);
    gst_object_unref(source);
    GstBus* bus = gst_element_get_bus(pipeline);
    watch_ = gst_bus_add_watch(bus, &Playback::on_bus_message, this);
    gst_object_unref(bus);

    const GstStateChangeReturn started = gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (started == GST_STATE_CHANGE_FAILURE || plays_to_fake_sink(pipeline)) {
      stop();
      return std::unexpected("no audio output accepted the clip");
    }
    return {};
  }

  // Main thread: the end of the clip, or its failure, frees the pipeline. The watch goes with
  // the pipeline, so `data` is alive whenever this runs.
  static gboolean on_bus_message(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Playback*>(data);
    const auto type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
    self->watch_ = 0;  // removed by the return below
    self->stop();
    return G_SOURCE_REMOVE;
  }

  std::optional<std::expected<void, std::string>> started_;
  std::optional<std::span<const std::uint8_t>> waiting_;
  GstElement* pipeline_ = nullptr;
  guint watch_ = 0;
};

// What the starting thread posts to the main loop; a player gone by then is left alone.
struct StartReport {
  std::weak_ptr<Playback> playback;
  std::expected<void, std::string> outcome;
};

gboolean deliver_start_report(gpointer data) {
  auto* report = static_cast<StartReport*>(data);
  if (auto playback = report->playback.lock()) playback->started(std::move(report->outcome));
  return G_SOURCE_REMOVE;
}

class GstreamerSoundPlayer final : public SoundPlayer {
 public:
  explicit GstreamerSoundPlayer(SoundSystemStart start) {
    std::thread([start = std::move(start), playback = std::weak_ptr(playback_)] {
      auto* report = new StartReport{playback, start()};
      g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver_start_report, report,
                                 [](gpointer data) { delete static_cast<StartReport*>(data); });
    }).detach();
  }

  std::expected<void, std::string> play(std::span<const std::uint8_t> wav) override { return playback_->play(wav); }
  void stop() override { playback_->stop(); }

 private:
  std::shared_ptr<Playback> playback_ = std::make_shared<Playback>();
};

}  // namespace

std::unique_ptr<SoundPlayer> make_gstreamer_player(SoundSystemStart start) {
  return std::make_unique<GstreamerSoundPlayer>(std::move(start));
}

std::unique_ptr<SoundPlayer> make_sound_player() { return make_gstreamer_player(start_gstreamer); }

}  // namespace tarnwey::platform
