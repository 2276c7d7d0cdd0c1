// Completion clips on GStreamer: the clip from memory through wavparse, audioconvert and
// audioresample to the automatic audio sink, one pipeline at a time, all of it on the sound
// thread; the main thread only hands clips over and learns whether the sound system and each
// clip started.
#include "platform/linux/sound_gstreamer.h"

#include <gio/gio.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwey::platform {
namespace {

constexpr std::string_view pipeline_description =
    "giostreamsrc name=source ! wavparse ! audioconvert ! audioresample ! autoaudiosink name=sink";

using Job = std::move_only_function<void()>;

// Runs `job` once, when `source` fires, on the thread that iterates `context`.
GSource* attach_job(GSource* source, GMainContext* context, Job job) {
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Job(std::move(job)), [](gpointer data) { delete static_cast<Job*>(data); });
  g_source_attach(source, context);
  return source;
}

// Runs `job` on the thread that iterates `context`, always later: never on the calling thread,
// even where that thread could take the context for itself at the moment.
void post(GMainContext* context, Job job) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_unref(attach_job(source, context, std::move(job)));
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

using StartOutcome = std::expected<void, std::string>;
// Tells the main thread how the start of the clip `id` went. Called on the sound thread.
using StartReport = std::function<void(std::uint64_t id, StartOutcome outcome)>;

// What the main thread asks of the sound thread: a clip to play, or (without one) a stop.
struct Request {
  std::uint64_t id = 0;
  Clip clip;
};

struct HandedOver {
  bool accepted = false;                  // false: the sound thread has ended or its start failed
  std::optional<std::uint64_t> replaced;  // the clip still waiting that this request replaced
};

// The sound thread's side: its main context, the one request waiting for it, and the pipeline of
// the clip that plays. The pipeline is touched on the sound thread only.
class SoundOutput {
 public:
  SoundOutput(SoundFailureLog log, StartReport report)
      : context_(g_main_context_new()),
        loop_(g_main_loop_new(context_, FALSE)),
        log_(std::move(log)),
        report_(std::move(report)) {}
  ~SoundOutput() {
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // The sound thread: the sound system's start, then requests until told to end. A job still
  // queued (a start that failed runs none) goes with the context, unrun.
  void run(const std::function<bool()>& start) {
    g_main_context_push_thread_default(context_);
    if (start()) g_main_loop_run(loop_);
    close();
    stop();
    g_main_context_pop_thread_default(context_);
  }

  // Any thread. The request takes the place of the one still waiting; the thread is woken once
  // for however many requests come while it is busy, so a server that hangs holds one clip back,
  // never a queue of them.
  HandedOver hand_over(Request request) {
    std::lock_guard lock(mutex_);
    if (closed_) return {};
    HandedOver handed{.accepted = true, .replaced = std::nullopt};
    if (pending_ && pending_->clip) handed.replaced = pending_->id;
    pending_ = std::move(request);
    if (!std::exchange(wake_posted_, true)) post(context_, [this] { serve(); });
    return handed;
  }

  // Ends the thread's loop; nothing is handed over after it.
  void end() {
    std::lock_guard lock(mutex_);
    if (std::exchange(closed_, true)) return;
    pending_.reset();
    post(context_, [this] { g_main_loop_quit(loop_); });
  }

 private:
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.reset();
  }

  void serve() {
    std::optional<Request> request;
    {
      std::lock_guard lock(mutex_);
      request = std::exchange(pending_, std::nullopt);
      wake_posted_ = false;
    }
    if (!request) return;
    if (!request->clip) return stop();
    auto outcome = play(std::move(request->clip));
    if (!outcome) log_(outcome.error());
    report_(request->id, std::move(outcome));
  }

  StartOutcome play(Clip clip) {
    stop();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(pipeline_description.data(), &error);
    if (!pipeline || error) {
      std::string text = error ? error->message : "the sound pipeline could not be built";
      g_clear_error(&error);
      if (pipeline) gst_object_unref(pipeline);
      return std::unexpected(std::move(text));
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
      return std::unexpected("no audio output accepted the clip");
    }
    return {};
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
  StartReport report_;

  std::mutex mutex_;
  std::optional<Request> pending_;
  bool wake_posted_ = false;
  bool closed_ = false;

  GstElement* pipeline_ = nullptr;
  guint watch_ = 0;
  Clip clip_;
};

// Runs `job` on the main loop once `delay` has passed; the source stays referenced for the caller
// to destroy when the job is no longer wanted.
GSource* post_after(std::chrono::milliseconds delay, Job job) {
  return attach_job(g_timeout_source_new(static_cast<guint>(delay.count())), g_main_context_default(), std::move(job));
}

void answer_later(ClipStarted told, StartOutcome outcome) {
  post(g_main_context_default(), [told = std::move(told), outcome = std::move(outcome)]() mutable {
    told(std::move(outcome));
  });
}

// The main thread's side: whether the sound system started, and the clips whose start has not
// been told yet, each told at the latest when its bound has passed. A clip's bound counts from
// when it can reach the output, once the sound system has started; until then the start's own
// bound runs. Main thread only; the sound thread and the timers reach it through the main loop
// and hold it weakly.
class StartAnswers : public std::enable_shared_from_this<StartAnswers> {
 public:
  StartAnswers(std::chrono::milliseconds clip_bound, std::chrono::milliseconds system_start_bound)
      : clip_bound_(clip_bound), system_start_bound_(system_start_bound) {}
  ~StartAnswers() {
    for (auto& clip : waiting_) {
      drop(clip.timer);
      clip.told({});
    }
  }
  StartAnswers(const StartAnswers&) = delete;
  StartAnswers& operator=(const StartAnswers&) = delete;

