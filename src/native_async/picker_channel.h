#pragma once
// Carries a picker's answer from the dialog's thread to the command task that waits for it.
// One place, one sender (inside the picker's callback), one receiver (the command).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <asio.hpp>

#include "platform/native_dialogs.h"

namespace tarnwey {

struct PickedLocation {
  std::string location;
  friend bool operator==(const PickedLocation&, const PickedLocation&) = default;
};
struct NothingChosen {
  friend bool operator==(const NothingChosen&, const NothingChosen&) = default;
};
struct NoAnswer {  // the picker went away without answering
  friend bool operator==(const NoAnswer&, const NoAnswer&) = default;
};
using PickerOutcome = std::variant<PickedLocation, NothingChosen, NoAnswer>;

namespace detail {
struct PickerChannelState;
}

// The sending end. Copies share it; the channel closes when the last copy is gone, so a picker
// that drops its callback unrun wakes the receiver with NoAnswer.
class PickerSender {
 public:
  explicit PickerSender(std::shared_ptr<detail::PickerChannelState> state);
  // `send_picker_result`: places the answer unless the place is taken or the receiver is gone
  // (then the answer is dropped silently), and closes the channel. Never fails.
  void operator()(platform::PickerAnswer answer);

 private:
  struct Holder;
  std::shared_ptr<Holder> holder_;
};

class PickerReceiver {
 public:
  explicit PickerReceiver(std::shared_ptr<detail::PickerChannelState> state);
  PickerReceiver(PickerReceiver&&) noexcept = default;
  PickerReceiver& operator=(PickerReceiver&&) noexcept = default;
  ~PickerReceiver();

  // `receive_picker_result`: waits, without holding the thread or a time limit, for the answer
  // or the channel's close.
  asio::awaitable<PickerOutcome> receive();

 private:
  std::shared_ptr<detail::PickerChannelState> state_;
};

struct PickerChannel {
  PickerSender sender;
  PickerReceiver receiver;
};
PickerChannel make_picker_channel();

}  // namespace tarnwey

namespace tarnwey {

// What a picker command answers when its picker went away without answering, localised in the
// UI language stored now (not when the picker opened).
std::string picker_no_answer_text(const std::filesystem::path& data_dir);

// Opens the picker with a fresh channel and waits for its outcome.
asio::awaitable<PickerOutcome> pick_folder(platform::NativeDialogs& dialogs, platform::FolderPickerRequest request);
asio::awaitable<PickerOutcome> pick_save_file(platform::NativeDialogs& dialogs,
                                              platform::SaveFilePickerRequest request);

}  // namespace tarnwey
