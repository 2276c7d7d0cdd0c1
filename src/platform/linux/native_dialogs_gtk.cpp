// Native dialogs on GTK: shown from the main thread, answered through callbacks that run on a
// thread started for the answer, so a slow callback never holds up the loop.
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/native_dialogs.h"

namespace tarnwey::platform {
namespace {

// Opens GTK file choosers and message boxes and hands their answers to the caller's callbacks. A
// request moves into a closure that runs on the main thread, at once or through the loop; there
// the dialog is built, with a heap-allocated state tied to its response signal. The response
// handler works out the answer, gives it with the callback to the shared AnswerThreads, and frees
// the state and the dialog. Closures and states share ownership of the AnswerThreads, so a
// response that comes after the facility is gone still finds it, closed.
GtkWindow* owner_window(const std::optional<NativeWindowHandle>& owner) {
  if (!owner || owner->kind != NativeWindowHandle::Kind::gtk_window || owner->value == 0) return nullptr;
  return reinterpret_cast<GtkWindow*>(owner->value);
}

// The threads that run the answers. A callback uses what its owner gave it (the shell, these
// dialogs), so the facility joins them before it goes; an answer that comes later is dropped.
class AnswerThreads {
 public:
  // Runs `work` on a thread of its own; nothing escapes it.
  template <class Work>
  void run(Work work) {
    // Held from the check of `closed_` until the new thread is in the list: a thread is either
    // there for close_and_join to take or never started.
    std::lock_guard lock(mutex_);
    if (closed_) return;
    // A thread that has ended must still be joined before its std::thread is destroyed, or the
    // program terminates. Doing it at each new answer keeps the list from growing over a long run.
    join_finished();
    try {
      // On the heap and owned by both sides, because the list's entries move while the thread
      // holds on to its flag.
      auto finished = std::make_shared<std::atomic<bool>>(false);
      threads_.push_back({std::thread([work = std::move(work), finished]() mutable {
                            try {
                              work();
                            } catch (...) {
                            }
                            // Set after the work, even when it threw, so join_finished waits only
                            // for the thread's last steps and not for a callback.
                            finished->store(true);
                          }),
                          finished});
    } catch (...) {
      // No thread: the callback is dropped, which its owner sees as no answer.
    }
  }

  void close_and_join() {
    std::vector<Running> running;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      running.swap(threads_);
    }
    // Joined without the lock: a response that arrives meanwhile can enter run(), see `closed_`
    // and return, instead of waiting for a slow callback.
    for (auto& entry : running) entry.thread.join();
  }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void join_finished() {
    std::erase_if(threads_, [](Running& entry) {
      if (!entry.finished->load()) return false;
      entry.thread.join();
      return true;
    });
  }

  std::mutex mutex_;
  bool closed_ = false;
  std::vector<Running> threads_;
};

struct PickerState {
  GtkFileChooserNative* chooser = nullptr;
  PickerCallback on_answer;
  std::shared_ptr<AnswerThreads> answers;
};

void on_picker_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<PickerState*>(data);
  PickerAnswer answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    // A chosen place without a local path has no filename, so its URI is the answer instead. Any
    // response other than accept leaves the answer as it was default-constructed.
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      answer = std::string(file);
      g_free(file);
    } else if (gchar* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))) {
      answer = std::string(uri);
      g_free(uri);
    }
  }
  // Callback and answer are moved into the thread's work, so the state can be deleted below while
  // the callback still runs.
  state->answers->run([callback = std::move(state->on_answer), answer = std::move(answer)]() mutable {
    callback(std::move(answer));
  });
  // The creator owns the reference to a native chooser, as no toolkit list of windows keeps it;
  // the state held it until this response.
  g_object_unref(state->chooser);
  delete state;
}