  const std::optional<StartOutcome>& start() const { return start_; }

  std::uint64_t wait(ClipStarted told) {
    const std::uint64_t id = ++last_id_;
    waiting_.push_back({id, std::move(told), tell_after(start_ ? clip_bound_ : system_start_bound_, id)});
    return id;
  }

  // Tells the clip `id` its outcome, unless it was told before.
  void tell(std::uint64_t id, StartOutcome outcome) {
    if (auto told = take(id)) (*told)(std::move(outcome));
  }

  // The same, later, from the main loop: for a clip whose place another request took.
  void tell_later(std::uint64_t id, StartOutcome outcome) {
    if (auto told = take(id)) answer_later(std::move(*told), std::move(outcome));
  }

  void started(StartOutcome outcome) {
    start_ = outcome;
    if (!outcome) {
      while (!waiting_.empty()) tell(waiting_.front().id, outcome);
      return;
    }
    // The clips that waited for the start go to the output now: their own bound begins.
    for (Waiting& clip : waiting_) {
      drop(clip.timer);
      clip.timer = tell_after(clip_bound_, clip.id);
    }
  }

 private:
  struct Waiting {
    std::uint64_t id;
    ClipStarted told;
    GSource* timer;
  };

  // Tells the clip `id`, as started, once `bound` has passed.
  GSource* tell_after(std::chrono::milliseconds bound, std::uint64_t id) {
    return post_after(bound, [answers = weak_from_this(), id] {
      if (auto alive = answers.lock()) alive->tell(id, {});
    });
  }

  static void drop(GSource* timer) {
    g_source_destroy(timer);
    g_source_unref(timer);
  }

  std::optional<ClipStarted> take(std::uint64_t id) {
    const auto found = std::ranges::find(waiting_, id, &Waiting::id);
    if (found == waiting_.end()) return std::nullopt;
    ClipStarted told = std::move(found->told);
    drop(found->timer);
    waiting_.erase(found);
    return told;
  }

  std::chrono::milliseconds clip_bound_;
  std::chrono::milliseconds system_start_bound_;
  std::optional<StartOutcome> start_;
  std::uint64_t last_id_ = 0;
  std::vector<Waiting> waiting_;
};

class GstreamerSoundPlayer final : public SoundPlayer {
 public:
  GstreamerSoundPlayer(SoundSystemStart start, SoundFailureLog log, std::chrono::milliseconds clip_bound,
                       std::chrono::milliseconds system_start_bound)
      : answers_(std::make_shared<StartAnswers>(clip_bound, system_start_bound)),
        output_(std::make_shared<SoundOutput>(std::move(log), [answers = std::weak_ptr(answers_)](std::uint64_t id,
                                                                                                   StartOutcome outcome) {
          post(g_main_context_default(), [answers, id, outcome = std::move(outcome)]() mutable {
            if (auto alive = answers.lock()) alive->tell(id, std::move(outcome));
          });
        })) {
    // The thread owns what it uses; the player may go first (at exit, while a sound server
    // hangs), so the thread is not joined but told to end.
    std::thread([start = std::move(start), output = output_, answers = std::weak_ptr(answers_)] {
      output->run([&] {
        auto outcome = start();
        const bool started = outcome.has_value();
        post(g_main_context_default(), [answers, outcome = std::move(outcome)]() mutable {
          if (auto alive = answers.lock()) alive->started(std::move(outcome));
        });
        return started;
      });
    }).detach();
  }

  ~GstreamerSoundPlayer() override { output_->end(); }

  void play(std::span<const std::uint8_t> wav, ClipStarted told) override {
    if (const auto& start = answers_->start(); start && !*start)
      return answer_later(std::move(told), std::unexpected(start->error()));
    const std::uint64_t id = answers_->wait(std::move(told));
    // Refused only once the start has failed; its outcome, on its way here, tells the clip.
    hand_over({id, Clip(g_bytes_new(wav.data(), wav.size()))});
  }

  void stop() override { hand_over({}); }

 private:
  void hand_over(Request request) {
    // A clip that never started was not refused by the output: the newer request answers for it.
    if (const auto replaced = output_->hand_over(std::move(request)).replaced) answers_->tell_later(*replaced, {});
  }

  std::shared_ptr<StartAnswers> answers_;
  std::shared_ptr<SoundOutput> output_;
};

void log_to_standard_error(const std::string& reason) {
  std::fprintf(stderr, "Tarnwey: the completion sound did not play: %s\n", reason.c_str());
}

}  // namespace

std::unique_ptr<SoundPlayer> make_gstreamer_player(SoundSystemStart start, SoundFailureLog log,
                                                   std::chrono::milliseconds clip_bound,
                                                   std::chrono::milliseconds system_start_bound) {
  return std::make_unique<GstreamerSoundPlayer>(std::move(start), std::move(log), clip_bound, system_start_bound);
}

std::unique_ptr<SoundPlayer> make_sound_player() {
  return make_gstreamer_player(start_gstreamer, log_to_standard_error);
}

}  // namespace tarnwey::platform
