/*
 * Creates the main window hidden on the service's address and shows it only once background, icon
 * and tray are in place, so a failure on the way never shows a half-prepared window. The stored
 * theme preference feeds both the window attributes and the start-up script, while the background
 * follows the theme the window itself reports.
 */
#include "desktop/main_window.h"

#include <algorithm>
#include <cstddef>

#include "app/web_url.h"
#include "common/text.h"
#include "common/try.h"

extern const unsigned char tarnwey_theme_startup_script[];
extern const std::size_t tarnwey_theme_startup_script_size;

namespace tarnwey {

std::string theme_startup_script(std::uint64_t stamp, UiTheme preference) {
  // Built from pointer and length, so the script bytes need no terminating zero.
  std::string script(reinterpret_cast<const char*>(tarnwey_theme_startup_script), tarnwey_theme_startup_script_size);
  script = fill_slot(std::move(script), "stamp", std::to_string(stamp));
  return fill_slot(std::move(script), "theme", ui_theme_word(preference));
}

std::string serialise_origin(std::string_view url) {
  auto parsed = parse_web_url(url);
  return parsed ? origin_of(*parsed) : std::string("null");
}

// A candidate with the same scheme, host and port passes whatever its path; another port is
// refused. The address is compared as raw text, so it must be a bare origin: with a trailing slash
// it would match no candidate.
bool admit_navigation(const std::string& address, std::string_view candidate) {
  return serialise_origin(candidate) == address;
}

std::filesystem::path webview_data_directory(const std::filesystem::path& data_dir) { return data_dir / "webview"; }

std::uint64_t creation_stamp(std::chrono::system_clock::time_point now) {
  auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // Casting a negative count to unsigned would wrap to a huge number.
  return since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch);
}

// The minimum is applied last and wins: a work area of 1100 by 600 gives 1100 by 640, taller than
// the area itself.
platform::Size initial_inner_size(std::optional<platform::Size> work_area) {
  if (!work_area) return {main_window_width, main_window_height};
  return {std::max(main_window_min_width, std::min(main_window_width, work_area->width)),
          std::max(main_window_min_height, std::min(main_window_height, work_area->height))};
}

platform::Rgba window_background(platform::WindowTheme theme) {
  return theme == platform::WindowTheme::dark ? dark_window_background : light_window_background;
}

std::expected<platform::WindowRef, std::string> create_main_window(platform::WindowShell& shell,
                                                                   const MainWindowSetup& setup) {
  const UiTheme preference = read_ui_theme(setup.data_dir);
  const std::uint64_t stamp = creation_stamp(setup.clock());
  if (!parse_web_url(setup.address)) return std::unexpected("invalid URL: " + setup.address);

  platform::WindowAttributes attributes;
  attributes.label = "main";
  attributes.url = setup.address;
  attributes.title = std::string(main_window_title);
  const platform::Size inner = initial_inner_size(shell.work_area());
  attributes.inner_width = inner.width;
  attributes.inner_height = inner.height;
  attributes.min_inner_width = main_window_min_width;
  attributes.min_inner_height = main_window_min_height;
  attributes.visible = false;
  if (preference == UiTheme::light) attributes.theme = platform::WindowTheme::light;
  if (preference == UiTheme::dark) attributes.theme = platform::WindowTheme::dark;
  attributes.initialization_script = theme_startup_script(stamp, preference);
  attributes.webview_data_directory = webview_data_directory(setup.data_dir).string();
  // The address is copied because the window can call this after the setup struct is gone.
  attributes.admit_navigation = [address = setup.address](const std::string& url) {
    return admit_navigation(address, url);
  };
  attributes.icon_rgba = setup.icon_rgba;
  attributes.icon_width = setup.icon_width;
  attributes.icon_height = setup.icon_height;

  auto window = TRY(shell.create_window(std::move(attributes)));

  // A window that cannot tell its theme keeps the toolkit's background.
  if (auto theme = shell.effective_theme(window)) {
    TRY(shell.set_background(window, window_background(*theme)));
  }

  // Two failures are told apart: an error from the shell is passed on, while an answer of no icon
  // gets its own text.
  auto icon = TRY(shell.promote_small_icon(window));
  if (!icon) return std::unexpected(std::string(missing_window_icon_text));

  if (setup.build_tray) {
    TRY(setup.build_tray());
  }
  TRY(shell.show(window));
  return window;
}

}  // namespace tarnwey
