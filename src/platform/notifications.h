#pragma once
// System notifications: the backend that serves one notification thread. The portable side owns
// the thread, its request channel and every time limit; the backend runs the thread's body:
// it prepares the system's notification service, reports the start, shows toasts on request and
// hands clicks back as the system delivers them.
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <variant>

namespace tarnwey::platform {

using ToastOutcome = std::expected<void, std::string>;

struct ToastContent {
  std::string target;  // given back on a click
  std::string title;   // plain text
  std::string body;    // plain text
  bool silent = false;
};

struct ShowToast {
  ToastContent content;
  std::promise<ToastOutcome> reply;  // an answer nobody waits for is dropped
};
struct StopToasts {};
struct NoToastRequest {};
// What the thread finds when it looks: a toast to show, the end (a stop request, or no sender
// left), or nothing yet.
using ToastRequest = std::variant<NoToastRequest, ShowToast, StopToasts>;

// The portable side of the thread, handed to the backend's body.
class ToastThreadHost {
 public:
  virtual ~ToastThreadHost() = default;
  // Sends the start report once; a report nobody waits for is dropped.
  virtual void report_start(ToastOutcome outcome) = 0;
  // Never blocks.
  virtual ToastRequest next_request() = 0;
  // `wake` is called, from any thread, whenever a request may have arrived; it must not block.
  // Requests queued before the call are seen by the next `next_request`.
  virtual void set_waker(std::function<void()> wake) = 0;
};

// A click as the system hands it over: the application id and the toast's arguments, each
// zero-terminated UTF-16 or null. Callable from any thread.
using ToastClick = std::function<void(const char16_t* app_id, const char16_t* arguments)>;

class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  // The notification thread's body, run once on that thread: reports the start (an error text
  // ends it at once), then serves requests in order until `StopToasts`, and releases the
  // system's service before returning. `app_id` names this program to the system.
  virtual void serve(ToastThreadHost& host, const std::string& app_id, ToastClick on_click) = 0;
};

std::shared_ptr<NotificationBackend> make_notification_backend();

// Whether the system can deliver this program's toasts and their clicks back to this executable,
// given the executable's path (or why it is unknown). Only reads; never fails.
bool is_toast_activator_registered(const std::expected<std::filesystem::path, std::string>& executable);

}  // namespace tarnwey::platform
