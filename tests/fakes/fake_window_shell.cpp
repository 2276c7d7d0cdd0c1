/*
 * Plays the window system for tests: windows are entries in a map keyed by id, and posted work
 * sits in a queue until `run_posted` runs it on the calling thread. Window methods look up their
 * entry through `window`, then change it or fail as the test's flags say. `page_call` sends a
 * command to the installed handler and returns a `FakeReplySink`, on which the test can wait for
 * the answer. After `end_loop` no more work is accepted.
 */
#include "fakes/fake_window_shell.h"


namespace tarnwey::testing {

void FakeReplySink::resolve(std::string json_text) {
  std::lock_guard lock(mutex_);
  // Every answer is counted but only the first is kept: a resolve followed by a reject leaves
  // `answers` at 2 and `rejected` empty, so a test can detect a double reply.
  if (outcome_.answers++ == 0) outcome_.resolved = std::move(json_text);
  answered_.notify_all();
}

void FakeReplySink::reject(std::string text) {
  std::lock_guard lock(mutex_);
  if (outcome_.answers++ == 0) outcome_.rejected = std::move(text);
  answered_.notify_all();
}

CallOutcome FakeReplySink::outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

bool FakeReplySink::wait(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The condition is checked before sleeping, so an answer that came before the wait isn't missed.
  return answered_.wait_for(lock, timeout, [this] { return outcome_.answers > 0; });
}

FakeWindowShell::FakeWindowShell() : main_thread_(std::this_thread::get_id()) {}

bool FakeWindowShell::post_to_main_thread(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  // Checked under the mutex that `end_loop` takes, so work is either queued in time to be dropped
  // there or refused here; none can slip into the queue after the end.
  if (loop_ended_) return false;
  queue_.push_back(std::move(work));
  posted_.notify_all();
  return true;
}

int FakeWindowShell::run_posted() {
  int ran = 0;
  // Goes on until the queue is empty, not just through the items present at the start: if one item
  // posts another, both run and the answer is 2.
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      // Taken out under the mutex but run after it is released, since the work may post again and
      // would otherwise deadlock.
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
    ++ran;
  }
}

bool FakeWindowShell::wait_for_posted(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

void FakeWindowShell::end_loop() {
  // Declared outside the locked block so that the closures are destroyed after the mutex is
  // released; what they own may call back into the shell as it goes.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    loop_ended_ = true;
    dropped.swap(queue_);
  }
}

std::optional<platform::WindowRef> FakeWindowShell::find_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  // The map is walked in id order, so if two windows share a label, the one created first is
  // found.
  for (const auto& [id, window] : windows_) {
    if (window.attributes.label == label) return platform::WindowRef{label, id};
  }
  return std::nullopt;
}

std::expected<platform::NativeWindowHandle, std::string> FakeWindowShell::native_handle(
    const platform::WindowRef& window) {
  std::lock_guard lock(mutex_);
  if (!windows_.contains(window.id)) return std::unexpected("no such window");
  // The handle carries the window's id, not a pointer, so it can be compared but not passed to
  // GTK.
  return platform::NativeWindowHandle{platform::NativeWindowHandle::Kind::gtk_window,
                                      static_cast<std::uintptr_t>(window.id)};
}

std::expected<platform::WindowRef, std::string> FakeWindowShell::create_window(platform::WindowAttributes attributes) {
  if (refuse_create) return std::unexpected("the window could not be created");
  std::lock_guard lock(mutex_);
  // Ids only count up and are not reused, so a reference to a removed window can't match a newer
  // one.
  std::uint64_t id = next_id_++;
  FakeWindow window;
  // Copied before `attributes` is moved away below. These fields follow later changes, while
  // `attributes` keeps what was asked for at creation: after `set_title`, `title` is new and
  // `attributes.title` is not.
  window.title = attributes.title;
  window.url = attributes.url;
  window.visible = attributes.visible;
  window.theme = attributes.theme;
  window.attributes = std::move(attributes);
  windows_.emplace(id, std::move(window));
  return platform::WindowRef{windows_.at(id).attributes.label, id};
}

