#pragma once
// Bodies of desktop_info, set_desktop_language and set_desktop_theme. They run on the main
// thread after the caller check; failures are texts localised in the stored UI language.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/window_shell.h"

namespace tarnwey {

// What set_desktop_language needs of the tray: the two menu items' texts, changed on the main
// thread. The tray registers one in the shell's registry, under this type, once its icon exists.
class DesktopTrayLabels {
 public:
  virtual ~DesktopTrayLabels() = default;
  virtual std::expected<void, std::string> set_open_item_text(const std::string& text) = 0;
  virtual std::expected<void, std::string> set_quit_item_text(const std::string& text) = 0;
};

// The token file is written by the local service; anything bigger is not a token.
inline constexpr std::size_t max_desktop_token_bytes = 64 * 1024;

// {"version","dataDirectory","desktopToken","locale","theme"}, in that order, compact.
std::expected<nlohmann::ordered_json, std::string> desktop_info(const std::filesystem::path& data_dir);

std::expected<void, std::string> set_desktop_language(platform::WindowShell& shell, const platform::WindowRef& window,
                                                      const std::filesystem::path& data_dir, const std::string& locale);

std::expected<void, std::string> set_desktop_theme(platform::WindowShell& shell, const platform::WindowRef& window,
                                                   const std::filesystem::path& data_dir, const std::string& theme);

}  // namespace tarnwey
