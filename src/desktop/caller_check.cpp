/*
 * Decides whether a native call may proceed by comparing the calling window's label and current
 * page origin with the expected ones. The address has to be read on the main thread, so other
 * threads post the read and block on a future.
 */
#include "desktop/caller_check.h"

#include <future>
#include <memory>

#include "app/web_url.h"
#include "desktop/window_helpers.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"

namespace tarnwey {
namespace {

constexpr std::string_view unverifiable_text = "无法确认桌面窗口";
constexpr std::string_view foreign_window_text = "拒绝来自非应用窗口的原生操作";

}  // namespace

std::optional<std::string> current_url_from_any_thread(platform::WindowShell& shell,
                                                       const platform::WindowRef& window) {
  // Posting and then waiting here would block the very loop that has to run the work, so the main
  // thread reads directly.
  if (shell.on_main_thread()) {
    auto url = shell.current_url(window);
    if (!url) return std::nullopt;
    return std::move(*url);
  }
  // The promise lives in the posted work: work the loop destroys unrun breaks it, and the wait
  // ends with no answer instead of hanging past the loop's end.
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = promise->get_future();
  bool posted = shell.post_to_main_thread([&shell, window, promise] {
    auto url = shell.current_url(window);
    promise->set_value(url ? std::optional<std::string>(std::move(*url)) : std::nullopt);
  });
  // Drops this thread's share; while it lived, discarded work could not break the promise and the
  // wait below would never end.
  promise.reset();
  if (!posted) return std::nullopt;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

std::expected<void, std::string> ensure_trusted_window(platform::WindowShell& shell, const platform::WindowRef& window,
                                                       const TrustedOrigin& trusted) {
  auto address = current_url_from_any_thread(shell, window);
  if (!address) return std::unexpected(localised(trusted.data_dir, unverifiable_text));
  auto parsed = parse_web_url(*address);
  if (!parsed) return std::unexpected(localised(trusted.data_dir, unverifiable_text));
  if (window.label != main_window_label) return std::unexpected(localised(trusted.data_dir, foreign_window_text));
  // An opaque origin is refused before the comparison; the same address on another port is a
  // different origin and is refused too.
  if (has_opaque_origin(*parsed) || origin_of(*parsed) != trusted.app_origin)
    return std::unexpected(localised(trusted.data_dir, foreign_window_text));
  return {};
}

}  // namespace tarnwey
