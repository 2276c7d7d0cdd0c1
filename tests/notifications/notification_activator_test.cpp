// The toast activator's thread, channel and time limits on the scripted backend, with the limits
// shortened.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fakes/fake_notifications.h"
#include "notifications/activator_setup.h"
#include "notifications/notification_activator.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::FakeNotificationBackend;

constexpr const char* key = "remote:0f8fad5b-d9cb-469f-a165-70867728950e";
// Short enough to keep the tests quick; the slow scripts below use delays of 600 ms and 400 ms to
// overrun these limits.
constexpr ActivatorTimings short_limits{.start_wait = 300ms, .reply_wait = 300ms};

std::shared_ptr<FakeNotificationBackend> backend(FakeNotificationBackend::Script script = {}) {
  return std::make_shared<FakeNotificationBackend>(std::move(script));
}

// Each request returns only after the backend has answered, so both toasts can be read at once
// without waiting.
TEST(NotificationActivator, ShowsToastsInOrderAndStopsOnce) {
  auto fake = backend();
  auto activator = start_notification_activator(fake, {}, short_limits);
  ASSERT_TRUE(activator) << activator.error();
  EXPECT_TRUE((*activator)->request_notification(key, "t1", "b1", false));
  EXPECT_TRUE((*activator)->request_notification("attention", "t2", "b2", true));
  const auto shown = fake->shown();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].target, key);
  EXPECT_EQ(shown[0].title, "t1");
  EXPECT_TRUE(shown[1].silent);

  (*activator)->stop();
  // A wait of zero passes only if the thread had already ended when stop() returned.
  EXPECT_TRUE(fake->wait_until_ended(0ms));
  const auto before = std::chrono::steady_clock::now();
  (*activator)->stop();
  // A second stop finds nothing left to end and must return promptly instead of waiting again.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_EQ((*activator)->request_notification(key, "t", "b", false).error(), activator_unavailable);
}

// The target is checked on the caller's side, so a bad one costs no trip to the thread and shows
// nothing.
TEST(NotificationActivator, RefusesAnInvalidTargetWithoutReachingTheThread) {
  auto fake = backend();
  auto activator = start_notification_activator(fake, {}, short_limits);
  ASSERT_TRUE(activator);
  EXPECT_EQ((*activator)->request_notification("workflow:nope", "t", "b", false).error(), invalid_notification_target);
  EXPECT_TRUE(fake->shown().empty());
}

// An activator passes on the backend's own words, from the start as well as from a single toast. A
// failed start yields no handle, while a failed toast is only that request's error.
TEST(NotificationActivator, PassesTheBackendsFailuresOn) {
  auto refusing = backend({.start_outcome = std::unexpected("no server"), .show_outcome = {}});
  EXPECT_EQ(start_notification_activator(refusing, {}, short_limits).error(), "no server");

  auto failing = backend({.start_outcome = {}, .show_outcome = std::unexpected("server said no")});
  auto activator = start_notification_activator(failing, {}, short_limits);
  ASSERT_TRUE(activator);
  EXPECT_EQ((*activator)->request_notification(key, "t", "b", false).error(), "server said no");
}

// The backend needs 600 ms and the caller gives up after 300 ms, so no handle exists to stop the
// thread later. The thread still finishes its start and reaches the request loop, and must then
// end without being told.
TEST(NotificationActivator, ALateStartFailsAndTheThreadEndsByItself) {
  auto slow = backend({.start_outcome = {}, .start_delay = 600ms, .show_outcome = {}});
  EXPECT_EQ(start_notification_activator(slow, {}, short_limits).error(), activator_did_not_start);
  ASSERT_TRUE(slow->wait_until_ended(5s));
  EXPECT_TRUE(slow->reached_request_loop());
}

