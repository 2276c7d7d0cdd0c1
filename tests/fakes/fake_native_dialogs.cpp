/*
 * Queues dialog requests with their callbacks and lets the test play the user. Folder and save
 * pickers share one callback queue, so an answer goes to the oldest picker of either kind;
 * messages have their own. The request lists keep answered pickers too, while the callback queues
 * hold just what is still open.
 */
#include "fakes/fake_native_dialogs.h"

#include <condition_variable>
#include <thread>

namespace tarnwey::testing {

void FakeNativeDialogs::pick_folder(platform::FolderPickerRequest request, platform::PickerCallback on_answer) {
  std::lock_guard lock(mutex_);
  folder_requests_.push_back(std::move(request));
  pickers_.push_back(std::move(on_answer));
  opened_.notify_all();
}

void FakeNativeDialogs::pick_save_file(platform::SaveFilePickerRequest request, platform::PickerCallback on_answer) {
  std::lock_guard lock(mutex_);
  save_requests_.push_back(std::move(request));
  pickers_.push_back(std::move(on_answer));
  opened_.notify_all();
}

bool FakeNativeDialogs::wait_for_picker(std::chrono::milliseconds timeout, std::size_t count) {
  std::unique_lock lock(mutex_);
  // Counts the pickers open now: after two requests and one answer, a wait for 2 lasts until
  // another opens or the time is up.
  return opened_.wait_for(lock, timeout, [this, count] { return pickers_.size() >= count; });
}

std::deque<platform::SaveFilePickerRequest> FakeNativeDialogs::save_requests() const {
  std::lock_guard lock(mutex_);
  return save_requests_;
}

std::deque<platform::FolderPickerRequest> FakeNativeDialogs::folder_requests() const {
  std::lock_guard lock(mutex_);
  return folder_requests_;
}

void FakeNativeDialogs::answer_picker(platform::PickerAnswer answer) {
  platform::PickerCallback callback;
  {
    std::lock_guard lock(mutex_);
    // A picker must be open, as `front` on an empty deque is undefined; call `wait_for_picker`
    // first when another thread opens it.
    callback = std::move(pickers_.front());
    pickers_.pop_front();
  }
  std::thread([callback = std::move(callback), answer = std::move(answer)]() mutable {
    callback(std::move(answer));
    // Releases what the callback captured on this thread, before `join` lets the test go on.
    callback = nullptr;
  }).join();
}

void FakeNativeDialogs::drop_picker() {
  // Declared before the lock so that it is destroyed after the unlock; captured objects may then
  // call back into this object as they go.
  platform::PickerCallback dropped;
  std::lock_guard lock(mutex_);
  dropped = std::move(pickers_.front());
  pickers_.pop_front();
}

bool FakeNativeDialogs::show_message(platform::MessageDialogRequest request, platform::MessageCallback on_closed) {
  std::lock_guard lock(mutex_);
  if (refuse_messages) return false;
  last_message_ = request;
  messages_.emplace_back(std::move(request), std::move(on_closed));
  return true;
}

std::optional<platform::MessageDialogRequest> FakeNativeDialogs::last_message() const {
  std::lock_guard lock(mutex_);
  return last_message_;
}

std::size_t FakeNativeDialogs::open_messages() const {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

void FakeNativeDialogs::close_message(bool first_button) {
  platform::MessageCallback callback;
  {
    std::lock_guard lock(mutex_);
    // Needs an open message; the callback runs later without the lock, so it may show another.
    callback = std::move(messages_.front().second);
    messages_.pop_front();
  }
  std::thread([callback = std::move(callback), first_button] { callback(first_button); }).join();
}

}  // namespace tarnwey::testing
