// A page whose process keeps ending is loaded again three times a minute at most; then the
// program is told once and keeps running.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>


#include "common/state_registry.h"
#include "linux_window_shell/gtk_test_support.h"
#include "platform/event_loop.h"
#include "platform/window_shell.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// Load-changed fires at several stages of one load; counting the finished stage alone makes each
// completed load add exactly one.
void count_finished_load(WebKitWebView*, WebKitLoadEvent event, gpointer loads) {
  if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(loads);
}

TEST(WebProcess, ReloadsThreeTimesAMinuteThenTellsTheProgramOnce) {
  auto loop = platform::make_event_loop();
  if (!loop) GTEST_SKIP() << "no display";
  StateRegistry registry;
  auto shell = platform::make_window_shell(**loop, registry);
  int failing = 0;
  shell->set_window_event_handler([&](const platform::WindowEvent& event) {
    if (event.kind == platform::WindowEventKind::page_process_failing) ++failing;
    return false;
  });
  platform::WindowAttributes attributes;
  attributes.label = "main";
  attributes.url = "data:text/html,<p>page</p>";
  attributes.inner_width = 320;
  attributes.inner_height = 200;
  auto window = shell->create_window(std::move(attributes));
  ASSERT_TRUE(window) << window.error();
  auto handle = shell->native_handle(*window);
  ASSERT_TRUE(handle);
  // The cast relies on the native handle being the GTK window itself, with the web view as its
  // direct child.
  auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(reinterpret_cast<GtkWidget*>(handle->value))));
  int loads = 0;
  // Connected before the test first pumps the main context, so that the first page's finish is
  // counted too.
  g_signal_connect(view, "load-changed", G_CALLBACK(count_finished_load), &loads);

  ASSERT_TRUE(pump_until([&] { return loads == 1; }));
  // Waiting for each reload before ending the process again keeps the endings apart: the count
  // goes from 1 to 2, 3 and 4.
  for (int reload = 1; reload <= 3; ++reload) {
    webkit_web_view_terminate_web_process(view);
    ASSERT_TRUE(pump_until([&] { return loads == 1 + reload; })) << "reload " << reload;
  }
  EXPECT_EQ(failing, 0);
  // The fourth ending is past the limit: the event comes instead of a reload, and the count stays
  // at 4.
  webkit_web_view_terminate_web_process(view);
  ASSERT_TRUE(pump_until([&] { return failing == 1; }));
  // Told once: a page loaded by other means and ending again adds nothing.
  webkit_web_view_load_uri(view, "data:text/html,<p>again</p>");
  // One first load, three reloads and this one by hand make 5.
  ASSERT_TRUE(pump_until([&] { return loads == 5; }));
  webkit_web_view_terminate_web_process(view);
  // The condition never holds, so this serves the loop for the whole half second, time for a
  // second event or an unwanted reload to show.
  pump_until([] { return false; }, 500ms);
  EXPECT_EQ(failing, 1);
  EXPECT_EQ(loads, 5);
}

}  // namespace
}  // namespace tarnwey
