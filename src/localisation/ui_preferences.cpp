/*
 * Turns two small text files in the data directory into a language and a theme, and writes the
 * theme back. Both readers go through `read_preference` and compare the trimmed text exactly, so
 * "EN" gives the default language. Nothing is cached here.
 */
#include "localisation/ui_preferences.h"

#include <array>

#include "common/atomic_file.h"
#include "common/bounded_file.h"
#include "common/text.h"
#include "localisation/localise.h"

namespace tarnwey {
namespace {

// In bytes and counted before trimming: "en" followed by 70 spaces is refused.
constexpr std::size_t preference_file_cap = 64;
// Indexed by the enumerator's value, so the order must match `UiTheme`: "dark" at 1 is
// `UiTheme::dark`.
constexpr std::array<std::string_view, 3> theme_words = {"light", "dark", "system"};

// The trimmed text of a preference file, or nothing when it is absent, oversized, not a regular
// file or not UTF-8. Links are followed.
std::optional<std::string> read_preference(const std::filesystem::path& file) {
  auto text = read_bounded_file(file, {.max_bytes = preference_file_cap, .links = LinkPolicy::follow});
  if (!text) return std::nullopt;
  return std::string(trim_white_space(*text));
}

}  // namespace

std::string_view ui_theme_word(UiTheme theme) { return theme_words[static_cast<std::size_t>(theme)]; }

std::optional<UiTheme> parse_ui_theme(std::string_view word) {
  for (std::size_t i = 0; i < theme_words.size(); ++i)
    if (theme_words[i] == word) return static_cast<UiTheme>(i);
  return std::nullopt;
}

std::string read_ui_language(const std::filesystem::path& data_dir) {
  auto text = read_preference(data_dir / "ui-language.txt");
  return text && *text == "en" ? "en" : "zh-CN";
}

UiTheme read_ui_theme(const std::filesystem::path& data_dir) {
  auto text = read_preference(data_dir / "ui-theme.txt");
  // Two cases end in `system`: no readable text, and text that is none of the three words.
  return text ? parse_ui_theme(*text).value_or(UiTheme::system) : UiTheme::system;
}

std::expected<void, std::error_code> write_ui_theme(const std::filesystem::path& data_dir, UiTheme theme) {
  return write_file_atomically(data_dir / "ui-theme.txt", ui_theme_word(theme));
}

std::string localised(const std::filesystem::path& data_dir, std::string_view chinese_text) {
  return localise(read_ui_language(data_dir), chinese_text);
}

}  // namespace tarnwey
