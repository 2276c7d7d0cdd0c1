// The GTK dialogs' answers run on threads of their own; the facility lets none of them outlive it.
#include "platform/native_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fakes/fake_window_shell.h"
#include "platform/event_loop.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;

GtkDialog* dialog_titled(const char* title) {
  GtkDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (GTK_IS_DIALOG(window) && g_strcmp0(gtk_window_get_title(window), title) == 0) found = GTK_DIALOG(window);
  }
  g_list_free(windows);
  return found;
}

TEST(GtkNativeDialogs, ReleasingThemWaitsForAnAnswerStillRunning) {
  auto loop = platform::make_event_loop();
  if (!loop) GTEST_SKIP() << "no display";
  testing::FakeWindowShell shell;  // this thread is its main thread
  auto dialogs = platform::make_native_dialogs(shell);

  std::atomic<bool> answer_finished = false;
  platform::MessageDialogRequest request;
  request.title = "answer-outlives-test";
  request.message.assign(1, '?');
  ASSERT_TRUE(dialogs->show_message(request, [&](bool) {
    // What the close notice's answer does: work that takes a moment and uses its owner's things.
    std::this_thread::sleep_for(300ms);
    answer_finished = true;
  }));
  GtkDialog* dialog = dialog_titled("answer-outlives-test");
  ASSERT_NE(dialog, nullptr);
  gtk_dialog_response(dialog, GTK_RESPONSE_OK);

  dialogs.reset();
  EXPECT_TRUE(answer_finished) << "an answer ran on after the dialogs were gone";
}

}  // namespace
}  // namespace tarnwey
