#include <gtest/gtest.h>

#include <sys/stat.h>

#include "desktop/desktop_commands.h"
#include "desktop_fixture.h"

namespace tarnwey::testing {
namespace {

class DesktopCommands : public DesktopFixture {
 protected:
  std::filesystem::path token_file() const { return data.path() / "desktop-auth-token.txt"; }
};

class RecordingTray : public DesktopTrayLabels {
 public:
  std::expected<void, std::string> set_open_item_text(const std::string& text) override {
    if (fail_open) return std::unexpected("refused");
    open_text = text;
    return {};
  }
  std::expected<void, std::string> set_quit_item_text(const std::string& text) override {
    quit_text = text;
    return {};
  }
  bool fail_open = false;
  std::string open_text, quit_text;
};

TEST_F(DesktopCommands, DesktopInfoAnswersTheRecordInOrderWithTheTrimmedToken) {
  write_file(token_file(), "secret-token\r\n");
  write_file(data.path() / "ui-theme.txt", "dark");
  auto page = main_window();
  auto outcome = shell.page_call(page, "desktop_info")->outcome();
  ASSERT_TRUE(outcome.resolved.has_value()) << outcome.rejected.value_or("");
  nlohmann::ordered_json expected;
  expected["version"] = "0.1.35";
  expected["dataDirectory"] = data.path().string();
  expected["desktopToken"] = "secret-token";
  expected["locale"] = "zh-CN";
  expected["theme"] = "dark";
  EXPECT_EQ(*outcome.resolved, expected.dump());
}

TEST_F(DesktopCommands, DesktopInfoRefusesTokensThatAreNoSmallUtf8File) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
  };
  const std::vector<Case> cases = {
      {"missing", [](const std::filesystem::path&) {}},
      {"not UTF-8", [](const std::filesystem::path& p) { write_file(p, "tok\xff"); }},
      {"one byte over 64 KiB", [](const std::filesystem::path& p) { write_file(p, std::string(64 * 1024 + 1, 'a')); }},
      {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"a FIFO (must not block)", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
  };
  for (bool english : {false, true}) {
    if (english) use_english();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (english ? " (en)" : ""));
      std::filesystem::remove_all(token_file());
      c.make(token_file());
      auto info = desktop_info(data.path());
      ASSERT_FALSE(info.has_value());
      EXPECT_EQ(info.error(), english ? "Desktop authentication is unavailable. Restart the client"
                                      : "桌面认证信息不可用，请重启客户端");
    }
  }
}

TEST_F(DesktopCommands, DesktopInfoTokenEdgesAndDirectoryNames) {
  write_file(token_file(), std::string(64 * 1024, 'a'));
  EXPECT_EQ(desktop_info(data.path())->at("desktopToken").get<std::string>().size(), 64u * 1024u);
  write_file(token_file(), " \n");
  EXPECT_EQ(desktop_info(data.path())->at("desktopToken"), "");

  for (const auto& [name, shown] : std::vector<std::pair<std::string, std::string>>{
           {"工作区 ü", "工作区 ü"}, {"bad\xff" "byte", "bad\xEF\xBF\xBD" "byte"}}) {
    auto dir = data.path() / name;
    std::filesystem::create_directory(dir);
    write_file(dir / "desktop-auth-token.txt", "t");
    auto info = desktop_info(dir);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->at("dataDirectory"), (data.path() / shown).string());
  }
}

