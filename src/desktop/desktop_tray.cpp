/*
 * Builds the tray icon with its two-item menu and routes what happens on it: menu choices by item
 * identifier, icon clicks by button and state. DesktopState must be registered before build_tray
 * runs, since the data directory, and through it the menu language, comes from there.
 */
#include "desktop/desktop_tray.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "common/try.h"
#include "desktop/desktop_state.h"
#include "desktop/window_helpers.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"

namespace tarnwey {
namespace {

// Of a left click only the release counts, so pressing the button does nothing yet; a double click
// is judged by its button alone.
bool opens_window(const platform::TrayIconEvent& event) {
  if (const auto* click = std::get_if<platform::TrayClick>(&event))
    return click->button == platform::MouseButton::left && click->state == platform::ButtonState::released;
  if (const auto* double_click = std::get_if<platform::TrayDoubleClick>(&event))
    return double_click->button == platform::MouseButton::left;
  return false;
}

}  // namespace

std::expected<void, std::string> build_tray(const TrayEnvironment& environment, const TrayImage& image) {
  auto state = required_desktop_state(environment.shell.registry());

  platform::TrayIconRequest request;
  request.id = std::string(tray_icon_id);
  request.tooltip = std::string(tray_tooltip);
  // The language is read for each item, as a switch may land in between.
  request.menu.push_back(platform::TrayMenuEntry::item(
      std::string(tray_open_item_id), localise(read_ui_language(state->data_dir), tray_open_item_text)));
  request.menu.push_back(platform::TrayMenuEntry::divider());
  request.menu.push_back(platform::TrayMenuEntry::item(
      std::string(tray_quit_item_id), localise(read_ui_language(state->data_dir), tray_quit_item_text)));

  if (image.rgba.empty() || image.width == 0 || image.height == 0) {
    // The icon is compiled into the program; a build without it cannot run.
    std::fprintf(stderr, "%s\n", std::string(missing_tray_icon_text).c_str());
    std::abort();
  }
  request.icon_rgba = image.rgba;
  request.icon_width = image.width;
  request.icon_height = image.height;
  // Leaves the left click to on_tray_icon_event, which brings the window forward.
  request.menu_on_left_click = false;
  request.secondary_activation_item = std::string(tray_open_item_id);
  // Both handlers copy the environment, so they do not depend on the caller's struct, only on the
  // objects it refers to.
  request.on_menu_selection = [environment](const std::string& id) { on_tray_menu_event(environment, id); };
  request.on_icon_event = [environment](const platform::TrayIconEvent& event) {
    on_tray_icon_event(environment, event);
  };

  // A failure returns here, before either registration below.
  auto icon = TRY(environment.icons.create(std::move(request)));
  // One object serves both registrations, and the labels follow only if the tray was accepted, so
  // a language switch changes the registered tray.
  auto tray = std::make_shared<DesktopTray>(std::move(icon));
  // One tray per process: a later one is dropped, with its icon.
  if (environment.shell.registry().manage<DesktopTray>(tray))
    environment.shell.registry().manage<DesktopTrayLabels>(tray);
  return {};
}

void on_tray_menu_event(const TrayEnvironment& environment, const std::string& item_id) {
  if (item_id == tray_open_item_id) {
    show_main_window(environment.shell);
  } else if (item_id == tray_quit_item_id) {
    quit_from_tray(environment.quit);
  }
}

void on_tray_icon_event(const TrayEnvironment& environment, const platform::TrayIconEvent& event) {
  if (opens_window(event)) show_main_window(environment.shell);
}

}  // namespace tarnwey
