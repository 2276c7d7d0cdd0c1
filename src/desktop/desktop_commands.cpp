/*
 * Reports the start-up facts as JSON and applies language and theme choices, to disk first and
 * then to the live window and tray. Both setters check the value before they write, so a refused
 * value changes nothing. Failure texts are localised from the same data directory that holds the
 * stored language.
 */
#include "desktop/desktop_commands.h"

#include "app/identity.gen.h"
#include "common/atomic_file.h"
#include "common/bounded_file.h"
#include "common/text.h"
#include "desktop/main_window.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"

namespace tarnwey {
namespace {

constexpr std::string_view token_unavailable_text = "桌面认证信息不可用，请重启客户端";
constexpr std::string_view unsupported_language_text = "不支持的界面语言";
constexpr std::string_view language_not_saved_text = "语言设置未能保存，请重试。";
constexpr std::string_view tray_not_updated_text = "无法更新托盘菜单，请重试。";
constexpr std::string_view unsupported_theme_text = "不支持的外观设置";
constexpr std::string_view theme_not_saved_text = "外观设置未能保存，请重试。";
// Same wording as tray_open_item_text and tray_quit_item_text, which build_tray uses; change them
// together, or a language switch would reword the menu.
constexpr std::string_view tray_open_text = "打开 Tarnwey";
constexpr std::string_view tray_quit_text = "退出 Tarnwey";

}  // namespace

std::expected<nlohmann::ordered_json, std::string> desktop_info(const std::filesystem::path& data_dir) {
  nlohmann::ordered_json info;
  info["version"] = std::string(identity::version);
  const std::string locale = read_ui_language(data_dir);
  const std::string theme(ui_theme_word(read_ui_theme(data_dir)));
  // A path that is not valid Unicode must still become valid UTF-8, because the JSON library
  // throws when it serialises anything else.
  info["dataDirectory"] = lossy_utf8(data_dir.native());
  // The service writes the token; anything beyond a small regular UTF-8 file is not one, and the
  // cap keeps a runaway file from stalling the main thread.
  auto token = read_bounded_file(data_dir / "desktop-auth-token.txt",
                                 {.max_bytes = max_desktop_token_bytes, .links = LinkPolicy::follow, .require_utf8 = true});
  // Whatever made the read fail, the caller gets this one text and none of the other fields.
  if (!token) return std::unexpected(localised(data_dir, token_unavailable_text));
  info["desktopToken"] = std::string(trim_white_space(*token));
  info["locale"] = locale;
  info["theme"] = theme;
  return info;
}

std::expected<void, std::string> set_desktop_language(platform::WindowShell& shell, const platform::WindowRef& window,
                                                      const std::filesystem::path& data_dir,
                                                      const std::string& locale) {
  if (locale != "en" && locale != "zh-CN") return std::unexpected(localised(data_dir, unsupported_language_text));
  // Saved before the tray is touched, because the item texts below are localised from the stored
  // language.
  if (!write_file_atomically(data_dir / "ui-language.txt", locale))
    return std::unexpected(localised(data_dir, language_not_saved_text));
  // The product name is the same in every language.
  (void)shell.set_title(window, std::string(main_window_title));
  auto tray = shell.registry().try_get<DesktopTrayLabels>();
  if (!tray) return {};
  if (!tray->set_open_item_text(localised(data_dir, tray_open_text)))
    return std::unexpected(localised(data_dir, tray_not_updated_text));
  if (!tray->set_quit_item_text(localised(data_dir, tray_quit_text)))
    return std::unexpected(localised(data_dir, tray_not_updated_text));
  return {};
}

std::expected<void, std::string> set_desktop_theme(platform::WindowShell& shell, const platform::WindowRef& window,
                                                   const std::filesystem::path& data_dir, const std::string& theme) {
  auto chosen = parse_ui_theme(theme);
  // The round trip admits only the exact word ui_theme_word gives, even if the parser is more
  // lenient.
  if (!chosen || ui_theme_word(*chosen) != theme) return std::unexpected(localised(data_dir, unsupported_theme_text));
  // Read before the write below replaces it, so that a window refusing the theme can be answered
  // by restoring the old choice.
  const UiTheme stored = read_ui_theme(data_dir);
  if (!write_ui_theme(data_dir, *chosen)) return std::unexpected(localised(data_dir, theme_not_saved_text));
  // Stays empty for a choice other than light or dark, so the window is given no fixed theme.
  std::optional<platform::WindowTheme> fixed;
  if (*chosen == UiTheme::light) fixed = platform::WindowTheme::light;
  if (*chosen == UiTheme::dark) fixed = platform::WindowTheme::dark;
  if (!shell.set_theme(window, fixed)) {
    (void)write_ui_theme(data_dir, stored);
    return std::unexpected(localised(data_dir, theme_not_saved_text));
  }
  // Asked only after set_theme, so the background matches the theme in effect; a window that
  // cannot tell still counts as success.
  auto shown = shell.effective_theme(window);
  if (!shown) return {};
  (void)shell.set_background(window, window_background(*shown));
  return {};
}

}  // namespace tarnwey
