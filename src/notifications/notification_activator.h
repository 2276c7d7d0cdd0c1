#pragma once
// The toast activator: one thread of its own that serves toast requests one at a time, from
// set-up until exit. Callers talk to it only through this handle.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/guarded.h"
#include "notifications/toast_activation.h"
#include "platform/notifications.h"

namespace tarnwey {

inline constexpr std::string_view activator_did_not_start = "Windows notification activator did not start";
inline constexpr std::string_view invalid_notification_target = "Invalid notification target";
inline constexpr std::string_view activator_unavailable = "Windows notification activator is unavailable";
inline constexpr std::string_view notification_timed_out = "Windows notification timed out";

struct ActivatorTimings {
  std::chrono::milliseconds start_wait{10000};
  std::chrono::milliseconds reply_wait{10000};
};

class ToastChannel;

class NotificationActivator {
 public:
  NotificationActivator(std::shared_ptr<ToastChannel> channel, std::thread thread, ActivatorTimings timings);
  NotificationActivator(const NotificationActivator&) = delete;
  NotificationActivator& operator=(const NotificationActivator&) = delete;
  // Stops the thread first, so a handle dropped on a failure path still ends it.
  ~NotificationActivator();

  // Shows one toast and waits for its outcome, at most the reply limit after queueing.
  std::expected<void, std::string> request_notification(const std::string& target, const std::string& title,
                                                        const std::string& body, bool silent);
  // Asks the thread to end and waits for it; a second call returns at once.
  void stop();

 private:
  std::shared_ptr<ToastChannel> channel_;
  Guarded<std::optional<std::thread>> thread_;
  ActivatorTimings timings_;
};

// Starts the thread on `backend` and waits for its start report, at most the start limit. Clicks
// go through `handle_activation` to `on_activated`. A start that fails or times out leaves the
// thread to end by itself once it finds no sender.
std::expected<std::shared_ptr<NotificationActivator>, std::string> start_notification_activator(
    std::shared_ptr<platform::NotificationBackend> backend, ActivationHandler on_activated,
    ActivatorTimings timings = {});

}  // namespace tarnwey
