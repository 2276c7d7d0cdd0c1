// Completion clips on GStreamer: the clip from memory through wavparse, audioconvert and
// audioresample to the automatic audio sink, one pipeline at a time, all of it on the sound
// thread; the main thread only hands clips over and learns whether the sound system started.
#include "platform/linux/sound_gstreamer.h"

#include <gio/gio.h>
#include <gst/gst.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

namespace tarnwey::platform {
namespace {

constexpr std::string_view pipeline_description =
    "giostreamsrc name=source ! wavparse ! audioconvert ! audioresample ! autoaudiosink name=sink";

using Job = std::move_only_function<void()>;

// Runs `job` on the thread that iterates `context`, always later: never on the calling thread,
// even where that thread could take the context for itself at the moment.
void post(GMainContext* context, Job job) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Job(std::move(job)), [](gpointer data) { delete static_cast<Job*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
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

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using Clip = std::unique_ptr<GBytes, BytesUnref>;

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

// The sound thread's side: its main context, and the pipeline of the clip that plays. Everything
// but the context and the loop is touched on the sound thread only.
class SoundOutput {
 public:
  explicit SoundOutput(SoundFailureLog log)
      : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), log_(std::move(log)) {}
  ~SoundOutput() {
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  GMainContext* context() const { return context_; }

  // The sound thread: the sound system's start, then clips until told to end. Jobs still queued
  // (a start that failed runs none) go with the context, unrun.
  void run(const std::function<bool()>& start) {
    g_main_context_push_thread_default(context_);
    if (start()) g_main_loop_run(loop_);
    stop();
    g_main_context_pop_thread_default(context_);
  }

  void quit() { g_main_loop_quit(loop_); }

  void play(Clip clip) {
    stop();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(pipeline_description.data(), &error);
    if (!pipeline || error) {
      std::string text = error ? error->message : "the sound pipeline could not be built";
      g_clear_error(&error);
      if (pipeline) gst_object_unref(pipeline);
      log_(text);
      return;
    }
    pipeline_ = pipeline;
    clip_ = std::move(clip);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    GInputStream* stream = g_memory_input_stream_new_from_bytes(clip_.get());
    g_object_set(source, "stream", stream, nullptr);
    g_object_unref(stream);
    gst_object_unref(source);
    GstBus* bus = gst_element_get_bus(pipeline);
    watch_ = gst_bus_add_watch(bus, &SoundOutput::on_bus_message, this);  // on this thread's context
    gst_object_unref(bus);

    // Opens the audio output, which may wait on the sound server: the reason for this thread.
    const GstStateChangeReturn started = gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (started == GST_STATE_CHANGE_FAILURE || plays_to_fake_sink(pipeline)) {
      stop();
      log_("no audio output accepted the clip");
    }
  }

  void stop() {
    // The watch lives on this thread's context: g_source_remove would look in the default one.
    if (const guint watch = std::exchange(watch_, 0)) {
      if (GSource* source = g_main_context_find_source_by_id(context_, watch)) g_source_destroy(source);
    }
    if (GstElement* pipeline = std::exchange(pipeline_, nullptr)) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    clip_.reset();
  }

 private:
  // The end of the clip, or its failure, frees the pipeline. The watch goes with the pipeline,
  // so `data` is alive whenever this runs.
  static gboolean on_bus_message(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<SoundOutput*>(data);
    const auto type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
    if (type == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      self->log_(error ? error->message : "the clip failed while playing");
      g_clear_error(&error);
    }
    self->watch_ = 0;  // removed by the return below
    self->stop();
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  GMainLoop* loop_;
  SoundFailureLog log_;
  GstElement* pipeline_ = nullptr;
  guint watch_ = 0;
  Clip clip_;
};

// The main thread's side: whether the sound system started. Main thread only.
struct StartState {
  std::optional<std::expected<void, std::string>> outcome;
};

class GstreamerSoundPlayer final : public SoundPlayer {
 public:
  GstreamerSoundPlayer(SoundSystemStart start, SoundFailureLog log)
      : output_(std::make_shared<SoundOutput>(std::move(log))) {
    // The thread owns what it uses; the player may go first (at exit, while a sound server
    // hangs), so the thread is not joined but told to end.
    std::thread([start = std::move(start), output = output_, state = std::weak_ptr(state_)] {
      output->run([&] {
        auto outcome = start();
        const bool started = outcome.has_value();
        post(g_main_context_default(), [state, outcome = std::move(outcome)]() mutable {
          if (auto alive = state.lock()) alive->outcome = std::move(outcome);
        });
        return started;
      });
    }).detach();
  }

  ~GstreamerSoundPlayer() override {
    post(output_->context(), [output = output_.get()] { output->quit(); });
  }

  std::expected<void, std::string> play(std::span<const std::uint8_t> wav) override {
    if (state_->outcome && !*state_->outcome) return std::unexpected(state_->outcome->error());
    // Before the start has finished, the clip waits in the thread's queue and plays after it.
    Clip clip(g_bytes_new(wav.data(), wav.size()));
    post(output_->context(), [output = output_.get(), clip = std::move(clip)]() mutable { output->play(std::move(clip)); });
    return {};
  }

  void stop() override {
    post(output_->context(), [output = output_.get()] { output->stop(); });
  }

 private:
  std::shared_ptr<SoundOutput> output_;
  std::shared_ptr<StartState> state_ = std::make_shared<StartState>();
};

void log_to_standard_error(const std::string& reason) {
  std::fprintf(stderr, "Tarnwey: the completion sound did not play: %s\n", reason.c_str());
}

}  // namespace

std::unique_ptr<SoundPlayer> make_gstreamer_player(SoundSystemStart start, SoundFailureLog log) {
  return std::make_unique<GstreamerSoundPlayer>(std::move(start), std::move(log));
}

std::unique_ptr<SoundPlayer> make_sound_player() {
  return make_gstreamer_player(start_gstreamer, log_to_standard_error);
}

}  // namespace tarnwey::platform
