#pragma once
// Native dialogs: the folder picker, the save-file picker and the message dialog.
//
// Any thread may ask for a dialog; the facility shows it from the main thread and never blocks
// the caller. Callbacks run once, on a thread the facility starts for the dialog, after the user
// has answered. A dialog that cannot be shown drops its callback without calling it, so whoever
// holds something inside the callback sees it released.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/window_shell.h"

namespace tarnwey::platform {

// A picker's answer: the chosen location (a file-system path, or a URL the caller converts), or
// none when the user cancelled.
using PickerAnswer = std::optional<std::string>;
using PickerCallback = std::function<void(PickerAnswer)>;

struct FolderPickerRequest {
  std::string title;                       // empty: the facility's own
  std::optional<NativeWindowHandle> owner;
};

struct SaveFilePickerRequest {
  std::string title;                       // empty: the facility's own
  std::string suggested_name;
  std::optional<NativeWindowHandle> owner;
  bool confirm_overwrite = true;  // ask before an existing file is chosen
};

enum class MessageKind { information, warning, error };

struct MessageDialogRequest {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::information;
  // Both empty: one OK button with the facility's own label. Otherwise two buttons.
  std::string first_button;
  std::string second_button;
  std::optional<NativeWindowHandle> owner;
};

// true when the dialog was closed with the first button (OK counts as the first); the close box
// and the second button give false.
using MessageCallback = std::function<void(bool first_button)>;

class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;
  virtual void pick_folder(FolderPickerRequest request, PickerCallback on_answer) = 0;
  virtual void pick_save_file(SaveFilePickerRequest request, PickerCallback on_answer) = 0;
  // false when the dialog could not be handed over (the event loop has ended); the callback is
  // then dropped without running.
  virtual bool show_message(MessageDialogRequest request, MessageCallback on_closed) = 0;
};

// The real dialogs of this platform; they post to `shell`'s main thread, which must outlive them.
std::unique_ptr<NativeDialogs> make_native_dialogs(WindowShell& shell);

}  // namespace tarnwey::platform
