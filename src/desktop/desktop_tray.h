#pragma once
// The tray icon: the way back to a window closed to the tray, and the only way to end the
// program. Built once during set-up, after the main window and before it is shown.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "desktop/desktop_commands.h"
#include "desktop/quit.h"
#include "platform/tray_icon.h"
#include "platform/window_shell.h"

namespace tarnwey {

inline constexpr std::string_view tray_icon_id = "tarnwey-tray";
inline constexpr std::string_view tray_tooltip = "Tarnwey";  // the product name, in every language
inline constexpr std::string_view tray_open_item_id = "tray-open";
inline constexpr std::string_view tray_quit_item_id = "tray-quit";
inline constexpr std::string_view tray_open_item_text = "打开 Tarnwey";
inline constexpr std::string_view tray_quit_item_text = "退出 Tarnwey";
inline constexpr std::string_view missing_tray_icon_text = "Bundled Tarnwey icon";

// The live tray, registered once under its own type and as the labels `set_desktop_language`
// changes. Holding it keeps the icon in the tray.
class DesktopTray final : public DesktopTrayLabels {
 public:
  explicit DesktopTray(std::unique_ptr<platform::TrayIcon> icon) : icon_(std::move(icon)) {}

  std::expected<void, std::string> set_open_item_text(const std::string& text) override {
    return icon_->set_item_text(std::string(open_item), text);
  }
  std::expected<void, std::string> set_quit_item_text(const std::string& text) override {
    return icon_->set_item_text(std::string(quit_item), text);
  }

  static constexpr std::string_view open_item = tray_open_item_id;
  static constexpr std::string_view quit_item = tray_quit_item_id;

 private:
  std::unique_ptr<platform::TrayIcon> icon_;
};

// The application's default window icon: straight RGBA rows.
struct TrayImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};

// What the tray's handlers act on; everything in it outlives the tray.
struct TrayEnvironment {
  platform::WindowShell& shell;
  platform::TrayIcons& icons;
  QuitEnvironment quit;
};

// Main thread, inside set-up. Fails with the component's error; nothing is registered then.
std::expected<void, std::string> build_tray(const TrayEnvironment& environment, const TrayImage& image);

// "tray-open" brings the window forward, "tray-quit" starts the quit; other ids are ignored.
void on_tray_menu_event(const TrayEnvironment& environment, const std::string& item_id);

// A left click (at the release) or a left double click brings the window forward.
void on_tray_icon_event(const TrayEnvironment& environment, const platform::TrayIconEvent& event);

}  // namespace tarnwey
