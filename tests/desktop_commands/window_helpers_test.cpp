/*
 * Checks the helpers that show the main window, hide it to the tray and open a message dialog,
 * using a fake shell that records requests. Requests made on the test's own thread take effect at
 * once, while those from another thread wait until run_posted. The hide tests follow the shared
 * ui_busy flag, which clears when the hide goes through but stays set after a refusal until the
 * dialog is closed.
 */
#include <gtest/gtest.h>

#include <future>

#include "desktop/window_helpers.h"
#include "desktop_fixture.h"

namespace tarnwey::testing {
namespace {

class WindowHelpers : public DesktopFixture {};

TEST_F(WindowHelpers, ShowMakesAllThreeRequestsInOrderEvenWhenRefused) {
  show_main_window(shell);  // no window yet: nothing happens
  auto window = main_window();
  shell.window(window).minimised = true;
  show_main_window(shell);
  EXPECT_EQ(shell.window(window).requests, (std::vector<std::string>{"show", "unminimise", "focus"}));
  EXPECT_TRUE(shell.window(window).visible);
  EXPECT_FALSE(shell.window(window).minimised);
  EXPECT_TRUE(shell.window(window).focused);

  // Cleared so that the next comparison sees only the refused round. The fake records a request
  // even when it refuses it, so the full list shows that one refusal does not stop the next
  // request.
  shell.window(window).requests.clear();
  shell.refuse_requests = true;
  show_main_window(shell);
  EXPECT_EQ(shell.window(window).requests, (std::vector<std::string>{"show", "unminimise", "focus"}));
}

TEST_F(WindowHelpers, FromAnotherThreadRequestsArePostedNotWaitedFor) {
  auto window = main_window();
  // get() waits for the other thread to finish, so the empty list below is not just a matter of
  // timing.
  std::async(std::launch::async, [&] { show_main_window(shell); }).get();
  EXPECT_TRUE(shell.window(window).requests.empty());
  // Three posted items, one for each request.
  EXPECT_EQ(shell.run_posted(), 3);
  EXPECT_EQ(shell.window(window).requests, (std::vector<std::string>{"show", "unminimise", "focus"}));
}

TEST_F(WindowHelpers, HideClearsTheBusyFlag) {
  state->ui_busy = true;
  hide_main_window_to_tray(shell, dialogs);  // no window: cleared, no dialog
  EXPECT_FALSE(state->ui_busy);
  EXPECT_FALSE(dialogs.last_message().has_value());

  auto window = main_window();
  shell.window(window).visible = true;
  state->ui_busy = true;
  hide_main_window_to_tray(shell, dialogs);
  EXPECT_FALSE(shell.window(window).visible);
  EXPECT_FALSE(state->ui_busy);

  // Off the main thread the flag clears once the loop has taken the request.
  shell.window(window).visible = true;
  state->ui_busy = true;
  std::async(std::launch::async, [&] { hide_main_window_to_tray(shell, dialogs); }).get();
  // The flag is already clear before run_posted, although the window is hidden only after it.
  EXPECT_FALSE(state->ui_busy);
  shell.run_posted();
  EXPECT_FALSE(shell.window(window).visible);
}

TEST_F(WindowHelpers, RefusedHideShowsTheDialogAndKeepsBusyUntilItCloses) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "en" : "zh-CN");
    if (english) use_english();
    auto window = shell.find_window("main").value_or(main_window());
    shell.window(window).visible = true;
    shell.refuse_requests = true;
    state->ui_busy = true;
    hide_main_window_to_tray(shell, dialogs);
    EXPECT_TRUE(shell.window(window).visible);
    EXPECT_TRUE(state->ui_busy);
    auto message = dialogs.last_message();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->title, "Tarnwey");
    EXPECT_EQ(message->message, english ? "Could not hide the window to the system tray. Please try again."
                                        : "窗口未能隐藏到系统托盘，请重试。");
    EXPECT_EQ(message->kind, platform::MessageKind::information);
    EXPECT_TRUE(message->first_button.empty() && message->second_button.empty());
    EXPECT_TRUE(message->owner.has_value());
    dialogs.close_message(false);  // the close box counts as well
    EXPECT_FALSE(state->ui_busy);
  }
}

TEST_F(WindowHelpers, MessageDialogWithoutWindowHasNoOwnerAndAfterTheLoopIsDropped) {
  show_message_dialog(shell, dialogs, "窗口未能隐藏到系统托盘，请重试。");
  ASSERT_TRUE(dialogs.last_message().has_value());
  EXPECT_FALSE(dialogs.last_message()->owner.has_value());

  FakeNativeDialogs ended;
  // Stands for a dialog layer whose loop has ended and takes no more messages.
  ended.refuse_messages = true;
  state->ui_busy = true;
  show_message_dialog(shell, ended, "窗口未能隐藏到系统托盘，请重试。");
  // A dropped dialog is never closed, so the step that would clear the flag does not run.
  EXPECT_TRUE(state->ui_busy);
}

}  // namespace
}  // namespace tarnwey::testing
