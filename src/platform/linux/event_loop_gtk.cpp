// The event loop on GTK: GLib's main loop on the default context, owned by the main thread.
#include "platform/event_loop.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwey::platform {
namespace {

class GtkEventLoop final : public EventLoop {
 public:
  GtkEventLoop() : main_thread_(std::this_thread::get_id()), loop_(g_main_loop_new(nullptr, FALSE)) {}

  ~GtkEventLoop() override {
    remove_sources();
    g_main_loop_unref(loop_);
  }

  int run(SetupHook setup, RunEventCallback on_run_event) override {
    on_run_event_ = std::move(on_run_event);
    setup_ = std::move(setup);
    // The system asking us to end (log-out, a terminal's interrupt) is an ordinary exit request,
    // so the exit work still runs.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      signal_sources_.push_back(g_unix_signal_add(signal, &GtkEventLoop::on_signal, this));
    }
    first_event_ = g_idle_add_full(G_PRIORITY_HIGH, &GtkEventLoop::run_setup, this, nullptr);
    g_main_loop_run(loop_);

    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      dropped.swap(queue_);
    }
    dropped.clear();  // destroyed without running, so their owners learn they never will
    remove_sources();
    const int code = exit_code();
    deliver({RunEventKind::exit, code});
    return code;
  }

  bool post(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    queue_.push_back(std::move(work));
    if (drain_source_ == 0) drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::drain, this, nullptr);
    return true;
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void serve_until(const std::function<bool()>& finished) override {
    while (!finished()) g_main_context_iteration(nullptr, TRUE);
  }

  bool exit_requested() override {
    std::lock_guard lock(mutex_);
    return requested_code_.has_value();
  }

  void request_exit(int exit_code) override {
    {
      std::lock_guard lock(mutex_);
      if (requested_code_) return;
      requested_code_ = exit_code;
    }
    // The loop ends from inside itself; a request made before the set-up hook has run is
    // carried out right after it.
    post([this, exit_code] {
      deliver({RunEventKind::exit_requested, exit_code});
      if (!setup_running_) g_main_loop_quit(loop_);
    });
  }

 private:
  static gboolean run_setup(gpointer self_pointer) {
    auto* self = static_cast<GtkEventLoop*>(self_pointer);
    self->first_event_ = 0;
    self->setup_running_ = true;
    std::expected<void, std::string> outcome;
    try {
      outcome = self->setup_ ? self->setup_() : std::expected<void, std::string>();
    } catch (...) {
      outcome = std::unexpected(std::string("the set-up hook failed"));
    }
    self->setup_running_ = false;
    if (!outcome) {
      {
        std::lock_guard lock(self->mutex_);
        self->requested_code_ = setup_failure_exit_code;
      }
      g_main_loop_quit(self->loop_);
      return G_SOURCE_REMOVE;
    }
    self->deliver({RunEventKind::ready, 0});
    bool exit_pending;
    {
      std::lock_guard lock(self->mutex_);
      exit_pending = self->requested_code_.has_value();
    }
    if (exit_pending) g_main_loop_quit(self->loop_);
    return G_SOURCE_REMOVE;
  }

  static gboolean drain(gpointer self_pointer) {
    auto* self = static_cast<GtkEventLoop*>(self_pointer);
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(self->mutex_);
      batch.swap(self->queue_);
      self->drain_source_ = 0;
    }
    for (auto& work : batch) {
      try {
        work();
      } catch (...) {
        // Posted work owns its failures; the loop goes on.
      }
    }
    return G_SOURCE_REMOVE;
  }

  static gboolean on_signal(gpointer self_pointer) {
    static_cast<GtkEventLoop*>(self_pointer)->request_exit(0);
    return G_SOURCE_CONTINUE;
  }

  void deliver(const RunEvent& event) {
    if (!on_run_event_) return;
    try {
      on_run_event_(event);
    } catch (...) {
      // The exit goes ahead whatever the callback does.
    }
  }

  int exit_code() {
    std::lock_guard lock(mutex_);
    return requested_code_.value_or(0);
  }

  void remove_sources() {
    for (const auto id : signal_sources_) g_source_remove(id);
    signal_sources_.clear();
    if (first_event_ != 0) g_source_remove(std::exchange(first_event_, 0));
    std::lock_guard lock(mutex_);
    if (drain_source_ != 0) g_source_remove(std::exchange(drain_source_, 0));
  }

  const std::thread::id main_thread_;
  GMainLoop* const loop_;
  SetupHook setup_;
  RunEventCallback on_run_event_;
  std::vector<guint> signal_sources_;
  guint first_event_ = 0;
  bool setup_running_ = false;

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  guint drain_source_ = 0;
  bool ended_ = false;
  std::optional<int> requested_code_;
};

}  // namespace

std::expected<std::unique_ptr<EventLoop>, std::string> make_event_loop() {
  // Writing to a child that has just died (the local service) must fail, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("GTK could not be initialised: no usable display");
  return std::make_unique<GtkEventLoop>();
}

}  // namespace tarnwey::platform
