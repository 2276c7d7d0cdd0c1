#include "native_async/picker_channel.h"

#include <functional>
#include <mutex>
#include <type_traits>

#include "localisation/localise.h"
#include "localisation/ui_preferences.h"

namespace tarnwey {

namespace detail {
struct PickerChannelState {
  std::mutex mutex;
  std::optional<platform::PickerAnswer> answer;
  bool closed = false;         // the sender has answered or is gone
  bool receiver_gone = false;  // nobody will read an answer any more
  std::function<void(PickerOutcome)> waiter;
};
}  // namespace detail

namespace {

PickerOutcome outcome_of(const std::optional<platform::PickerAnswer>& answer) {
  if (!answer) return NoAnswer{};
  if (!*answer) return NothingChosen{};
  return PickedLocation{**answer};
}

// Closes the channel and wakes a waiting receiver. The lock is released before the waiter runs:
// waking may destroy the receiver's task, whose receiver takes the same lock.
void close_channel(detail::PickerChannelState& state, std::optional<platform::PickerAnswer> answer) {
  std::function<void(PickerOutcome)> waiter;
  PickerOutcome outcome = NoAnswer{};
  {
    std::lock_guard lock(state.mutex);
    if (state.closed) return;
    if (answer && !state.receiver_gone && !state.answer) state.answer = std::move(answer);
    state.closed = true;
    waiter = std::move(state.waiter);
    state.waiter = nullptr;
    outcome = outcome_of(state.answer);
  }
  if (waiter) waiter(std::move(outcome));
}

}  // namespace

struct PickerSender::Holder {
  std::shared_ptr<detail::PickerChannelState> state;
  explicit Holder(std::shared_ptr<detail::PickerChannelState> channel) : state(std::move(channel)) {}
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() {
    // A picker that dropped its callback unrun: the receiver learns there will be no answer.
    close_channel(*state, std::nullopt);
  }
};

PickerSender::PickerSender(std::shared_ptr<detail::PickerChannelState> state)
    : holder_(std::make_shared<Holder>(std::move(state))) {}

void PickerSender::operator()(platform::PickerAnswer answer) {
  try {
    close_channel(*holder_->state, std::optional<platform::PickerAnswer>(std::move(answer)));
  } catch (...) {
    // The callback never fails; a lost answer reads as "no answer" on the other side.
  }
}

PickerReceiver::PickerReceiver(std::shared_ptr<detail::PickerChannelState> state) : state_(std::move(state)) {}

PickerReceiver::~PickerReceiver() {
  if (!state_) return;
  std::function<void(PickerOutcome)> waiter;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    state_->answer.reset();
    waiter = std::move(state_->waiter);
    state_->waiter = nullptr;
  }
  // Dropped outside the lock: it may own the very task that owns this receiver.
}

namespace {

// Parks the receiver's completion in the channel, or completes at once when the channel is closed.
struct ReceiveInitiation {
  std::shared_ptr<detail::PickerChannelState> state;

  template <class Handler>
  void operator()(Handler handler) const {
    auto executor = asio::get_associated_executor(handler);
    auto shared = std::make_shared<Handler>(std::move(handler));
    std::function<void(PickerOutcome)> wake = [executor, shared](PickerOutcome outcome) {
      asio::post(executor, [shared, outcome = std::move(outcome)]() mutable { (*shared)(std::move(outcome)); });
    };
    std::unique_lock lock(state->mutex);
    if (state->closed) {
      PickerOutcome outcome = outcome_of(state->answer);
      lock.unlock();
      wake(std::move(outcome));
      return;
    }
    state->waiter = std::move(wake);
  }
};

}  // namespace

// Deliberately not a coroutine itself: g++ 12 destroys some temporaries of a co_await expression
// twice, so the awaited operation is built here, outside any coroutine frame.
asio::awaitable<PickerOutcome> PickerReceiver::receive() {
  return asio::async_initiate<decltype(asio::use_awaitable), void(PickerOutcome)>(ReceiveInitiation{state_},
                                                                                  asio::use_awaitable);
}

std::string picker_no_answer_text(const std::filesystem::path& data_dir) {
  return localise(read_ui_language(data_dir), "请求失败");
}

PickerChannel make_picker_channel() {
  auto state = std::make_shared<detail::PickerChannelState>();
  return PickerChannel{PickerSender(state), PickerReceiver(state)};
}

asio::awaitable<PickerOutcome> pick_folder(platform::NativeDialogs& dialogs, platform::FolderPickerRequest request) {
  auto channel = make_picker_channel();
  dialogs.pick_folder(std::move(request), platform::PickerCallback(std::move(channel.sender)));
  auto answer = channel.receiver.receive();
  co_return co_await std::move(answer);
}

asio::awaitable<PickerOutcome> pick_save_file(platform::NativeDialogs& dialogs,
                                              platform::SaveFilePickerRequest request) {
  auto channel = make_picker_channel();
  dialogs.pick_save_file(std::move(request), platform::PickerCallback(std::move(channel.sender)));
  auto answer = channel.receiver.receive();
  co_return co_await std::move(answer);
}

}  // namespace tarnwey
