#pragma once
// Dialogs that the test answers. Requests are kept with their callbacks until the test answers
// or drops them; answers run the callback on a thread of its own, as the real facility does.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/native_dialogs.h"

namespace tarnwey::testing {

class FakeNativeDialogs : public platform::NativeDialogs {
 public:
  void pick_folder(platform::FolderPickerRequest request, platform::PickerCallback on_answer) override;
  void pick_save_file(platform::SaveFilePickerRequest request, platform::PickerCallback on_answer) override;
  bool show_message(platform::MessageDialogRequest request, platform::MessageCallback on_closed) override;

  // Waits until `count` pickers are open; false after `timeout`.
  bool wait_for_picker(std::chrono::milliseconds timeout = std::chrono::seconds(10), std::size_t count = 1);
  // Answers the oldest open picker on a new thread and waits for the callback to return.
  void answer_picker(platform::PickerAnswer answer);
  // The facility gives up on the oldest open picker without calling its callback.
  void drop_picker();

  std::optional<platform::MessageDialogRequest> last_message() const;
  // How many message dialogs are open (shown and not yet closed).
  std::size_t open_messages() const;
  // Closes the oldest open message dialog on a new thread, with the first button or not.
  void close_message(bool first_button);

  bool refuse_messages = false;  // show_message answers false, as after the loop has ended
  // Every picker request so far, oldest first (copies: the command threads add to them).
  std::deque<platform::SaveFilePickerRequest> save_requests() const;
  std::deque<platform::FolderPickerRequest> folder_requests() const;

 private:
  std::deque<platform::SaveFilePickerRequest> save_requests_;
  std::deque<platform::FolderPickerRequest> folder_requests_;
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  std::deque<platform::PickerCallback> pickers_;
  std::deque<std::pair<platform::MessageDialogRequest, platform::MessageCallback>> messages_;
  std::optional<platform::MessageDialogRequest> last_message_;
};

}  // namespace tarnwey::testing
