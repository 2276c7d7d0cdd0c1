#pragma once
// The UI language and theme preferences kept in the data directory ("ui-language.txt",
// "ui-theme.txt"). The readers never fail: anything unexpected gives the default.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tarnwey {

enum class UiTheme { light, dark, system };

std::string_view ui_theme_word(UiTheme theme);
std::optional<UiTheme> parse_ui_theme(std::string_view word);

// "en" or "zh-CN".
std::string read_ui_language(const std::filesystem::path& data_dir);

// `chinese_text` in the UI language stored in `data_dir`, read afresh on every call.
std::string localised(const std::filesystem::path& data_dir, std::string_view chinese_text);
UiTheme read_ui_theme(const std::filesystem::path& data_dir);
// Writes the theme's word through "ui-theme.tmp"; the first failing step's error is returned and
// "ui-theme.txt" then keeps its old content.
std::expected<void, std::error_code> write_ui_theme(const std::filesystem::path& data_dir, UiTheme theme);

}  // namespace tarnwey
