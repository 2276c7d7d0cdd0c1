#pragma once
// A window shell without a screen: windows are records the test reads and scripts, the main
// thread is the thread that built the shell, and posted work waits until the test runs it.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/window_shell.h"

namespace tarnwey::testing {

struct FakeWindow {
  platform::WindowAttributes attributes;
  std::string title;
  std::string url;  // what the page shows now
  bool visible = false;
  bool minimised = false;
  bool focused = false;
  std::optional<platform::WindowTheme> theme;
  std::optional<platform::Rgba> background;
  bool has_small_icon = true;
  bool big_icon_set = false;
  // "show", "unminimise", "focus", "hide", "token <token>", in order
  std::vector<std::string> requests;
};

// How a call ended, as the page would see it.
struct CallOutcome {
  std::optional<std::string> resolved;  // the JSON text
  std::optional<std::string> rejected;
  int answers = 0;
  bool settled() const { return answers > 0; }
};

class FakeReplySink : public platform::ReplySink {
 public:
  void resolve(std::string json_text) override;
  void reject(std::string text) override;
  CallOutcome outcome() const;
  // Waits (for task commands on worker threads) until answered; false after `timeout`.
  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable answered_;
  CallOutcome outcome_;
};

class FakeWindowShell : public platform::WindowShell {
 public:
  FakeWindowShell();

  StateRegistry& registry() override { return registry_; }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  bool post_to_main_thread(std::function<void()> work) override;
  void set_page_call_handler(platform::PageCallHandler handler) override { page_call_handler_ = std::move(handler); }
  void set_window_event_handler(platform::WindowEventHandler handler) override {
    window_event_handler = std::move(handler);
  }

  std::optional<platform::WindowRef> find_window(const std::string& label) override;
  std::expected<platform::NativeWindowHandle, std::string> native_handle(const platform::WindowRef& window) override;
  std::expected<platform::WindowRef, std::string> create_window(platform::WindowAttributes attributes) override;
  std::optional<platform::Size> work_area() override { return screen_work_area; }
  std::expected<void, std::string> show(const platform::WindowRef& window) override;
  std::expected<void, std::string> hide(const platform::WindowRef& window) override;
  std::expected<void, std::string> unminimise(const platform::WindowRef& window) override;
  std::expected<void, std::string> focus(const platform::WindowRef& window) override;
  std::expected<void, std::string> use_activation_token(const platform::WindowRef& window,
                                                        const std::string& token) override;
  std::expected<void, std::string> set_title(const platform::WindowRef& window, const std::string& title) override;
  std::expected<void, std::string> set_theme(const platform::WindowRef& window,
                                             std::optional<platform::WindowTheme> theme) override;
  std::expected<platform::WindowTheme, std::string> effective_theme(const platform::WindowRef& window) override;
  std::expected<void, std::string> set_background(const platform::WindowRef& window, platform::Rgba colour) override;
  std::expected<std::string, std::string> current_url(const platform::WindowRef& window) override;
  std::expected<bool, std::string> promote_small_icon(const platform::WindowRef& window) override;

  // --- scripting -----------------------------------------------------------------------------
  // Adds a window without going through create_window (a page that can call at once).
  platform::WindowRef add_window(const std::string& label, const std::string& url);
  FakeWindow& window(const platform::WindowRef& ref);
  // The window goes away, as when the user's session destroys it.
  void remove_window(const platform::WindowRef& ref);
  // Runs the posted work on the calling thread (acting as the main thread); answers how many ran.
  int run_posted();
  // Waits until work has been posted; false after `timeout`.
  bool wait_for_posted(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The loop ends: queued work is destroyed unrun, and posting is refused from now on.
  void end_loop();
  // A call from `window`'s page with the right token, handed to the installed handler.
  std::shared_ptr<FakeReplySink> page_call(const platform::WindowRef& window, const std::string& command,
                                           nlohmann::json args = nlohmann::json::object());

  platform::WindowEventHandler window_event_handler;  // what the program installed; tests call it
  platform::WindowTheme system_theme = platform::WindowTheme::light;
  std::optional<platform::Size> screen_work_area;  // none: the screen cannot tell
  bool theme_unknown = false;        // effective_theme fails
  bool refuse_requests = false;      // show, hide, unminimise, focus fail
  bool refuse_theme = false;         // set_theme fails
  bool refuse_background = false;    // set_background fails
  bool refuse_create = false;        // create_window fails
  bool url_unavailable = false;      // current_url fails

 private:
  StateRegistry registry_;
  std::thread::id main_thread_;
  platform::PageCallHandler page_call_handler_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
  bool loop_ended_ = false;
  std::map<std::uint64_t, FakeWindow> windows_;
  std::uint64_t next_id_ = 1;
};

}  // namespace tarnwey::testing