void open_picker(GtkFileChooserAction action, const std::string& title, const std::string& suggested_name,
                 const std::optional<NativeWindowHandle>& owner, bool confirm_overwrite, PickerCallback on_answer,
                 std::shared_ptr<AnswerThreads> answers) {
  const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  const char* fallback_title = saving ? "Save" : "Select Folder";  // i18n-exempt: the toolkit's own words
  auto* state = new PickerState{};
  state->on_answer = std::move(on_answer);
  state->answers = std::move(answers);
  state->chooser = gtk_file_chooser_native_new(title.empty() ? fallback_title : title.c_str(), owner_window(owner),
                                               action, nullptr, nullptr);
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(state->chooser), confirm_overwrite);
    if (!suggested_name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(state->chooser), suggested_name.c_str());
  }
  g_signal_connect(state->chooser, "response", G_CALLBACK(on_picker_response), state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(state->chooser));
}

struct MessageState {
  MessageCallback on_closed;
  bool two_buttons = false;
  std::shared_ptr<AnswerThreads> answers;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<MessageState*>(data);
  // With two buttons only id 1 counts as the first; id 2 and closing the window both give false.
  // With the single OK button, closing gives false too.
  const bool first = state->two_buttons ? response == 1 : response == GTK_RESPONSE_OK;
  state->answers->run([callback = std::move(state->on_closed), first] { callback(first); });
  delete state;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning: return GTK_MESSAGE_WARNING;
    case MessageKind::error: return GTK_MESSAGE_ERROR;
    default: return GTK_MESSAGE_INFO;
  }
}

class GtkNativeDialogs final : public NativeDialogs {
 public:
  explicit GtkNativeDialogs(WindowShell& shell) : shell_(shell) {}
  ~GtkNativeDialogs() override { answers_->close_and_join(); }

  void pick_folder(FolderPickerRequest request, PickerCallback on_answer) override {
    // The closure takes its own share of the AnswerThreads and not `this`, so it can run from the
    // loop even after this object is gone.
    on_main_thread([request = std::move(request), on_answer = std::move(on_answer), answers = answers_]() mutable {
      open_picker(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, request.title, "", request.owner, false, std::move(on_answer),
                  answers);
    });
  }

  void pick_save_file(SaveFilePickerRequest request, PickerCallback on_answer) override {
    on_main_thread([request = std::move(request), on_answer = std::move(on_answer), answers = answers_]() mutable {
      open_picker(GTK_FILE_CHOOSER_ACTION_SAVE, request.title, request.suggested_name, request.owner,
                  request.confirm_overwrite, std::move(on_answer), answers);
    });
  }

  bool show_message(MessageDialogRequest request, MessageCallback on_closed) override {
    return on_main_thread([request = std::move(request), on_closed = std::move(on_closed), answers = answers_]() mutable {
      // One label is enough for the two-button form; with both empty the box gets the toolkit's OK
      // button.
      const bool two_buttons = !request.first_button.empty() || !request.second_button.empty();
      // The message goes in as an argument to "%s", since this parameter is a printf format: a
      // text such as "100% sure" is shown as written.
      GtkWidget* dialog = gtk_message_dialog_new(owner_window(request.owner), GTK_DIALOG_DESTROY_WITH_PARENT,
                                                 message_type(request.kind), two_buttons ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK,
                                                 "%s", request.message.c_str());
      gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
      if (two_buttons) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.first_button.c_str(), 1);
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.second_button.c_str(), 2);
      }
      auto* state = new MessageState{std::move(on_closed), two_buttons, answers};
      g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), state);
      gtk_widget_show_all(dialog);
    });
  }

 private:
  // Dialogs live on the main thread; from there they open at once, from elsewhere once the loop
  // takes them. False (and the callback dropped) when the loop has ended.
  template <class Work>
  bool on_main_thread(Work work) {
    if (shell_.on_main_thread()) {
      work();
      return true;
    }
    // Behind a shared pointer the posted lambda can be copied even when the work, with what it has
    // moved in, cannot.
    auto shared = std::make_shared<Work>(std::move(work));
    return shell_.post_to_main_thread([shared] { (*shared)(); });
  }

  // Held by reference, so the shell must outlive these dialogs.
  WindowShell& shell_;
  const std::shared_ptr<AnswerThreads> answers_ = std::make_shared<AnswerThreads>();
};

}  // namespace

std::unique_ptr<NativeDialogs> make_native_dialogs(WindowShell& shell) { return std::make_unique<GtkNativeDialogs>(shell); }

}  // namespace tarnwey::platform