TEST_F(DesktopCommands, SetLanguageAcceptsOnlyTheTwoLanguages) {
  auto page = main_window();
  write_file(data.path() / "ui-language.txt", "zh-CN");
  for (const char* locale : {"EN", "en-US", "zh", "zh-cn", "", "en\n"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(shell.page_call(page, "set_desktop_language", {{"locale", locale}})->outcome().rejected,
              "不支持的界面语言");
    EXPECT_EQ(read_file(data.path() / "ui-language.txt"), "zh-CN");
  }
}

TEST_F(DesktopCommands, SetLanguageStoresItRetitlesAndRelabelsTheTray) {
  auto page = main_window();
  shell.set_title(page, "something else");
  auto tray = std::make_shared<RecordingTray>();
  shell.registry().manage<DesktopTrayLabels>(tray);

  auto outcome = shell.page_call(page, "set_desktop_language", {{"locale", "en"}})->outcome();
  EXPECT_EQ(outcome.resolved, "null");
  EXPECT_EQ(read_file(data.path() / "ui-language.txt"), "en");
  EXPECT_EQ(shell.window(page).title, "Tarnwey");
  EXPECT_EQ(tray->open_text, "Open Tarnwey");
  EXPECT_EQ(tray->quit_text, "Quit Tarnwey");

  EXPECT_EQ(shell.page_call(page, "set_desktop_language", {{"locale", "zh-CN"}})->outcome().resolved, "null");
  EXPECT_EQ(tray->open_text, "打开 Tarnwey");
  EXPECT_EQ(shell.window(page).title, "Tarnwey");
}

TEST_F(DesktopCommands, SetLanguageFailures) {
  auto page = main_window();
  // A tray that refuses: the language stays stored and the failure is told in it.
  auto tray = std::make_shared<RecordingTray>();
  tray->fail_open = true;
  shell.registry().manage<DesktopTrayLabels>(tray);
  EXPECT_EQ(shell.page_call(page, "set_desktop_language", {{"locale", "en"}})->outcome().rejected,
            "Could not update the system tray menu. Please try again.");
  EXPECT_EQ(read_file(data.path() / "ui-language.txt"), "en");
  EXPECT_EQ(tray->quit_text, "") << "the second item is not touched after the first failed";

  // A file that cannot be replaced: refused in the language still stored.
  std::filesystem::remove(data.path() / "ui-language.txt");
  std::filesystem::create_directory(data.path() / "ui-language.txt");
  write_file(data.path() / "ui-language.txt" / "keep", "");
  EXPECT_EQ(shell.page_call(page, "set_desktop_language", {{"locale", "en"}})->outcome().rejected,
            "语言设置未能保存，请重试。");
}

TEST_F(DesktopCommands, SetThemeStoresAndRestylesTheWindow) {
  auto page = main_window();
  struct Case {
    std::string theme;
    platform::WindowTheme system;
    std::optional<platform::WindowTheme> fixed;
    platform::Rgba background;
  };
  const std::vector<Case> cases = {
      {"dark", platform::WindowTheme::light, platform::WindowTheme::dark, {30, 32, 37, 255}},
      {"light", platform::WindowTheme::dark, platform::WindowTheme::light, {255, 255, 255, 255}},
      {"system", platform::WindowTheme::light, std::nullopt, {255, 255, 255, 255}},
      {"system", platform::WindowTheme::dark, std::nullopt, {30, 32, 37, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme);
    shell.system_theme = c.system;
    EXPECT_EQ(shell.page_call(page, "set_desktop_theme", {{"theme", c.theme}})->outcome().resolved, "null");
    EXPECT_EQ(read_file(data.path() / "ui-theme.txt"), c.theme);
    EXPECT_EQ(shell.window(page).theme, c.fixed);
    EXPECT_EQ(shell.window(page).background, c.background);
  }
}

TEST_F(DesktopCommands, SetThemeFailures) {
  auto page = main_window();
  write_file(data.path() / "ui-theme.txt", "light");
  for (const char* word : {"Dark", "dark ", "auto", ""}) {
    EXPECT_EQ(shell.page_call(page, "set_desktop_theme", {{"theme", word}})->outcome().rejected, "不支持的外观设置");
  }
  EXPECT_EQ(read_file(data.path() / "ui-theme.txt"), "light");

  // The window refuses: the stored theme is put back.
  shell.refuse_theme = true;
  EXPECT_EQ(shell.page_call(page, "set_desktop_theme", {{"theme", "dark"}})->outcome().rejected,
            "外观设置未能保存，请重试。");
  EXPECT_EQ(read_file(data.path() / "ui-theme.txt"), "light");
  shell.refuse_theme = false;

  // The window cannot tell its theme: stored, answered, background untouched.
  shell.theme_unknown = true;
  EXPECT_EQ(shell.page_call(page, "set_desktop_theme", {{"theme", "dark"}})->outcome().resolved, "null");
  EXPECT_FALSE(shell.window(page).background.has_value());
  shell.theme_unknown = false;

  // The file cannot be written: the window is not touched.
  std::filesystem::remove(data.path() / "ui-theme.txt");
  std::filesystem::create_directory(data.path() / "ui-theme.txt");
  write_file(data.path() / "ui-theme.txt" / "keep", "");
  shell.window(page).theme = std::nullopt;
  EXPECT_EQ(shell.page_call(page, "set_desktop_theme", {{"theme", "dark"}})->outcome().rejected,
            "外观设置未能保存，请重试。");
  EXPECT_EQ(shell.window(page).theme, std::nullopt);
}

}  // namespace
}  // namespace tarnwey::testing
