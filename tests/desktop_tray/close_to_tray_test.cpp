// Closing the main window: the marker, the notice and its answers, `ui_busy`, and the theme.
#include <gtest/gtest.h>

#include "desktop/close_to_tray.h"
#include "desktop/main_window.h"
#include "running_desktop.h"

namespace tarnwey {
namespace {

namespace fs = std::filesystem;
using testing::RunningDesktop;
using testing::write_file;

// Closes the main window against fakes and checks what is left behind: the marker file, the open
// message, the window's state and the busy flag. The first two tests read the marker alone; the
// others start from a fresh RunningDesktop, and most send a close and answer the resulting message
// through `dialogs`. The flag ties these cases together: a close that asks holds it until the
// notice is answered and the hide is done, or until a failure dialog is closed, and a close that
// finds it held is refused.
struct MarkerCase {
  const char* name;
  std::string content;
  bool acknowledged;
};

TEST(CloseToTrayMarker, CountsOnlyTheDigitOneWithinEightBytes) {
  // The limit counts the whole file, whitespace included: "1", six spaces and a line feed make 1 +
  // 6 + 1 = 8 bytes and pass, while a seventh space makes 9 and fails, though both trim to "1".
  // The byte-order mark is a separate literal because a hex escape takes every hex digit after it
  // and would swallow the "1".
  const MarkerCase cases[] = {
      {"bare digit", "1", true},
      {"line feed", "1\n", true},
      {"carriage return and line feed", "1\r\n", true},
      {"surrounded by spaces", " 1 ", true},
      {"eight bytes", "1      \n", true},
      {"nine bytes", "1       \n", false},
      {"another digit", "2", false},
      {"two ones", "11", false},
      {"a word", "yes", false},
      {"empty", "", false},
      {"not UTF-8", "1\xff", false},
      {"byte-order mark", "\xEF\xBB\xBF" "1", false},
  };
  for (const auto& c : cases) {
    // A new folder for each row, so no row can read a marker left by another.
    testing::TempDir data;
    write_file(data / close_to_tray_marker_name, c.content);
    EXPECT_EQ(close_to_tray_acknowledged(data.path()), c.acknowledged) << c.name;
  }
}

TEST(CloseToTrayMarker, AMissingFileOrAFolderIsNoAcknowledgementButALinkIsFollowed) {
  testing::TempDir data;
  EXPECT_FALSE(close_to_tray_acknowledged(data.path()));
  // Something now exists under the marker's name but has no content to read, so a check for
  // existence alone would fail here.
  fs::create_directory(data / close_to_tray_marker_name);
  EXPECT_FALSE(close_to_tray_acknowledged(data.path()));

  // A second folder is needed because the first already has a directory under the marker's name,
  // and create_symlink throws when its target name is taken.
  testing::TempDir linked;
  write_file(linked / "elsewhere.txt", "1\n");
  fs::create_symlink(linked / "elsewhere.txt", linked / close_to_tray_marker_name);
  EXPECT_TRUE(close_to_tray_acknowledged(linked.path()));
}

TEST(CloseToTray, TheFirstCloseAsksAndKeepsTheWindow) {
  RunningDesktop desktop;
  // False refuses the close itself; whether the window is then hidden is decided separately, here
  // by the answer to the notice.
  EXPECT_FALSE(desktop.close());
  auto notice = desktop.dialogs.last_message();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, close_notice_title);
  EXPECT_EQ(notice->message, close_notice_message);
  // This system's road back: the icon's menu or another start, not a taskbar corner.
  EXPECT_NE(notice->message.find("“打开 Tarnwey”"), std::string::npos) << notice->message;
  EXPECT_NE(notice->message.find("再次启动 Tarnwey"), std::string::npos) << notice->message;
  // Unlike the two searches above, npos is the wanted result here: the word must be absent.
  EXPECT_EQ(notice->message.find("任务栏"), std::string::npos) << notice->message;
  EXPECT_EQ(notice->first_button, "知道了");
  EXPECT_EQ(notice->second_button, "留在工作区");
  EXPECT_EQ(notice->kind, platform::MessageKind::information);
  ASSERT_TRUE(notice->owner);
  EXPECT_EQ(notice->owner->value, desktop.main.id);
  EXPECT_TRUE(desktop.shell.window(desktop.main).visible);
  EXPECT_TRUE(desktop.busy());
}

TEST(CloseToTray, TheNoticeSpeaksTheStoredLanguage) {
  RunningDesktop desktop;
  desktop.set_language("en");
  desktop.close();
  auto notice = desktop.dialogs.last_message();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, "Keep running in the background");
  EXPECT_EQ(notice->message,
            "Closing the window keeps Tarnwey running in the background, and tasks continue. To reopen the window, "
            "choose Open Tarnwey in the tray icon's menu or start Tarnwey again. To quit, choose Quit Tarnwey in the "
            "same menu. Select Got it to stop showing this message.");
  EXPECT_EQ(notice->first_button, "Got it");
  EXPECT_EQ(notice->second_button, "Stay in workspace");
}

