/*
 * Runs the toast backend on one thread and lets other threads reach it through a queue guarded by
 * a mutex. Start-up waits for the backend's report; afterwards each toast request carries a
 * promise whose future the caller waits on. A normal stop queues a stop request and joins, while a
 * failed start detaches the thread and marks the senders gone. The handle and the thread share
 * ownership of the channel, so it outlives whichever leaves first.
 */
#include "notifications/notification_activator.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "notifications/notification_target.h"

namespace tarnwey {

// The request channel: many senders (counted by the handle that holds them), one receiver, the
// thread. A send after the receiver has gone fails; the receiver sees the end once every sender
// is gone.
class ToastChannel final : public platform::ToastThreadHost {
 public:
  explicit ToastChannel(std::promise<platform::ToastOutcome> start_report) : start_report_(std::move(start_report)) {}

  void report_start(platform::ToastOutcome outcome) override {
    std::lock_guard lock(mutex_);
    // Setting a promise twice throws, so a second report, or one made after the receiver has gone,
    // is ignored.
    if (reported_) return;
    reported_ = true;
    start_report_.set_value(std::move(outcome));
  }

  platform::ToastRequest next_request() override {
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) {
      auto request = std::move(queue_.front());
      queue_.pop_front();
      return request;
    }
    // Looked at only once the queue is empty, so requests sent before the senders left are still
    // handed out first.
    if (senders_gone_) return platform::StopToasts{};
    return platform::NoToastRequest{};
  }

  void set_waker(std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }

  // false when the thread no longer receives.
  bool send(platform::ToastRequest request) {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      if (receiver_gone_) return false;
      queue_.push_back(std::move(request));
      // The waker is copied under the lock and called after its release; a waker that called back
      // into the channel would otherwise lock the same mutex twice.
      wake = wake_;
    }
    if (wake) wake();
    return true;
  }

  void drop_senders() {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      senders_gone_ = true;
      wake = wake_;
    }
    if (wake) wake();
  }

  // The thread's end: what is still queued is dropped unanswered, closing the reply channels.
  void drop_receiver() {
    // Declared before the lock and so destroyed after it: the dropped requests and their promises
    // go away once the mutex is free.
    std::deque<platform::ToastRequest> left;
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    wake_ = nullptr;
    left.swap(queue_);
    if (!reported_) {
      reported_ = true;
      // Replacing the unset promise breaks it, so the waiting starter wakes at once instead of
      // sitting out the whole start limit.
      start_report_ = {};
    }
  }

 private:
  std::mutex mutex_;
  std::promise<platform::ToastOutcome> start_report_;
  bool reported_ = false;
  std::deque<platform::ToastRequest> queue_;
  std::function<void()> wake_;
  bool senders_gone_ = false;
  bool receiver_gone_ = false;
};

NotificationActivator::NotificationActivator(std::shared_ptr<ToastChannel> channel, std::thread thread,
                                             ActivatorTimings timings)
    : channel_(std::move(channel)), thread_(std::optional<std::thread>(std::move(thread))), timings_(timings) {}

NotificationActivator::~NotificationActivator() {
  stop();
  channel_->drop_senders();
  // A thread left behind by a poisoned lock is not waited for.
  auto held = thread_.lock();
  if (*held && (*held)->joinable()) (*held)->detach();
}

std::expected<void, std::string> NotificationActivator::request_notification(const std::string& target,
                                                                             const std::string& title,
                                                                             const std::string& body, bool silent) {
  if (!is_valid_notification_target(target)) return std::unexpected(std::string(invalid_notification_target));
  platform::ShowToast show{{target, title, body, silent}, {}};
  // The future has to be taken before the request, with its promise, is moved into the queue.
  auto reply = show.reply.get_future();
  if (!channel_->send(std::move(show))) return std::unexpected(std::string(activator_unavailable));
  // Giving up does not withdraw the request. It may still be served later, and its answer then
  // reaches nobody.
  if (reply.wait_for(timings_.reply_wait) != std::future_status::ready)
    return std::unexpected(std::string(notification_timed_out));
  try {
    return reply.get();
  } catch (const std::future_error&) {
    return std::unexpected(std::string(notification_timed_out));  // closed without an answer
  }
}

void NotificationActivator::stop() {
  (void)channel_->send(platform::StopToasts{});
  auto held = thread_.lock();
  if (held.poisoned()) return;
  // Taking the thread out leaves an empty optional, so a later call finds nothing to join.
  auto thread = std::exchange(*held, std::nullopt);
  if (thread && thread->joinable()) thread->join();
}

std::expected<std::shared_ptr<NotificationActivator>, std::string> start_notification_activator(
    std::shared_ptr<platform::NotificationBackend> backend, ActivationHandler on_activated, ActivatorTimings timings) {
  std::promise<platform::ToastOutcome> report;
  auto reported = report.get_future();
  auto channel = std::make_shared<ToastChannel>(std::move(report));
  auto on_click = [on_activated = std::move(on_activated)](const char16_t* app_id, const char16_t* arguments) {
    handle_activation(app_id, arguments, app_user_model_id, on_activated);
  };
  std::thread thread;
  try {
    thread = std::thread([backend, channel, on_click = std::move(on_click)]() mutable {
      try {
        backend->serve(*channel, std::string(app_user_model_id), std::move(on_click));
      } catch (...) {
        // A body that fails ends like one that returned; its start or replies stay unanswered.
      }
      // Reached after a normal return and after an exception alike, so callers still waiting on
      // queued requests are released.
      channel->drop_receiver();
    });
  } catch (const std::system_error&) {
    return std::unexpected(std::string(activator_did_not_start));
  }

  const bool in_time = reported.wait_for(timings.start_wait) == std::future_status::ready;
  // Stays empty when the wait timed out or the thread ended without a report; both give the
  // general text, while a reported error passes on its own.
  std::optional<platform::ToastOutcome> outcome;
  if (in_time) {
    try {
      outcome = reported.get();
    } catch (const std::future_error&) {
      // Closed without a report.
    }
  }
  if (outcome && *outcome) return std::make_shared<NotificationActivator>(channel, std::move(thread), timings);
  // Destroying a joinable `std::thread` terminates the process, and joining here could wait far
  // beyond the start limit.
  thread.detach();
  channel->drop_senders();
  if (outcome) return std::unexpected(outcome->error());
  return std::unexpected(std::string(activator_did_not_start));
}

}  // namespace tarnwey
