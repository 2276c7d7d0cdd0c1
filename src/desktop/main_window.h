#pragma once
// The main window: a web view on the local service's address, labelled "main", created invisible
// by set-up and shown as its last step.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "localisation/ui_preferences.h"
#include "platform/window_shell.h"

namespace tarnwey {

inline constexpr std::string_view main_window_title = "Tarnwey";
inline constexpr int main_window_width = 1280, main_window_height = 840;
inline constexpr int main_window_min_width = 960, main_window_min_height = 640;
inline constexpr platform::Rgba dark_window_background{30, 32, 37, 255};
inline constexpr platform::Rgba light_window_background{255, 255, 255, 255};
inline constexpr std::string_view missing_window_icon_text = "Tarnwey window icon is unavailable";

// The script that hands the page its start-up theme before the page's own scripts run. `stamp`
// (nanoseconds since the epoch at creation) makes the session-storage key unique to this window.
std::string theme_startup_script(std::uint64_t stamp, UiTheme preference);

// The ASCII serialisation of `url`'s origin ("null" for opaque origins and for text that is no
// absolute URL).
std::string serialise_origin(std::string_view url);

// True exactly when `candidate`'s origin equals `address` byte for byte.
bool admit_navigation(const std::string& address, std::string_view candidate);

// Where the main window's web view keeps its data.
std::filesystem::path webview_data_directory(const std::filesystem::path& data_dir);

// Nanoseconds since the Unix epoch; 0 when the clock is before it.
std::uint64_t creation_stamp(std::chrono::system_clock::time_point now);

struct MainWindowSetup {
  std::filesystem::path data_dir;
  std::string address;  // the ready line's text
  std::span<const std::uint8_t> icon_rgba;  // 32 × 32 straight RGBA, may be empty
  std::uint32_t icon_width = 0, icon_height = 0;
  // Builds the tray icon; its failure ends the creation. Empty: no tray in this build.
  std::function<std::expected<void, std::string>()> build_tray;
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
};

// Creates, styles and finally shows the main window, on the main thread inside set-up. A failure
// answers the text to report; the process then ends without the start-up dialog.
std::expected<platform::WindowRef, std::string> create_main_window(platform::WindowShell& shell,
                                                                   const MainWindowSetup& setup);

// The window's first inner size: the full size where the work area holds it, else as much as the
// work area holds, never below the minimum. It is not remembered from one start to the next.
platform::Size initial_inner_size(std::optional<platform::Size> work_area);

// The background that goes with a theme.
platform::Rgba window_background(platform::WindowTheme theme);

}  // namespace tarnwey
