/*
 * Plays the body of the notification thread: `serve` reports the start, then takes requests until
 * it gets `StopToasts`, and sleeps until woken when a request is neither a toast nor a stop. A
 * failed start skips the loop. Test threads watch and click through state kept under one mutex.
 */
#include "fakes/fake_notifications.h"

#include <thread>

namespace tarnwey::testing {

void FakeNotificationBackend::serve(platform::ToastThreadHost& host, const std::string&,
                                    platform::ToastClick on_click) {
  std::this_thread::sleep_for(script_.start_delay);
  if (!script_.start_outcome) {
    host.report_start(script_.start_outcome);
  } else {
    host.set_waker([this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      changed_.notify_all();
    });
    {
      std::lock_guard lock(mutex_);
      // Set before the start is reported, so a click right after a successful start finds its
      // handler.
      serving_ = true;
      reached_loop_ = true;
      on_click_ = std::move(on_click);
    }
    host.report_start({});
    for (;;) {
      auto request = host.next_request();
      if (std::holds_alternative<platform::StopToasts>(request)) break;
      if (auto* toast = std::get_if<platform::ShowToast>(&request)) {
        std::this_thread::sleep_for(script_.show_delay);
        {
          std::lock_guard lock(mutex_);
          // Recorded before the reply is set, so whoever waits for the reply finds the toast in
          // `shown`.
          if (script_.show_outcome) shown_.push_back(toast->content);
        }
        toast->reply.set_value(script_.show_outcome);
        continue;
      }
      std::unique_lock lock(mutex_);
      // `woken_` stays set until taken here, so a wake that comes between `next_request` and this
      // wait is not lost.
      changed_.wait(lock, [this] { return woken_; });
      woken_ = false;
    }
  }
  std::lock_guard lock(mutex_);
  serving_ = false;
  ended_ = true;
  on_click_ = nullptr;
  changed_.notify_all();
}

std::vector<platform::ToastContent> FakeNotificationBackend::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

bool FakeNotificationBackend::click(const char16_t* app_id, const char16_t* arguments) {
  platform::ToastClick on_click;
  {
    std::lock_guard lock(mutex_);
    if (!serving_) return false;
    // Copied so that the handler runs without the lock, even if `serve` ends and clears
    // `on_click_` meanwhile.
    on_click = on_click_;
  }
  on_click(app_id, arguments);
  return true;
}

bool FakeNotificationBackend::wait_until_ended(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return ended_; });
}

bool FakeNotificationBackend::reached_request_loop() const {
  std::lock_guard lock(mutex_);
  return reached_loop_;
}

}  // namespace tarnwey::testing
