// Completion clips on GStreamer: the clip from memory through wavparse, audioconvert and
// audioresample to the automatic audio sink, one pipeline at a time.
#include <gio/gio.h>
#include <gst/gst.h>

#include <chrono>
#include <future>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/sound.h"

namespace tarnwey::platform {
namespace {

constexpr auto ready_wait = std::chrono::seconds(5);
constexpr std::string_view pipeline_description =
    "giostreamsrc name=source ! wavparse ! audioconvert ! audioresample ! autoaudiosink name=sink";

// The first initialisation scans every plugin; later ones read the cached registry.
std::shared_future<std::expected<void, std::string>> initialise_in_background() {
  std::promise<std::expected<void, std::string>> done;
  auto ready = done.get_future().share();
  std::thread([done = std::move(done)]() mutable {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      done.set_value(std::unexpected(error ? std::string(error->message) : "GStreamer did not initialise"));
      g_clear_error(&error);
      return;
    }
    // Loads the elements the pipeline needs, so the first clip does not wait for them.
    for (const char* name : {"giostreamsrc", "wavparse", "audioconvert", "audioresample", "autoaudiosink"}) {
      if (GstElementFactory* factory = gst_element_factory_find(name)) gst_object_unref(factory);
    }
    done.set_value({});
  }).detach();
  return ready;
}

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

class GstreamerSoundPlayer final : public SoundPlayer {
 public:
  GstreamerSoundPlayer() : ready_(initialise_in_background()) {}
  ~GstreamerSoundPlayer() override { stop(); }

  std::expected<void, std::string> play(std::span<const std::uint8_t> wav) override {
    if (ready_.wait_for(ready_wait) != std::future_status::ready) return std::unexpected("the sound system is not ready");
    if (const auto& ready = ready_.get(); !ready) return std::unexpected(ready.error());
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
    watch_ = gst_bus_add_watch(bus, &GstreamerSoundPlayer::on_bus_message, this);
    gst_object_unref(bus);

    const GstStateChangeReturn started = gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (started == GST_STATE_CHANGE_FAILURE || plays_to_fake_sink(pipeline)) {
      stop();
      return std::unexpected("no audio output accepted the clip");
    }
    return {};
  }

  void stop() override {
    if (watch_) g_source_remove(std::exchange(watch_, 0));
    if (GstElement* pipeline = std::exchange(pipeline_, nullptr)) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }

 private:
  // Main thread: the end of the clip, or its failure, frees the pipeline.
  static gboolean on_bus_message(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<GstreamerSoundPlayer*>(data);
    const auto type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
    self->watch_ = 0;  // removed by the return below
    self->stop();
    return G_SOURCE_REMOVE;
  }

  std::shared_future<std::expected<void, std::string>> ready_;
  GstElement* pipeline_ = nullptr;
  guint watch_ = 0;
};

}  // namespace

std::unique_ptr<SoundPlayer> make_sound_player() { return std::make_unique<GstreamerSoundPlayer>(); }

}  // namespace tarnwey::platform
