// A press on the web view takes its tooltip away, so none comes up again over what the press opened.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/prewarmed_web_view.h"

namespace tarnwey::testing {
namespace {

void press(GtkWidget* view, guint button) {
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.button = button;
  gboolean handled = FALSE;
  g_signal_emit_by_name(view, "button-press-event", event, &handled);
  gdk_event_free(event);
}

TEST(WebViewTooltips, APressOfAnyButtonHidesTheTooltip) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  WebKitWebView* view = platform::new_web_view("");
  ASSERT_NE(view, nullptr);
  GtkWidget* widget = GTK_WIDGET(view);
  for (const guint button : {1U, 3U}) {
    // What WebKit does when the pointer comes to an element with a title.
    gtk_widget_set_has_tooltip(widget, TRUE);
    press(widget, button);
    EXPECT_FALSE(gtk_widget_get_has_tooltip(widget)) << "button " << button;
  }
  g_object_unref(view);
}

}  // namespace
}  // namespace tarnwey::testing