TEST(CloseToTray, GotItStoresTheMarkerAndHides) {
  RunningDesktop desktop;
  desktop.close();
  desktop.dialogs.close_message(true);
  // Runs whatever the answer left queued, so the checks below see the finished state.
  desktop.shell.run_posted();

  EXPECT_EQ(testing::read_file(desktop.marker()), "1\n");
  // The marker is written under this temporary name first, so a successful save must leave nothing
  // there.
  EXPECT_FALSE(fs::exists(desktop.data / "close-to-tray-acknowledged.tmp"));
  EXPECT_FALSE(desktop.shell.window(desktop.main).visible);
  EXPECT_FALSE(desktop.busy());

  // From now on a close hides at once, without asking.
  desktop.shell.window(desktop.main).visible = true;
  // The window was made visible again by hand, otherwise the check after this close would pass
  // without any hide.
  EXPECT_FALSE(desktop.close());
  EXPECT_FALSE(desktop.shell.window(desktop.main).visible);
  EXPECT_FALSE(desktop.busy());
  EXPECT_EQ(desktop.dialogs.open_messages(), 0u);
}

TEST(CloseToTray, StayOrTheCloseBoxKeepsTheWindowAndAsksAgainNextTime) {
  RunningDesktop desktop;
  desktop.close();
  desktop.dialogs.close_message(false);
  desktop.shell.run_posted();
  EXPECT_TRUE(desktop.shell.window(desktop.main).visible);
  EXPECT_FALSE(desktop.busy());
  // Only the accepting answer is stored, which is why the next close asks again.
  EXPECT_FALSE(fs::exists(desktop.marker()));

  desktop.close();
  EXPECT_TRUE(desktop.busy()) << "the notice is shown again";
  desktop.dialogs.close_message(false);
  EXPECT_FALSE(desktop.busy());
}

TEST(CloseToTray, ACloseWhileAnotherFlowRunsOnlyRefuses) {
  RunningDesktop desktop;
  // With the marker in place a close would normally hide at once, so the flag set next is the only
  // thing that can stop it.
  write_file(desktop.marker(), "1\n");
  desktop.state->ui_busy.store(true);
  EXPECT_FALSE(desktop.close());
  desktop.shell.run_posted();
  EXPECT_TRUE(desktop.shell.window(desktop.main).visible);
  EXPECT_TRUE(desktop.shell.window(desktop.main).requests.empty());
  EXPECT_EQ(desktop.dialogs.open_messages(), 0u);
  // The refused close did not take the flag, so it must not clear it for the flow that did.
  EXPECT_TRUE(desktop.busy());
}

TEST(CloseToTray, ASecondCloseWhileTheNoticeIsOpenOnlyRefuses) {
  RunningDesktop desktop;
  desktop.close();
  EXPECT_FALSE(desktop.close());
  // The second close neither stacks another notice nor dismisses the first.
  EXPECT_EQ(desktop.dialogs.open_messages(), 1u);
  EXPECT_TRUE(desktop.shell.window(desktop.main).visible);
}

TEST(CloseToTray, AMissingWindowAtTheCloseClearsTheFlag) {
  RunningDesktop desktop;
  desktop.shell.remove_window(desktop.main);
  EXPECT_FALSE(desktop.close());
  // A flag left set here would make every later close be refused, with no dialog open whose answer
  // could release it.
  EXPECT_FALSE(desktop.busy());
  EXPECT_EQ(desktop.dialogs.open_messages(), 0u);
}