// Each toast takes 400 ms against a 300 ms limit. The first caller gives up at about 300 ms while
// the thread is busy until 400 ms; the second is sent at 300 ms and gives up at about 600 ms, with
// its toast still under way. A timeout therefore does not withdraw a request: both are shown, in
// order.
TEST(NotificationActivator, ASlowToastTimesOutYetIsShownAndTheNextWaitsItsTurn) {
  auto slow = backend({.start_outcome = {}, .show_outcome = {}, .show_delay = 400ms});
  auto activator = start_notification_activator(slow, {}, short_limits);
  ASSERT_TRUE(activator);
  EXPECT_EQ((*activator)->request_notification(key, "late", "b", false).error(), notification_timed_out);
  EXPECT_EQ((*activator)->request_notification(key, "next", "b", false).error(), notification_timed_out);
  // Both callers have already returned, so the test polls for the second toast, for 5 s at most.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (slow->shown().size() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  const auto shown = slow->shown();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].title, "late");
  EXPECT_EQ(shown[1].title, "next");
}

TEST(NotificationActivator, ReleasingTheHandleEndsTheThread) {
  auto fake = backend();
  {
    // The inner scope drops the only handle without calling stop(). The check after it waits zero
    // time, so releasing the handle must itself wait for the thread.
    auto activator = start_notification_activator(fake, {}, short_limits);
    ASSERT_TRUE(activator);
  }
  EXPECT_TRUE(fake->wait_until_ended(0ms));
}

TEST(ToastActivation, ClicksReachTheSlotAndTheWindowThroughTheRules) {
  auto fake = backend();
  auto slot = make_notification_target_slot();
  // Declared before the activation, so it outlives the callback that refers to it.
  std::atomic<int> shown{0};
  auto started = start_toast_activation({.identifier = "com.tarnwey.desktop",
                                         .registered = true,
                                         .backend = fake,
                                         .show_main_window = [&] { ++shown; },
                                         .timings = short_limits},
                                        slot);
  auto* activator = std::get_if<std::shared_ptr<NotificationActivator>>(&started);
  ASSERT_TRUE(activator && *activator);

  // The last group of this id has 10 digits instead of 12. The click is delivered, but an invalid
  // target neither fills the slot nor shows the window.
  ASSERT_TRUE(fake->click(u"com.tarnwey.desktop", u"workflow:0f8fad5b-d9cb-469f-a165-7086772895"));
  EXPECT_EQ(*slot->lock(), std::nullopt);
  EXPECT_EQ(shown, 0);
  // A click with no argument still shows the window, which accounts for the first of the two
  // counted below; the valid target accounts for the second.
  ASSERT_TRUE(fake->click(u"com.tarnwey.desktop", u""));
  ASSERT_TRUE(fake->click(u"com.tarnwey.desktop", u"brain:0f8fad5b-d9cb-469f-a165-70867728950e"));
  EXPECT_EQ(*slot->lock(), "brain:0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(shown, 2);
  stop_notification_activator(*activator);
  // After the stop a click is no longer delivered to the callback.
  EXPECT_FALSE(fake->click(u"com.tarnwey.desktop", u""));
}

// Either condition alone is enough to refuse: the right identifier without registration, or
// registration under the preview identifier. The backend must not be started in either case, and
// the reason is kept in place of a handle.
TEST(ToastActivation, KeepsTheReasonWhenNotRegisteredOrInThePreviewBuild) {
  auto slot = make_notification_target_slot();
  for (const auto& [identifier, registered] : {std::pair{"com.tarnwey.desktop", false},
                                               std::pair{"com.tarnwey.conversationpreview", true}}) {
    auto fake = backend();
    auto started = start_toast_activation(
        {.identifier = identifier, .registered = registered, .backend = fake, .show_main_window = {}, .timings = short_limits},
        slot);
    EXPECT_EQ(std::get<std::string>(started), toast_activation_unregistered) << identifier;
    EXPECT_FALSE(fake->reached_request_loop());
  }
  // With both conditions met the start is tried, and the backend's own error becomes the kept
  // reason.
  auto failing = backend({.start_outcome = std::unexpected("no actions"), .show_outcome = {}});
  auto started = start_toast_activation(
      {.identifier = "com.tarnwey.desktop", .registered = true, .backend = failing, .show_main_window = {}, .timings = short_limits},
      slot);
  EXPECT_EQ(std::get<std::string>(started), "no actions");
}

}  // namespace
}  // namespace tarnwey
