#pragma once
// Closing the main window never ends the program: the close is refused and the window goes to
// the tray. Until the user has acknowledged it once, a notice explains this first. The same
// window-event handler keeps the window's background in step with its light or dark theme.
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/native_dialogs.h"
#include "platform/window_shell.h"

namespace tarnwey {

inline constexpr std::string_view close_to_tray_marker_name = "close-to-tray-acknowledged.txt";
inline constexpr std::size_t close_to_tray_marker_max_bytes = 8;

inline constexpr std::string_view close_notice_title = "关闭后仍在后台运行";
// The notice tells where the icon is and how the window comes back, which differs by system;
// the build picks the file with this system's wording (close_notice_<system>.cpp).
extern const std::string_view close_notice_message;
inline constexpr std::string_view close_notice_acknowledge = "知道了";
inline constexpr std::string_view close_notice_stay = "留在工作区";
inline constexpr std::string_view close_marker_not_saved_text = "提示设置未能保存，请重试。";

// Whether the user has acknowledged the notice: the marker is a file (links followed) of at most
// 8 bytes of UTF-8 that reads "1" once white space is trimmed. Anything else counts as no.
bool close_to_tray_acknowledged(const std::filesystem::path& data_dir);

// Stores the acknowledgement ("1\n") through the temporary sibling.
std::expected<void, std::error_code> write_close_to_tray_marker(const std::filesystem::path& data_dir);

// The shell's window-event handler (main thread). Acts on the main window's close requests and
// theme changes only. Answers whether the window may close: never for the main window; other
// windows keep the shell's own behaviour.
bool on_window_event(platform::WindowShell& shell, platform::NativeDialogs& dialogs,
                     const platform::WindowEvent& event);

// The notice's answer, on the dialog's thread.
void close_to_tray_notice_thread(platform::WindowShell& shell, platform::NativeDialogs& dialogs, bool acknowledged);

}  // namespace tarnwey
