// The tray: what is asked of the tray component, how its menu and clicks act, and the relabelling
// that follows a language change.
#include <gtest/gtest.h>

#include <array>

#include "desktop/desktop_commands.h"
#include "desktop/desktop_tray.h"
#include "desktop/main_window.h"
#include "fakes/fake_event_loop.h"
#include "fakes/fake_tray_icon.h"
#include "running_desktop.h"

namespace tarnwey {
namespace {

using platform::ButtonState;
using platform::MouseButton;
using testing::RunningDesktop;

// Checks the tray against fakes: what build_tray asks of the tray component and registers, and how
// menu choices, clicks and a language change take effect. TrayDesktop adds fake icons, a loop and
// a counter for quit threads to RunningDesktop. Most tests build the tray first, then play events
// through `icons` and read the window's state or its list of requests. Quitting shares the busy
// flag with the close notice, so an open notice holds it back, while opening the window ignores
// the flag.
constexpr std::array<std::uint8_t, 16> tiny_icon{};  // 2 × 2 RGBA

// `environment` is initialised from the shell, the icons and the loop, so it has to be declared
// after them. Its lambda captures `this`, so the fixture must stay where it was constructed.
struct TrayDesktop : RunningDesktop {
  fakes::FakeEventLoop loop;
  testing::FakeTrayIcons icons;
  int quit_threads = 0;
  TrayEnvironment environment{shell, icons,
                              {.registry = shell.registry(), .loop = loop, .start_thread = [this](std::function<void()>) {
                                 // The function handed over is never run: the call is counted and
                                 // reported as started, so a test can see a shutdown begin without
                                 // going through it.
                                 ++quit_threads;
                                 return true;
                               }}};

  // Two by two pixels at four bytes each is 16 bytes, the size of `tiny_icon`.
  std::expected<void, std::string> build() { return build_tray(environment, {tiny_icon, 2, 2}); }
  std::vector<std::string> window_requests() { return shell.window(main).requests; }
};

TEST(BuildTray, AsksForTheIconWithItsMenuInTheStoredLanguage) {
  for (const auto& [language, open_text, quit_text] :
       {std::tuple{"", "打开 Tarnwey", "退出 Tarnwey"}, std::tuple{"en", "Open Tarnwey", "Quit Tarnwey"}}) {
    TrayDesktop desktop;
    desktop.set_language(language);
    ASSERT_TRUE(desktop.build());
    const auto& request = desktop.icons.icon->request;
    EXPECT_EQ(request.id, "tarnwey-tray");
    EXPECT_EQ(request.tooltip, "Tarnwey");
    // A left click has to stay free for opening the window, so the menu must not claim it.
    EXPECT_FALSE(request.menu_on_left_click);
    EXPECT_EQ(request.icon_width, 2u);
    EXPECT_EQ(request.icon_rgba.size(), tiny_icon.size());
    // Stops the test on a wrong count, because the lines below index entries 0 to 2; the separator
    // counts as one of the three.
    ASSERT_EQ(request.menu.size(), 3u);
    EXPECT_EQ(request.menu[0].id, "tray-open");
    EXPECT_EQ(request.menu[0].text, open_text);
    EXPECT_TRUE(request.menu[1].separator);
    EXPECT_EQ(request.menu[2].id, "tray-quit");
    EXPECT_EQ(request.menu[2].text, quit_text);
    EXPECT_TRUE(desktop.shell.registry().try_get<DesktopTray>());
    EXPECT_TRUE(desktop.shell.registry().try_get<DesktopTrayLabels>());
  }
}

TEST(BuildTray, AComponentFailureIsReturnedAndNothingRegistered) {
  TrayDesktop desktop;
  // Has to be set before build(), which is when the component is asked for the icon.
  desktop.icons.failure = "the notification area is unavailable";
  auto built = desktop.build();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "the notification area is unavailable");
  EXPECT_FALSE(desktop.shell.registry().try_get<DesktopTray>());
  EXPECT_FALSE(desktop.shell.registry().try_get<DesktopTrayLabels>());
}

TEST(BuildTray, ASecondTrayIsDroppedWithItsIcon) {
  TrayDesktop desktop;
  ASSERT_TRUE(desktop.build());
  // Keeps hold of the first icon, since `icons.icon` refers to the newest one after the next
  // build.
  auto first = desktop.icons.icon;
  ASSERT_TRUE(desktop.build());
  EXPECT_FALSE(first->removed);
  // The second build still reports success, but the tray already registered stays in place and the
  // new one takes its icon with it when it goes.
  EXPECT_TRUE(desktop.icons.icon->removed);
}

TEST(BuildTray, ItsFailureEndsTheMainWindowsCreationBeforeTheWindowIsShown) {
  testing::FakeWindowShell shell;
  MainWindowSetup setup;
  setup.address = "http://127.0.0.1:50123";
  // std::unexpect constructs the result in its error state, holding "no tray".
  setup.build_tray = [] { return std::expected<void, std::string>(std::unexpect, "no tray"); };
  auto created = create_main_window(shell, setup);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "no tray");
  auto window = shell.find_window("main");
  ASSERT_TRUE(window);
  // The window can be found but is not visible: the tray is built after the window is created and
  // before it is shown, so a failure never flashes a window on screen.
  EXPECT_FALSE(shell.window(*window).visible);
}

