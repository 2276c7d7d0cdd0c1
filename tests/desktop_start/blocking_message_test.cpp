#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "desktop/startup_failure_dialog.h"
#include "fakes/fake_event_loop.h"
#include "fakes/fake_native_dialogs.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

TEST(BlockingMessage, TheMainThreadWaitsForTheAnswerWhileServingTheLoop) {
  fakes::FakeEventLoop loop;
  testing::FakeNativeDialogs dialogs;
  bool posted_work_ran = false;
  std::jthread user([&] {
    // The user answers only after other work for the main thread has been served. Should the
    // loop not serve it, the dialog is closed all the same after a while, so the test fails
    // rather than hangs.
    auto served = std::make_shared<std::promise<void>>();
    auto served_future = served->get_future();
    loop.post([&posted_work_ran, served] {
      posted_work_ran = true;
      served->set_value();
    });
    EXPECT_EQ(served_future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dialogs.open_messages() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(dialogs.open_messages(), 1u);
    dialogs.close_message(true);
  });
  show_blocking_message(loop, dialogs, "启动失败", "Tarnwey 无法启动：x");
  EXPECT_TRUE(posted_work_ran);
  ASSERT_TRUE(dialogs.last_message());
  EXPECT_EQ(dialogs.last_message()->title, "启动失败");
  EXPECT_EQ(dialogs.last_message()->message, "Tarnwey 无法启动：x");
  EXPECT_EQ(dialogs.last_message()->kind, platform::MessageKind::information);
  EXPECT_TRUE(dialogs.last_message()->first_button.empty());  // one OK button
}

// The system asks the program to end (a person's kill) while the dialog is up: the wait ends, so
// that the failed set-up returns and the program can end. Should the wait go on, the dialog is
// closed all the same after a while, so the test fails rather than hangs.
TEST(BlockingMessage, AnExitRequestEndsTheWait) {
  fakes::FakeEventLoop loop;
  testing::FakeNativeDialogs dialogs;
  std::atomic<bool> returned = false;
  std::jthread system([&] {
    ASSERT_TRUE(testing::eventually([&] { return dialogs.open_messages() == 1; }));
    loop.request_exit(0);
    if (!testing::eventually([&] { return returned.load(); })) dialogs.close_message(true);
  });
  show_blocking_message(loop, dialogs, "启动失败", "Tarnwey 无法启动：x");
  returned = true;
  EXPECT_EQ(dialogs.open_messages(), 1u) << "the wait ended only when the dialog was closed";
}

TEST(BlockingMessage, ADialogThatCannotBeShownDoesNotBlock) {
  fakes::FakeEventLoop loop;
  testing::FakeNativeDialogs dialogs;
  dialogs.refuse_messages = true;
  bool served = false;
  loop.post([&] { served = true; });
  show_blocking_message(loop, dialogs, "t", "m");
  EXPECT_FALSE(served);  // it returned without waiting on the loop at all
}

}  // namespace
}  // namespace tarnwey