TEST(CloseToTray, AWindowGoneBeforeTheHideClearsTheFlag) {
  RunningDesktop desktop;
  desktop.close();
  desktop.shell.remove_window(desktop.main);
  desktop.dialogs.close_message(true);
  EXPECT_FALSE(desktop.busy());
  // The acknowledgement is saved even though there is no longer a window to hide.
  EXPECT_EQ(testing::read_file(desktop.marker()), "1\n");
}

TEST(CloseToTray, AMarkerThatCannotBeWrittenIsReportedAndTheNoticeReturns) {
  RunningDesktop desktop;
  desktop.set_language("en");
  // A directory under the temporary name makes the save fail before the marker itself can appear.
  fs::create_directory(desktop.data / "close-to-tray-acknowledged.tmp");
  desktop.close();
  desktop.dialogs.close_message(true);
  desktop.shell.run_posted();

  auto failure = desktop.dialogs.last_message();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, "Could not save your acknowledgement. Please try again.");
  // A failed save also stops the hide, so the user still sees the window along with the error.
  EXPECT_TRUE(desktop.shell.window(desktop.main).visible);
  EXPECT_FALSE(fs::exists(desktop.marker()));
  EXPECT_TRUE(desktop.busy()) << "held until the failure dialog is closed";

  desktop.dialogs.close_message(true);
  EXPECT_FALSE(desktop.busy());
  desktop.close();
  EXPECT_EQ(desktop.dialogs.last_message()->title, "Keep running in the background");
}

TEST(CloseToTray, ARefusedHideIsReportedAndHoldsTheFlagUntilClosed) {
  RunningDesktop desktop;
  // The marker lets the close skip the notice and go straight to the hide, which the shell is then
  // told to refuse.
  write_file(desktop.marker(), "1");
  desktop.shell.refuse_requests = true;
  // On the main thread the hide is tried at once; the shell refuses it.
  desktop.close();
  desktop.shell.run_posted();
  EXPECT_TRUE(desktop.busy());
  ASSERT_TRUE(desktop.dialogs.last_message());
  EXPECT_EQ(desktop.dialogs.last_message()->message, "窗口未能隐藏到系统托盘，请重试。");
  desktop.dialogs.close_message(true);
  EXPECT_FALSE(desktop.busy());
}

TEST(CloseToTray, TheMainWindowsThemeSetsItsBackground) {
  RunningDesktop desktop;
  auto theme = [&](platform::WindowTheme t, const platform::WindowRef& window) {
    return on_window_event(desktop.shell, desktop.dialogs, {platform::WindowEventKind::theme_changed, window, t});
  };
  theme(platform::WindowTheme::dark, desktop.main);
  // The extra parentheses keep the commas inside the braces from being read as further macro
  // arguments.
  EXPECT_EQ(desktop.shell.window(desktop.main).background, (platform::Rgba{30, 32, 37, 255}));
  theme(platform::WindowTheme::light, desktop.main);
  EXPECT_EQ(desktop.shell.window(desktop.main).background, (platform::Rgba{255, 255, 255, 255}));

  // The label begins with "main", so matching by prefix instead of the whole label would wrongly
  // colour this window.
  auto other = desktop.shell.add_window("mainly", "http://127.0.0.1:50123/");
  theme(platform::WindowTheme::dark, other);
  EXPECT_FALSE(desktop.shell.window(other).background);
  EXPECT_EQ(desktop.shell.window(desktop.main).background, (platform::Rgba{255, 255, 255, 255}));
}

TEST(CloseToTray, OtherWindowsCloseAsTheShellWouldAndLeaveTheFlagAlone) {
  RunningDesktop desktop;
  // Differs from the main window's label only in its capital letter, so the comparison has to
  // respect case.
  auto other = desktop.shell.add_window("Main", "http://127.0.0.1:50123/");
  // True lets the shell carry on with its own close, the opposite of the main window's answer.
  EXPECT_TRUE(on_window_event(desktop.shell, desktop.dialogs,
                              {platform::WindowEventKind::close_requested, other, std::nullopt}));
  EXPECT_FALSE(desktop.busy());
  EXPECT_EQ(desktop.dialogs.open_messages(), 0u);
}

}  // namespace
}  // namespace tarnwey