TEST(TrayMenu, OpenBringsTheWindowForwardAndUnknownIdsDoNothing) {
  TrayDesktop desktop;
  ASSERT_TRUE(desktop.build());
  desktop.shell.window(desktop.main).visible = false;
  desktop.icons.select("tray-settings");
  // An empty list here also proves that the three requests checked below come from "tray-open"
  // alone.
  EXPECT_TRUE(desktop.window_requests().empty());
  desktop.icons.select("tray-open");
  // The whole list is compared, so the order counts too: show, then unminimise, then focus.
  EXPECT_EQ(desktop.window_requests(), (std::vector<std::string>{"show", "unminimise", "focus"}));
  EXPECT_TRUE(desktop.shell.window(desktop.main).visible);
  EXPECT_EQ(desktop.quit_threads, 0);
}

TEST(TrayIcon, ASecondaryActivationOpensTheWindow) {
  TrayDesktop desktop;
  ASSERT_TRUE(desktop.build());
  desktop.shell.window(desktop.main).visible = false;
  desktop.icons.activate_secondary();
  EXPECT_EQ(desktop.window_requests(), (std::vector<std::string>{"show", "unminimise", "focus"}));
  EXPECT_EQ(desktop.quit_threads, 0);
}

TEST(TrayMenu, QuitStartsTheShutdownOnlyWhenNoOtherFlowRuns) {
  TrayDesktop desktop;
  ASSERT_TRUE(desktop.build());
  desktop.close();  // the close-to-tray notice is open
  desktop.icons.select("tray-quit");
  EXPECT_EQ(desktop.quit_threads, 0);
  desktop.icons.select("tray-open");
  // The requests arrive while the notice still holds the flag, so opening does not consult it.
  EXPECT_FALSE(desktop.window_requests().empty()) << "opening is never held back";

  desktop.dialogs.close_message(false);
  desktop.icons.select("tray-quit");
  // Exactly one: the earlier refused choice was dropped, not kept to run once the notice closed.
  EXPECT_EQ(desktop.quit_threads, 1);
  // The shutdown takes the flag for itself, which holds back other flows that check it, such as a
  // close.
  EXPECT_TRUE(desktop.busy());
}

