#pragma once
// The window shell: the program's web-view windows, the requests it makes of them, the queue of
// work for the main thread, and the road by which a page's call reaches the program.
//
// Threads: every method that touches a window runs on the main thread only (GTK and WebKit
// demand it). From other threads, use `post_to_main_thread`, or the helpers in
// desktop/window_helpers.h, which do it for you.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/state_registry.h"

namespace tarnwey::platform {

// A web-view window as calls and lookups name it. The id tells apart windows that share a label
// (there is one window, "main", but the shell does not rely on that).
struct WindowRef {
  std::string label;
  std::uint64_t id = 0;
  friend bool operator==(const WindowRef&, const WindowRef&) = default;
};

enum class WindowTheme { light, dark };

// A size in logical pixels.
struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The platform window behind a WindowRef, for owning dialogs. `kind` names the toolkit so that a
// handle of another kind is never mistaken for ours.
struct NativeWindowHandle {
  enum class Kind { gtk_window, other };
  Kind kind = Kind::gtk_window;
  std::uintptr_t value = 0;
};

struct WindowAttributes {
  std::string label;
  std::string url;  // already parsed and accepted by the caller
  std::string title;
  int inner_width = 0, inner_height = 0;
  int min_inner_width = 0, min_inner_height = 0;
  bool visible = false;
  std::optional<WindowTheme> theme;  // none: follow the system
  // Runs in the top frame, before the page's own scripts, on every load.
  std::string initialization_script;
  std::string webview_data_directory;
  // The window's icon: straight RGBA rows from the top; empty: no icon of its own.
  std::span<const std::uint8_t> icon_rgba;
  std::uint32_t icon_width = 0, icon_height = 0;
  // Where the page's downloads land, under a free name; empty: the user's Downloads folder.
  std::string downloads_folder;
  // Asked before every navigation of every frame; false cancels it silently.
  std::function<bool(const std::string& url)> admit_navigation;
};

// The answer to one page call. Answers exactly once; later answers are dropped. Any thread may
// answer: the shell carries the answer to the page on its own thread.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void resolve(std::string json_text) = 0;  // one compact JSON value
  virtual void reject(std::string text) = 0;
};

class Reply {
 public:
  Reply() = default;
  explicit Reply(std::shared_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept = default;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  // Records keep their member order (ordered_json); text that is not UTF-8 is replaced, never thrown.
  template <class Json>
  void resolve(const Json& value) {
    if (auto sink = std::exchange(sink_, nullptr))
      sink->resolve(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  void reject(std::string text) {
    if (auto sink = std::exchange(sink_, nullptr)) sink->reject(std::move(text));
  }
  bool answered() const { return sink_ == nullptr; }

 private:
  std::shared_ptr<ReplySink> sink_;
};

// One call from a page whose bridge token matched, before anything else looked at it.
struct PageCall {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::optional<WindowRef> window;  // none when the caller is not a web-view window
  std::string webview_label;
  std::string page_url;  // the address the calling web view shows now
  Reply reply;
};

// What the shell tells the program about its windows, on the main thread.
// page_process_failing: the page's process kept ending and the shell stopped loading the page
// again; told once per window.
enum class WindowEventKind { close_requested, theme_changed, page_process_failing };
struct WindowEvent {
  WindowEventKind kind;
  WindowRef window;
  std::optional<WindowTheme> theme;  // for theme_changed: the theme the window shows now
};
// For close_requested: true lets the window close (it is destroyed), false keeps it. Without a
// handler a close request only hides the window: it lives as long as the program.
using WindowEventHandler = std::function<bool(const WindowEvent&)>;

// Takes every page call, and with it the duty to answer it.
using PageCallHandler = std::function<void(PageCall)>;

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Shared records of the running program (DesktopState, DesktopTray, ...). Any thread.
  virtual StateRegistry& registry() = 0;

  // The event loop's queue for the main thread. `post_to_main_thread` answers false once the
  // loop no longer takes work; work still queued when the loop ends is destroyed without
  // running, so anything it owns (a promise, a reply) sees that it will never run. Any thread.
  virtual bool on_main_thread() const = 0;
  virtual bool post_to_main_thread(std::function<void()> work) = 0;

  // Installed once before the first window exists; the shell calls it on the main thread for
  // every page call that carried its window's token.
  virtual void set_page_call_handler(PageCallHandler handler) = 0;
  virtual void set_window_event_handler(WindowEventHandler handler) = 0;

  // Any thread: the window with this label, if one exists, and its platform handle.
  virtual std::optional<WindowRef> find_window(const std::string& label) = 0;
  virtual std::expected<NativeWindowHandle, std::string> native_handle(const WindowRef& window) = 0;

  // The rest runs on the main thread only.
  virtual std::expected<WindowRef, std::string> create_window(WindowAttributes attributes) = 0;

  // The work area (the screen less its panels and docks) of the monitor a new window opens on;
  // none where the platform cannot tell.
  virtual std::optional<Size> work_area() = 0;

  // Starts the web engine's processes for a window that will keep its web data in
  // `webview_data_directory`, before that window's address is known; the next such window uses
  // them. Without it, or where the platform cannot start them early, windows start their own.
  virtual void prewarm_web_view(const std::string& webview_data_directory) { (void)webview_data_directory; }

  virtual std::expected<void, std::string> show(const WindowRef& window) = 0;
  virtual std::expected<void, std::string> hide(const WindowRef& window) = 0;
  virtual std::expected<void, std::string> unminimise(const WindowRef& window) = 0;
  virtual std::expected<void, std::string> focus(const WindowRef& window) = 0;
  // The desktop's activation token of the start that asks for the window (non-empty), so that the
  // following `focus` is granted rather than turned into a request for attention.
  virtual std::expected<void, std::string> use_activation_token(const WindowRef& window, const std::string& token) = 0;
  virtual std::expected<void, std::string> set_title(const WindowRef& window, const std::string& title) = 0;

  // Fixes the window's theme, or (none) lets it follow the system's.
  virtual std::expected<void, std::string> set_theme(const WindowRef& window, std::optional<WindowTheme> theme) = 0;
  // The theme the window shows now: its own, or the system's when it has none.
  virtual std::expected<WindowTheme, std::string> effective_theme(const WindowRef& window) = 0;
  // The window's and its web view's background.
  virtual std::expected<void, std::string> set_background(const WindowRef& window, Rgba colour) = 0;

  // The address the window's web view shows now (its top frame).
  virtual std::expected<std::string, std::string> current_url(const WindowRef& window) = 0;

  // Copies the window's small icon into its big one. false: the window has no small icon.
  virtual std::expected<bool, std::string> promote_small_icon(const WindowRef& window) = 0;
};

class EventLoop;

// The real shell of this platform, on `loop`'s main thread, with `registry` as its shared records.
// `loop` and `registry` must outlive it. Main thread only.
std::unique_ptr<WindowShell> make_window_shell(EventLoop& loop, StateRegistry& registry);

}  // namespace tarnwey::platform
