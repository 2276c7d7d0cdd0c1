#include "platform/linux/web_view_tooltips.h"

namespace tarnwey::platform {

namespace {

gboolean on_press(GtkWidget* view, GdkEvent* /*event*/, gpointer /*unused*/) {
  gtk_widget_set_has_tooltip(view, FALSE);
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

void hide_tooltips_on_press(GtkWidget* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), nullptr);
}

}  // namespace tarnwey::platform
