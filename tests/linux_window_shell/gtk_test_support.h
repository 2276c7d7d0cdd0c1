#pragma once
// Serving GLib's main context with a time limit, and child processes with piped standard streams
// for the tests of the GTK backend.
#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tarnwey::testing {

using namespace std::chrono_literals;

// Serves the main context until `done`, for at most `limit`; answers whether `done` came true.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// A child process with piped standard streams, ended when it goes out of scope.
class Child {
 public:
  explicit Child(GSubprocess* process) : process_(process) {
    if (process_) lines_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  }
  ~Child() {
    if (!process_) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(lines_);
    g_object_unref(process_);
  }
  explicit operator bool() const { return process_ != nullptr; }

  // The next line it writes, waiting at most `limit`.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = 10s) {
    struct Read {
      bool done = false;
      std::optional<std::string> line;
    } read;
    g_data_input_stream_read_line_async(
        lines_, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* stream, GAsyncResult* result, gpointer data) {
          auto* read = static_cast<Read*>(data);
          gchar* text = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(stream), result, nullptr, nullptr);
          if (text) read->line = text;
          g_free(text);
          read->done = true;
        },
        &read);
    // The read must finish before `read` goes away: a stuck child is ended, which ends the read.
    if (!pump_until([&] { return read.done; }, limit)) {
      g_subprocess_force_exit(process_);
      pump_until([&] { return read.done; });
    }
    return read.line;
  }
  void write_line(const std::string& line) {
    const std::string text = line + "\n";
    g_output_stream_write_all(g_subprocess_get_stdin_pipe(process_), text.data(), text.size(), nullptr, nullptr, nullptr);
  }

 private:
  GSubprocess* process_;
  GDataInputStream* lines_ = nullptr;
};

}  // namespace tarnwey::testing
