/*
 * Shows and hides the main window and raises message dialogs from whichever thread the caller is
 * on. A window request runs at once on the main thread and is otherwise queued to the event loop.
 * The hide flow shares the ui_busy flag of DesktopState: it clears the flag itself when the hide
 * is accepted or there is no window, and otherwise leaves that to the closing of the failure
 * dialog. Queued requests and the dialog callback hold the shell by reference, so the shell must
 * outlive them.
 */
#include "desktop/window_helpers.h"

#include <utility>

#include "desktop/desktop_state.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"

namespace tarnwey {
namespace {

constexpr std::string_view hide_failed_text = "窗口未能隐藏到系统托盘，请重试。";
constexpr std::string_view dialog_title = "Tarnwey";  // the product name, in every language

platform::MessageDialogRequest message_request(platform::WindowShell& shell, std::string_view chinese_text) {
  platform::MessageDialogRequest request;
  request.title = std::string(dialog_title);
  request.message = localise(read_ui_language(required_desktop_state(shell.registry())->data_dir), chinese_text);
  request.kind = platform::MessageKind::information;
  // Without a main window or a native handle the request is still complete, only with no owner.
  if (auto window = main_webview_window(shell)) {
    if (auto handle = shell.native_handle(*window)) request.owner = *handle;
  }
  return request;
}

// Runs a window request now on the main thread, where it is never refused, or posts it. Answers
// whether the request was carried out or taken by the loop.
template <class Request>
bool request_window_change(platform::WindowShell& shell, Request request) {
  if (shell.on_main_thread()) {
    (void)request();
    return true;
  }
  // True means here only that the loop took the request; the request's own result is dropped when
  // it runs.
  return shell.post_to_main_thread([request = std::move(request)]() mutable { (void)request(); });
}

}  // namespace

std::optional<platform::WindowRef> main_webview_window(platform::WindowShell& shell) {
  return shell.find_window(std::string(main_window_label));
}

void show_main_window(platform::WindowShell& shell, const std::string& activation_token) {
  auto window = main_webview_window(shell);
  if (!window) return;
  // The window reference is captured by value, because a posted request can run after this
  // function has returned.
  request_window_change(shell, [&shell, window = *window] { return shell.show(window); });
  request_window_change(shell, [&shell, window = *window] { return shell.unminimise(window); });
  if (!activation_token.empty()) {
    request_window_change(shell, [&shell, window = *window, activation_token] {
      return shell.use_activation_token(window, activation_token);
    });
  }
  request_window_change(shell, [&shell, window = *window] { return shell.focus(window); });
}

void hide_main_window_to_tray(platform::WindowShell& shell, platform::NativeDialogs& dialogs) {
  auto state = required_desktop_state(shell.registry());
  auto window = main_webview_window(shell);
  if (!window) {
    // With nothing to hide the flow ends here, so the flag has to be released or it would stay
    // set.
    state->ui_busy.store(false);
    return;
  }
  // On the main thread this is the result of the hide itself; elsewhere it tells only whether the
  // post was taken.
  bool accepted = shell.on_main_thread() ? shell.hide(*window).has_value()
                                         : shell.post_to_main_thread([&shell, window = *window] { (void)shell.hide(window); });
  if (accepted) {
    state->ui_busy.store(false);
    return;
  }
  // ui_busy stays set until the user has closed the dialog.
  show_message_dialog(shell, dialogs, hide_failed_text);
}

void show_message_dialog(platform::WindowShell& shell, platform::NativeDialogs& dialogs,
                         std::string_view chinese_text) {
  // message_dialog_thread: closing the dialog, whichever way, ends the flow that held ui_busy.
  dialogs.show_message(message_request(shell, chinese_text), [&shell](bool) {
    // The dialog may close long after this call, so the state is looked up again then and may be
    // absent.
    if (auto closed_state = shell.registry().try_get<DesktopState>()) closed_state->ui_busy.store(false);
  });
}

// The empty callback leaves ui_busy alone, so closing a notice cannot end a flow that still holds
// the flag.
void show_notice_dialog(platform::WindowShell& shell, platform::NativeDialogs& dialogs, std::string_view chinese_text) {
  (void)dialogs.show_message(message_request(shell, chinese_text), [](bool) {});
}

}  // namespace tarnwey
