// The libnotify backend on a private session bus with a mock notification server: what Notify
// carries, a click coming back, a server without "actions", and the registration check, also
// when the bus daemon leaves a question unanswered.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

#include "linux_notifications/lost_bus_questions.h"
#include "linux_notifications/notification_server.h"
#include "notifications/activator_setup.h"
#include "notifications/attention_commands.h"
#include "platform/notifications.h"
#include "support/private_bus.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::MockNotificationServer;

constexpr const char* key = "local:0f8fad5b-d9cb-469f-a165-70867728950e";

// The bus lasts for the whole suite, while gtest builds a new fixture for each test, so the slot
// and the window counter start fresh. Each test brings its own mock server, because the server's
// capabilities are what the tests vary.
class LibnotifyBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bus_ = new testing::PrivateBus(); }
  static void TearDownTestSuite() { delete std::exchange(bus_, nullptr); }
  void SetUp() override {
    if (!bus_->started()) GTEST_SKIP() << "dbus-daemon did not start";
  }

  // Starts toast activation the way set-up does, clicks landing in `slot`.
  NotificationActivatorOrReason start(bool registered = true) {
    // The test thread only sleeps while it waits for a click, so show_main_window has to run on
    // another thread; the counter it bumps is atomic for that reason.
    return start_toast_activation({.identifier = "com.tarnwey.desktop",
                                   .registered = registered,
                                   .backend = platform::make_notification_backend(),
                                   .show_main_window = [this] { ++windows_shown; },
                                   .timings = {}},
                                  slot);
  }

  static testing::PrivateBus* bus_;
  NotificationTargetSlot slot = make_notification_target_slot();
  std::atomic<int> windows_shown{0};
};
testing::PrivateBus* LibnotifyBackend::bus_ = nullptr;

// Copies the string before letting the child go, since GLib hands out a pointer into it. The index
// is the place among Notify's arguments: 3 is the summary, 4 the body, 5 the actions, 6 the hints.
std::string text_at(GVariant* call, gsize index) {
  GVariant* child = g_variant_get_child_value(call, index);
  std::string text = g_variant_get_string(child, nullptr);
  g_variant_unref(child);
  return text;
}

// Actions travel as one flat list of identifier, label, identifier, label, so a single action
// gives two entries.
std::vector<std::string> actions_of(GVariant* call) {
  std::vector<std::string> actions;
  GVariant* list = g_variant_get_child_value(call, 5);
  for (gsize i = 0; i < g_variant_n_children(list); ++i) {
    GVariant* item = g_variant_get_child_value(list, i);
    actions.emplace_back(g_variant_get_string(item, nullptr));
    g_variant_unref(item);
  }
  g_variant_unref(list);
  return actions;
}

// The hint's value printed in GVariant text form, or "" when absent.
std::string hint_of(GVariant* call, const char* name) {
  GVariant* hints = g_variant_get_child_value(call, 6);
  // The lookup takes the value out of its variant box, so a string hint prints with its quotes, as
  // 'com.tarnwey.desktop', and a boolean as plain true.
  GVariant* value = g_variant_lookup_value(hints, name, nullptr);
  std::string text;
  if (value) {
    gchar* printed = g_variant_print(value, FALSE);
    text = printed;
    g_free(printed);
    g_variant_unref(value);
  }
  g_variant_unref(hints);
  return text;
}

void release(std::vector<GVariant*>& calls) {
  for (GVariant* call : calls) g_variant_unref(call);
  calls.clear();
}

