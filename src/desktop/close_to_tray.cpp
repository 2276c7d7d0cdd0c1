/*
 * Handles the main window's events, chiefly turning a close request into hiding to the tray. The
 * `ui_busy` flag in the shared desktop state is claimed first, so one close is handled at a time.
 * With the marker file present the window hides at once; otherwise a notice is shown, and its
 * answer comes back through `close_to_tray_notice_thread`, which stores the marker before hiding
 * or releases the flag.
 */
#include "desktop/close_to_tray.h"

#include <exception>

#include "common/atomic_file.h"
#include "common/bounded_file.h"
#include "common/text.h"
#include "desktop/desktop_state.h"
#include "desktop/main_window.h"
#include "desktop/window_helpers.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"

namespace tarnwey {
namespace {

platform::MessageDialogRequest close_notice(platform::WindowShell& shell, const platform::WindowRef& window,
                                            const std::filesystem::path& data_dir) {
  // The language is read for each text, so a switch in between shows up in the later ones.
  platform::MessageDialogRequest request;
  request.title = localise(read_ui_language(data_dir), close_notice_title);
  request.message = localise(read_ui_language(data_dir), close_notice_message);
  request.first_button = localise(read_ui_language(data_dir), close_notice_acknowledge);
  request.second_button = localise(read_ui_language(data_dir), close_notice_stay);
  request.kind = platform::MessageKind::information;
  // The owner is optional: without a native handle the notice is still shown, just not tied to the
  // window.
  if (auto handle = shell.native_handle(window)) request.owner = *handle;
  return request;
}

void on_close_requested(platform::WindowShell& shell, platform::NativeDialogs& dialogs) {
  auto state = required_desktop_state(shell.registry());
  // Test and claim in one step, so a second close request while the notice is open is dropped
  // instead of opening another. Each path after this must release the flag or pass it on still
  // set.
  if (state->ui_busy.exchange(true)) return;
  auto window = main_webview_window(shell);
  if (!window) {
    state->ui_busy.store(false);
    return;
  }
  if (close_to_tray_acknowledged(state->data_dir)) {
    hide_main_window_to_tray(shell, dialogs);
    return;
  }
  // A notice that cannot be handed over only happens while the program exits; the flag then
  // stays set, as nothing is left to close.
  (void)dialogs.show_message(close_notice(shell, *window, state->data_dir), [&shell, &dialogs](bool first_button) {
    // Runs after this function has returned and holds references, so the shell and the dialogs
    // must outlive the open notice.
    close_to_tray_notice_thread(shell, dialogs, first_button);
  });
}

void on_theme_changed(platform::WindowShell& shell, const platform::WindowEvent& event) {
  auto window = main_webview_window(shell);
  if (!window || !event.theme) return;
  (void)shell.set_background(*window, window_background(*event.theme));
}

}  // namespace

bool close_to_tray_acknowledged(const std::filesystem::path& data_dir) {
  // A missing, unreadable, oversized or non-UTF-8 file yields no text and so counts as not
  // acknowledged; the worst outcome is that the notice appears again.
  auto text = read_bounded_file(data_dir / close_to_tray_marker_name,
                                {.max_bytes = close_to_tray_marker_max_bytes, .links = LinkPolicy::follow,
                                 .require_utf8 = true});
  return text && trim_white_space(*text) == "1";
}

std::expected<void, std::error_code> write_close_to_tray_marker(const std::filesystem::path& data_dir) {
  return write_file_atomically(data_dir / close_to_tray_marker_name, "1\n");
}

bool on_window_event(platform::WindowShell& shell, platform::NativeDialogs& dialogs,
                     const platform::WindowEvent& event) {
  if (event.window.label != main_window_label) return true;
  switch (event.kind) {
    case platform::WindowEventKind::close_requested:
      on_close_requested(shell, dialogs);
      // The close is refused even when the request was dropped as busy or no window was found.
      return false;
    case platform::WindowEventKind::theme_changed:
      on_theme_changed(shell, event);
      return false;
    case platform::WindowEventKind::page_process_failing:
      show_notice_dialog(shell, dialogs, page_process_failing_text);
      return false;
  }
  return false;
}

void close_to_tray_notice_thread(platform::WindowShell& shell, platform::NativeDialogs& dialogs, bool acknowledged) {
  auto state = required_desktop_state(shell.registry());
  if (!acknowledged) {
    state->ui_busy.store(false);
    return;
  }
  // The marker is written before hiding, so a failed save leaves the window visible with the error
  // dialog over it.
  if (write_close_to_tray_marker(state->data_dir)) {
    hide_main_window_to_tray(shell, dialogs);
    return;
  }
  // The flag is cleared when the user closes this dialog; the next close shows the notice again.
  show_message_dialog(shell, dialogs, close_marker_not_saved_text);
}

}  // namespace tarnwey
