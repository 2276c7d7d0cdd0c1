#pragma once
// A scripted notification backend: it serves the notification thread like the real one, records
// the toasts it shows, answers with the outcome the test sets and plays clicks on request.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications.h"

namespace tarnwey::testing {

struct FakeNotificationScript {
  platform::ToastOutcome start_outcome;      // the start report
  std::chrono::milliseconds start_delay{0};  // before the start report
  platform::ToastOutcome show_outcome;       // every toast's outcome
  std::chrono::milliseconds show_delay{0};   // before each toast's outcome
};

class FakeNotificationBackend final : public platform::NotificationBackend {
 public:
  using Script = FakeNotificationScript;

  FakeNotificationBackend() = default;
  explicit FakeNotificationBackend(Script script) : script_(std::move(script)) {}

  void serve(platform::ToastThreadHost& host, const std::string& app_id, platform::ToastClick on_click) override;

  std::vector<platform::ToastContent> shown() const;
  // Plays a click as the system would hand it over; false when no thread serves.
  bool click(const char16_t* app_id, const char16_t* arguments);
  // Waits until the body has returned, at most `limit`.
  bool wait_until_ended(std::chrono::milliseconds limit) const;
  bool reached_request_loop() const;

 private:
  Script script_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool woken_ = false;
  bool serving_ = false;
  bool ended_ = false;
  bool reached_loop_ = false;
  std::vector<platform::ToastContent> shown_;
  platform::ToastClick on_click_;
};

}  // namespace tarnwey::testing
