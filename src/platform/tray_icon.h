#pragma once
// The icon in the system tray (the notification area): an image, a tooltip and a context menu
// of text items named by string ids, with reports of menu selections and of clicks on the icon.
//
// Threads: everything here runs on the main thread, and the handlers are called there.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarnwey::platform {

enum class MouseButton { left, right, middle };
enum class ButtonState { pressed, released };

struct TrayClick {
  MouseButton button;
  ButtonState state;
};
struct TrayDoubleClick {
  MouseButton button;
};
enum class TrayPointerKind { enter, move, leave };
struct TrayPointer {
  TrayPointerKind kind;
};
using TrayIconEvent = std::variant<TrayClick, TrayDoubleClick, TrayPointer>;

// One line of the context menu: an enabled text item without accelerator, or a separator.
struct TrayMenuEntry {
  std::string id;  // empty for a separator
  std::string text;
  bool separator = false;

  static TrayMenuEntry item(std::string id, std::string text) { return {std::move(id), std::move(text), false}; }
  static TrayMenuEntry divider() { return {{}, {}, true}; }
};

struct TrayIconRequest {
  std::string id;
  std::string tooltip;
  // Straight RGBA rows from the top.
  std::span<const std::uint8_t> icon_rgba;
  std::uint32_t icon_width = 0, icon_height = 0;
  std::vector<TrayMenuEntry> menu;
  // false: a left click never opens the menu; it is only reported.
  bool menu_on_left_click = false;
  // Called with the id of the chosen item.
  std::function<void(const std::string& item_id)> on_menu_selection;
  // The item a secondary activation chooses, on trays that report no clicks but that one (an
  // AppIndicator's middle click); empty: none.
  std::string secondary_activation_item;
  // Called for every event of the icon. Some trays report none (their host opens the menu on
  // any click by itself); the menu then is the only way in.
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

// A live icon. Releasing it removes the icon from the tray.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Changes an item's text while the menu exists; fails for an id the menu does not have.
  virtual std::expected<void, std::string> set_item_text(const std::string& item_id, const std::string& text) = 0;
};

class TrayIcons {
 public:
  virtual ~TrayIcons() = default;
  // Builds the menu and puts the icon into the tray; fails with the component's description.
  virtual std::expected<std::unique_ptr<TrayIcon>, std::string> create(TrayIconRequest request) = 0;
};

// The tray of this platform. Main thread only, after the event loop exists.
std::unique_ptr<TrayIcons> make_tray_icons();

}  // namespace tarnwey::platform
