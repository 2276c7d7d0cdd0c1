#include "desktop/startup_failure_dialog.h"

#include <atomic>
#include <memory>

namespace tarnwey {

void show_blocking_message(platform::EventLoop& loop, platform::NativeDialogs& dialogs, const std::string& title,
                           const std::string& message) {
  // Shared with the callback, which may outlive this call if the loop ends first.
  auto closed = std::make_shared<std::atomic<bool>>(false);
  platform::MessageDialogRequest request;
  request.title = title;
  request.message = message;
  request.kind = platform::MessageKind::information;
  // The callback marks the end from the dialog's thread and wakes the loop; a dropped callback
  // (the dialog could not be shown) marks it when it is destroyed.
  struct CloseMark {
    std::shared_ptr<std::atomic<bool>> closed;
    platform::EventLoop* loop = nullptr;
    ~CloseMark() {
      if (closed) {
        closed->store(true);
        loop->post([] {});
      }
    }
  };
  auto mark = std::make_shared<CloseMark>();
  mark->closed = closed;
  mark->loop = &loop;
  if (!dialogs.show_message(std::move(request), [mark](bool) {})) return;
  mark.reset();
  // The system asking the program to end (a person's kill) ends the wait too: the set-up then
  // fails and the program ends, taking the dialog with it.
  loop.serve_until([&] { return closed->load() || loop.exit_requested(); });
}

}  // namespace tarnwey