TEST(TrayIcon, OnlyALeftReleaseOrLeftDoubleClickOpensTheWindow) {
  const struct {
    const char* name;
    platform::TrayIconEvent event;
    bool opens;
  } cases[] = {
      {"left released", platform::TrayClick{MouseButton::left, ButtonState::released}, true},
      {"left double", platform::TrayDoubleClick{MouseButton::left}, true},
      {"left pressed", platform::TrayClick{MouseButton::left, ButtonState::pressed}, false},
      {"right released", platform::TrayClick{MouseButton::right, ButtonState::released}, false},
      {"right pressed", platform::TrayClick{MouseButton::right, ButtonState::pressed}, false},
      {"middle released", platform::TrayClick{MouseButton::middle, ButtonState::released}, false},
      {"right double", platform::TrayDoubleClick{MouseButton::right}, false},
      {"middle double", platform::TrayDoubleClick{MouseButton::middle}, false},
      {"enter", platform::TrayPointer{platform::TrayPointerKind::enter}, false},
      {"move", platform::TrayPointer{platform::TrayPointerKind::move}, false},
      {"leave", platform::TrayPointer{platform::TrayPointerKind::leave}, false},
  };
  for (const auto& c : cases) {
    // A new desktop for each row, so a window opened by one event cannot make the next row pass.
    TrayDesktop desktop;
    ASSERT_TRUE(desktop.build());
    desktop.shell.window(desktop.main).visible = false;
    // Starting both hidden and minimised gives each row something to change. For "left released"
    // the window ends visible, not minimised and focused; for "right released" all three stay as
    // they were.
    desktop.shell.window(desktop.main).minimised = true;
    desktop.icons.play(c.event);
    EXPECT_EQ(desktop.shell.window(desktop.main).visible, c.opens) << c.name;
    EXPECT_EQ(!desktop.shell.window(desktop.main).minimised, c.opens) << c.name;
    EXPECT_EQ(desktop.shell.window(desktop.main).focused, c.opens) << c.name;
  }
}

TEST(TrayIcon, ClicksWithoutAMainWindowDoNothing) {
  TrayDesktop desktop;
  ASSERT_TRUE(desktop.build());
  desktop.shell.remove_window(desktop.main);
  // Another window stays open: the clicks must not bring it forward in the main window's place.
  auto other = desktop.shell.add_window("about", "http://127.0.0.1:50123/about");
  // Minimised on purpose, so that a wrongly aimed open would show up as a change in this window.
  desktop.shell.window(other).minimised = true;
  desktop.icons.play(platform::TrayClick{MouseButton::left, ButtonState::released});
  desktop.icons.play(platform::TrayDoubleClick{MouseButton::left});
  desktop.icons.select("tray-open");
  EXPECT_TRUE(desktop.shell.window(other).requests.empty());
  EXPECT_FALSE(desktop.shell.window(other).visible);
  EXPECT_TRUE(desktop.shell.window(other).minimised);
  EXPECT_FALSE(desktop.shell.window(other).focused);
  EXPECT_FALSE(desktop.shell.find_window("main")) << "no main window is made up";
  // run_posted returns how many queued tasks it ran, so 0 rules out an open that was merely
  // deferred.
  EXPECT_EQ(desktop.shell.run_posted(), 0) << "nothing was left for later either";
  EXPECT_EQ(desktop.quit_threads, 0);
}

TEST(TrayLabels, ALanguageSwitchRelabelsBothItems) {
  TrayDesktop desktop;
  ASSERT_TRUE(desktop.build());
  // The tray is not built again: the switch changes the texts of the existing icon's items, which
  // the fake records by item id.
  ASSERT_TRUE(set_desktop_language(desktop.shell, desktop.main, desktop.data.path(), "en"));
  EXPECT_EQ(desktop.icons.icon->item_texts.at("tray-open"), "Open Tarnwey");
  EXPECT_EQ(desktop.icons.icon->item_texts.at("tray-quit"), "Quit Tarnwey");
  // Switching back shows that relabelling works more than once and that neither text is stuck at
  // its first change.
  ASSERT_TRUE(set_desktop_language(desktop.shell, desktop.main, desktop.data.path(), "zh-CN"));
  EXPECT_EQ(desktop.icons.icon->item_texts.at("tray-open"), "打开 Tarnwey");
  EXPECT_EQ(desktop.icons.icon->item_texts.at("tray-quit"), "退出 Tarnwey");
}

}  // namespace
}  // namespace tarnwey
