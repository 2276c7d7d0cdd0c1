#pragma once
// The helpers through which the desktop shell handles its one window outside set-up, and the
// message dialog with which the close-to-tray flow reports its failures.
//
// Any thread may call them. On the main thread each window request is carried out before the
// call returns; elsewhere it is posted to the event loop and not waited for.
#include <optional>
#include <string>
#include <string_view>

#include "platform/native_dialogs.h"
#include "platform/window_shell.h"

namespace tarnwey {

inline constexpr std::string_view main_window_label = "main";

// The window labelled "main", looked up afresh on every call.
std::optional<platform::WindowRef> main_webview_window(platform::WindowShell& shell);

// Shows, unminimises and focuses the main window, in that order and always all three; refused
// requests are dropped. Does nothing when there is no main window. A start's activation token
// (non-empty) is handed to the window just before the focus.
void show_main_window(platform::WindowShell& shell, const std::string& activation_token = {});

// Hides the main window and clears `ui_busy` once the event loop has taken the request. When the
// request is refused, a message dialog tells the user and `ui_busy` stays set until it closes.
void hide_main_window_to_tray(platform::WindowShell& shell, platform::NativeDialogs& dialogs);

// Shows "Tarnwey" with the given Chinese text, localised in the stored UI language, owned by the
// main window when it has a native handle. Returns once the dialog is handed over; closing it
// clears `ui_busy`.
void show_message_dialog(platform::WindowShell& shell, platform::NativeDialogs& dialogs, std::string_view chinese_text);

// The same dialog outside any flow: closing it changes nothing.
void show_notice_dialog(platform::WindowShell& shell, platform::NativeDialogs& dialogs, std::string_view chinese_text);

// Told once when the page's process kept ending and the page is no longer loaded again.
inline constexpr std::string_view page_process_failing_text = "页面进程反复退出，请重新启动 Tarnwey。";

}  // namespace tarnwey
