#pragma once
// The program's own check, inside every native command, that the call comes from the window
// "main" showing a page of the exact origin the local service announced.
#include <expected>
#include <filesystem>
#include <string>

#include "platform/window_shell.h"

namespace tarnwey {

struct TrustedOrigin {
  std::string app_origin;          // "http://127.0.0.1:<port>"
  std::filesystem::path data_dir;  // where the UI language is read to localise refusals
};

// Success, or the refusal text localised in the stored UI language. On the main thread the
// address is read at once; elsewhere the request is posted and waited for without a time limit
// (so it must never be called off the main thread by code the main thread waits for).
std::expected<void, std::string> ensure_trusted_window(platform::WindowShell& shell, const platform::WindowRef& window,
                                                       const TrustedOrigin& trusted);

// The page's current address from any thread; none when the event loop did not answer.
std::optional<std::string> current_url_from_any_thread(platform::WindowShell& shell, const platform::WindowRef& window);

}  // namespace tarnwey