platform::WindowRef FakeWindowShell::add_window(const std::string& label, const std::string& url) {
  platform::WindowAttributes attributes;
  attributes.label = label;
  attributes.url = url;
  // Needs `refuse_create` to be false: dereferencing an `expected` that holds an error is
  // undefined.
  return *create_window(std::move(attributes));
}

FakeWindow& FakeWindowShell::window(const platform::WindowRef& ref) {
  std::lock_guard lock(mutex_);
  // Throws `std::out_of_range` for a window that was removed. Map entries don't move, so the
  // reference stays valid while other windows come and go.
  return windows_.at(ref.id);
}

void FakeWindowShell::remove_window(const platform::WindowRef& ref) {
  std::lock_guard lock(mutex_);
  windows_.erase(ref.id);
}

std::expected<void, std::string> FakeWindowShell::show(const platform::WindowRef& ref) {
  auto& w = window(ref);
  // Logged before the refusal is checked, here and in `hide`, `unminimise` and `focus`, so a test
  // sees the attempt even when it fails and the window's state stays as it was.
  w.requests.push_back("show");
  if (refuse_requests) return std::unexpected("refused");
  w.visible = true;
  return {};
}

std::expected<void, std::string> FakeWindowShell::hide(const platform::WindowRef& ref) {
  auto& w = window(ref);
  w.requests.push_back("hide");
  if (refuse_requests) return std::unexpected("refused");
  w.visible = false;
  return {};
}

std::expected<void, std::string> FakeWindowShell::unminimise(const platform::WindowRef& ref) {
  auto& w = window(ref);
  w.requests.push_back("unminimise");
  if (refuse_requests) return std::unexpected("refused");
  w.minimised = false;
  return {};
}

std::expected<void, std::string> FakeWindowShell::focus(const platform::WindowRef& ref) {
  auto& w = window(ref);
  w.requests.push_back("focus");
  if (refuse_requests) return std::unexpected("refused");
  w.focused = true;
  return {};
}

std::expected<void, std::string> FakeWindowShell::use_activation_token(const platform::WindowRef& ref,
                                                                       const std::string& token) {
  // Goes into the same list as the other requests, so a test can check that the token came before
  // the focus.
  window(ref).requests.push_back("token " + token);
  return {};
}

std::expected<void, std::string> FakeWindowShell::set_title(const platform::WindowRef& ref, const std::string& title) {
  window(ref).title = title;
  return {};
}

std::expected<void, std::string> FakeWindowShell::set_theme(const platform::WindowRef& ref,
                                                            std::optional<platform::WindowTheme> theme) {
  if (refuse_theme) return std::unexpected("the theme was refused");
  window(ref).theme = theme;
  return {};
}

std::expected<platform::WindowTheme, std::string> FakeWindowShell::effective_theme(const platform::WindowRef& ref) {
  if (theme_unknown) return std::unexpected("the theme is unknown");
  // A theme set on the window wins; without one the window follows `system_theme` as it is at the
  // time of the call.
  return window(ref).theme.value_or(system_theme);
}

std::expected<void, std::string> FakeWindowShell::set_background(const platform::WindowRef& ref,
                                                                 platform::Rgba colour) {
  if (refuse_background) return std::unexpected("the background was refused");
  window(ref).background = colour;
  return {};
}

std::expected<std::string, std::string> FakeWindowShell::current_url(const platform::WindowRef& ref) {
  if (url_unavailable) return std::unexpected("the address is unavailable");
  return window(ref).url;
}

std::expected<bool, std::string> FakeWindowShell::promote_small_icon(const platform::WindowRef& ref) {
  auto& w = window(ref);
  // False reports that there was nothing to promote, which is not an error.
  if (!w.has_small_icon) return false;
  w.big_icon_set = true;
  return true;
}

std::shared_ptr<FakeReplySink> FakeWindowShell::page_call(const platform::WindowRef& ref, const std::string& command,
                                                          nlohmann::json args) {
  auto sink = std::make_shared<FakeReplySink>();
  platform::PageCall call{command, std::move(args), ref, ref.label, window(ref).url, platform::Reply(sink)};
  // Runs on the calling thread, so a command answered at once is settled before the sink is
  // returned.
  if (page_call_handler_) page_call_handler_(std::move(call));
  return sink;
}

}  // namespace tarnwey::testing