TEST_F(LibnotifyBackend, NotifyCarriesTheTextsHintsAndDefaultActionAndAClickComesBack) {
  MockNotificationServer server("body body-markup actions");
  ASSERT_TRUE(server.ready()) << "python3-dbusmock's notification server did not appear";
  auto started = start();
  auto* activator = std::get_if<std::shared_ptr<NotificationActivator>>(&started);
  ASSERT_TRUE(activator) << std::get<std::string>(started);

  ASSERT_TRUE((*activator)->request_notification(key, "Tarnwey · A & B <i>", "a < b & \"c\"", true));
  auto calls = server.notify_calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(text_at(calls[0], 3), "Tarnwey · A & B <i>") << "the summary is plain text";
  // This server offers body-markup, so special characters in the body must be escaped; a second
  // pass would escape the first one's ampersands and fail here.
  EXPECT_EQ(text_at(calls[0], 4), "a &lt; b &amp; &quot;c&quot;") << "the body is escaped once";
  const auto actions = actions_of(calls[0]);
  ASSERT_GE(actions.size(), 2U);
  EXPECT_EQ(actions[0], "default");
  EXPECT_EQ(hint_of(calls[0], "desktop-entry"), "'com.tarnwey.desktop'");
  EXPECT_EQ(hint_of(calls[0], "suppress-sound"), "true");
  release(calls);

  // The server is this test's own and has had one Notify, so 1 is that toast's id. The call
  // returns once the signal is sent, not once the click is handled, hence the wait below.
  ASSERT_TRUE(server.invoke_action(1, "default"));
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (windows_shown == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(windows_shown, 1);
  // Read without any further wait, so the key has to be in the slot before show_main_window runs.
  EXPECT_EQ(*slot->lock(), key);

  stop_notification_activator(*activator);
  EXPECT_EQ((*activator)->request_notification(key, "t", "b", false).error(), "Windows notification activator is unavailable");
}

TEST_F(LibnotifyBackend, WithoutBodyMarkupTheBodyGoesRawAndALoudToastHasNoSuppressHint) {
  MockNotificationServer server("body actions");
  ASSERT_TRUE(server.ready());
  auto started = start();
  auto* activator = std::get_if<std::shared_ptr<NotificationActivator>>(&started);
  ASSERT_TRUE(activator) << std::get<std::string>(started);
  ASSERT_TRUE((*activator)->request_notification("attention", "t", "a < b & c", false));
  auto calls = server.notify_calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(text_at(calls[0], 4), "a < b & c");
  // Empty means the hint is absent; one sent as false would read "false".
  EXPECT_EQ(hint_of(calls[0], "suppress-sound"), "");
  release(calls);
}

TEST_F(LibnotifyBackend, AServerWithoutActionsFailsTheStartAndToastsAreUnavailable) {
  MockNotificationServer server("body body-markup");
  ASSERT_TRUE(server.ready());
  auto started = start();
  ASSERT_TRUE(std::holds_alternative<std::string>(started));
  EXPECT_NE(std::get<std::string>(started).find("actions"), std::string::npos);

  testing::TempDir data;
  // The failed start is passed on as it is: notify_attention gets a variant holding a reason
  // instead of an activator, and must answer with its own text rather than that reason.
  const NotificationActivatorOrReason activator = std::move(started);
  LastToastAt last_toast_at;
  const AttentionState state{activator, slot, last_toast_at, data.path()};
  const AttentionServices services{.identifier = "com.tarnwey.desktop", .sound = nullptr};
  EXPECT_EQ(notify_attention(state, services, {key, "approval", 1, false}).error(),
            "Windows 通知暂不可用，请检查应用安装和系统通知设置");
}

TEST_F(LibnotifyBackend, RegisteredOnlyWithTheExecutablesPathAndAServerOnTheBus) {
  const std::filesystem::path exe = "/opt/Tarnwey/Tarnwey";
  EXPECT_FALSE(platform::is_toast_activator_registered(exe)) << "no server and no service folders";
  auto started = start_notification_activator(platform::make_notification_backend(), {});
  EXPECT_FALSE(started);
  {
    MockNotificationServer server("body actions");
    ASSERT_TRUE(server.ready());
    EXPECT_TRUE(platform::is_toast_activator_registered(exe));
    // Without a known executable path the answer is no, even with a server running.
    EXPECT_FALSE(platform::is_toast_activator_registered(std::unexpected(std::string("no path"))));
  }
  // The server's destructor has already waited for the name to go, so this can ask at once; it
  // also shows that the earlier yes was not remembered.
  EXPECT_FALSE(platform::is_toast_activator_registered(exe));
}

// A daemon kept busy past one call's limit has not said there is no server: set-up asks again
// and still turns toasts on, while a bus without a server stays "no" however its questions fare.
TEST_F(LibnotifyBackend, AQuestionTheBusLeavesUnansweredIsAskedAgainAndNeverDecidesToasts) {
  // Both rows lose two questions in all, the 2 that dropped() is compared with below. In the
  // first, NameHasOwner is lost twice and must be asked a third time to find the server.
  const struct {
    bool server;
    std::map<std::string, int> lost;
    bool toasts;
  } cases[] = {
      {true, {{"NameHasOwner", 2}}, true},
      {false, {{"NameHasOwner", 1}, {"ListActivatableNames", 1}}, false},
  };
  for (const auto& run : cases) {
    std::optional<MockNotificationServer> server;
    if (run.server) {
      // The server has to be up before questions are dropped: its own wait asks NameHasOwner on
      // the same shared session connection and would use up the losses meant for the check.
      ASSERT_TRUE(server.emplace("body actions").ready());
    }
    bool registered = false;
    {
      testing::LostBusQuestions lost(run.lost);
      ASSERT_TRUE(lost.watching());
      registered = platform::is_toast_activator_registered(std::filesystem::path("/opt/Tarnwey/Tarnwey"));
      EXPECT_EQ(lost.dropped(), 2) << "set-up asked on another connection, or gave up after a lost question";
    }
    // The losses ended with the block above, so the start's own questions get through.
    auto started = start(registered);
    const auto* reason = std::get_if<std::string>(&started);
    ASSERT_EQ(reason == nullptr, run.toasts) << (reason ? *reason : "toasts on") << " (server: " << run.server << ")";
    if (reason) continue;
    const auto& activator = std::get<std::shared_ptr<NotificationActivator>>(started);
    EXPECT_TRUE(activator->request_notification(key, "t", "b", false));
    stop_notification_activator(activator);
  }
}

}  // namespace
}  // namespace tarnwey
