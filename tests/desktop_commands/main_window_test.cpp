#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/main_window.h"
#include "desktop_fixture.h"

namespace tarnwey::testing {
namespace {

class MainWindow : public DesktopFixture {
 protected:
  MainWindowSetup setup() {
    MainWindowSetup s;
    s.data_dir = data.path();
    s.address = service_origin;
    s.clock = [] { return std::chrono::system_clock::time_point(std::chrono::nanoseconds(1700000000123456789)); };
    s.build_tray = [this]() -> std::expected<void, std::string> {
      tray_built_while_hidden = !shell.find_window("main") || !shell.window(*shell.find_window("main")).visible;
      return {};
    };
    return s;
  }
  bool tray_built_while_hidden = false;
};

TEST(ThemeStartupScript, IsTheExactTextWithStampAndWord) {
  EXPECT_EQ(theme_startup_script(1700000000123456789ULL, UiTheme::dark),
            "(() => { const key = 'tarnwey.theme.session.1700000000123456789'; let value = 'dark'; try { const cached = "
            "sessionStorage.getItem(key); if (['light','dark','system'].includes(cached)) value = cached; } catch {} "
            "window.__TARNWEY_THEME__ = value; window.__TARNWEY_THEME_SESSION__ = key; })();");
  EXPECT_NE(theme_startup_script(0, UiTheme::system).find("session.0'; let value = 'system'"), std::string::npos);
  EXPECT_EQ(creation_stamp(std::chrono::system_clock::time_point(std::chrono::seconds(-5))), 0u);
}

TEST(AdmitNavigation, OnlyTheServiceOriginPasses) {
  const std::string address = "http://127.0.0.1:50123";
  struct Case {
    const char* url;
    bool admitted;
  };
  for (const auto& c : std::vector<Case>{{"http://127.0.0.1:50123/", true},
                                         {"http://127.0.0.1:50123/other/path?x#y", true},
                                         {"HTTP://127.0.0.1:50123/", true},
                                         {"http://127.0.0.1:50124/", false},
                                         {"https://127.0.0.1:50123/", false},
                                         {"http://localhost:50123/", false},
                                         {"data:text/html,hi", false},
                                         {"about:blank", false},
                                         {"javascript:alert(1)", false},
                                         {"http://127.0.0.1:50123@evil.example/", false},
                                         // A blob: address has the origin of the http(s) address in it.
                                         {"blob:http://127.0.0.1:50123/5f0c-41", true},
                                         {"blob:http://127.0.0.1:50124/5f0c-41", false},
                                         {"blob:null/5f0c-41", false},
                                         {"blob:data:text/html,hi", false},
                                         {"blob:ftp://127.0.0.1:50123/x", false},
                                         {"blob:blob:http://127.0.0.1:50123/x", false}}) {
    EXPECT_EQ(admit_navigation(address, c.url), c.admitted) << c.url;
  }
  // An address text that is no serialised origin admits nothing, not even itself.
  EXPECT_FALSE(admit_navigation("http://127.0.0.1:50123/", "http://127.0.0.1:50123/"));
}

TEST(InitialInnerSize, IsTheFullSizeUnlessTheWorkAreaCannotHoldItAndNeverBelowTheMinimum) {
  struct Case {
    std::optional<platform::Size> work_area;
    platform::Size inner;
  };
  for (const auto& c : std::vector<Case>{{std::nullopt, {1280, 840}},
                                         {platform::Size{1440, 900}, {1280, 840}},
                                         {platform::Size{1280, 840}, {1280, 840}},
                                         {platform::Size{3840, 2160}, {1280, 840}},
                                         {platform::Size{1280, 800}, {1280, 800}},
                                         {platform::Size{1280, 770}, {1280, 770}},
                                         {platform::Size{1024, 900}, {1024, 840}},
                                         {platform::Size{1000, 700}, {1000, 700}},
                                         {platform::Size{960, 640}, {960, 640}},
                                         {platform::Size{800, 600}, {960, 640}},
                                         {platform::Size{1440, 600}, {1280, 640}}}) {
    const std::string area = c.work_area ? std::to_string(c.work_area->width) + " x " + std::to_string(c.work_area->height) : "none";
    EXPECT_EQ(initial_inner_size(c.work_area), c.inner) << area;
  }
}

TEST_F(MainWindow, OpensAtTheSizeItsScreensWorkAreaHolds) {
  shell.screen_work_area = platform::Size{1280, 800};
  auto window = create_main_window(shell, setup());
  ASSERT_TRUE(window.has_value()) << window.error();
  const auto& created = shell.window(*window);
  EXPECT_EQ(created.attributes.inner_width, 1280);
  EXPECT_EQ(created.attributes.inner_height, 800);
  EXPECT_EQ(created.attributes.min_inner_width, 960);
  EXPECT_EQ(created.attributes.min_inner_height, 640);
}

TEST_F(MainWindow, IsCreatedHiddenStyledAndShownLast) {
  write_file(data.path() / "ui-theme.txt", "dark");
  auto window = create_main_window(shell, setup());
  ASSERT_TRUE(window.has_value()) << window.error();
  const auto& created = shell.window(*window);
  EXPECT_EQ(created.attributes.label, "main");
  EXPECT_EQ(created.attributes.url, service_origin);
  EXPECT_EQ(created.attributes.title, "Tarnwey");
  EXPECT_EQ(created.attributes.inner_width, 1280);
  EXPECT_EQ(created.attributes.inner_height, 840);
  EXPECT_EQ(created.attributes.min_inner_width, 960);
  EXPECT_EQ(created.attributes.min_inner_height, 640);
  EXPECT_FALSE(created.attributes.visible);
  EXPECT_EQ(created.attributes.theme, platform::WindowTheme::dark);
  EXPECT_EQ(created.attributes.webview_data_directory, (data.path() / "webview").string());
  EXPECT_NE(created.attributes.initialization_script.find("session.1700000000123456789'; let value = 'dark'"),
            std::string::npos);
  EXPECT_TRUE(created.attributes.admit_navigation(std::string(service_origin) + "/x"));
  EXPECT_FALSE(created.attributes.admit_navigation("http://127.0.0.1:1/"));
  EXPECT_EQ(created.background, (platform::Rgba{30, 32, 37, 255}));
  EXPECT_TRUE(created.big_icon_set);
  EXPECT_TRUE(tray_built_while_hidden);
  EXPECT_TRUE(created.visible);
}

TEST_F(MainWindow, SystemPreferenceFollowsTheSystemTheme) {
  shell.system_theme = platform::WindowTheme::dark;
  auto window = create_main_window(shell, setup());
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(shell.window(*window).attributes.theme, std::nullopt);
  EXPECT_EQ(shell.window(*window).background, (platform::Rgba{30, 32, 37, 255}));
  EXPECT_NE(shell.window(*window).attributes.initialization_script.find("let value = 'system'"), std::string::npos);
}

TEST_F(MainWindow, FailuresEndTheCreation) {
  struct Case {
    std::string name;
    std::function<void(FakeWindowShell&, MainWindowSetup&)> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"address", [](FakeWindowShell&, MainWindowSetup& s) { s.address = "127.0.0.1 50123"; }, "invalid URL: 127.0.0.1 50123"},
      {"window", [](FakeWindowShell& sh, MainWindowSetup&) { sh.refuse_create = true; }, "the window could not be created"},
      {"background", [](FakeWindowShell& sh, MainWindowSetup&) { sh.refuse_background = true; }, "the background was refused"},
      {"tray",
       [](FakeWindowShell&, MainWindowSetup& s) {
         s.build_tray = []() -> std::expected<void, std::string> { return std::unexpected("no tray host"); };
       },
       "no tray host"},
      {"show", [](FakeWindowShell& sh, MainWindowSetup&) { sh.refuse_requests = true; }, "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowShell fresh;
    auto s = setup();
    s.build_tray = nullptr;
    c.arrange(fresh, s);
    auto window = create_main_window(fresh, s);
    ASSERT_FALSE(window.has_value());
    EXPECT_EQ(window.error(), c.text);
  }
}

TEST_F(MainWindow, NoSmallIconMeansNoStart) {
  FakeWindowShell fresh;
  // The fake gives every window a small icon; take it away as soon as the window exists.
  struct IconlessShell : FakeWindowShell {
    std::expected<bool, std::string> promote_small_icon(const platform::WindowRef&) override { return false; }
  } iconless;
  auto s = setup();
  s.build_tray = nullptr;
  auto window = create_main_window(iconless, s);
  ASSERT_FALSE(window.has_value());
  EXPECT_EQ(window.error(), "Tarnwey window icon is unavailable");
  EXPECT_FALSE(iconless.window(*iconless.find_window("main")).visible);
}

TEST_F(MainWindow, UnknownThemeLeavesTheBackgroundAndGoesOn) {
  shell.theme_unknown = true;
  auto window = create_main_window(shell, setup());
  ASSERT_TRUE(window.has_value());
  EXPECT_FALSE(shell.window(*window).background.has_value());
  EXPECT_TRUE(shell.window(*window).visible);
}

}  // namespace
}  // namespace tarnwey::testing
