#pragma once
// A web view's tooltips are GTK's: a window of their own that comes up just below the element the
// pointer rests on, above the page. A menu the page opens on a press stands in that very place,
// and a tooltip that comes up again after the press (GTK shows the next one at once for a moment
// after one was hidden) takes the clicks meant for the menu's first entries.
#include <gtk/gtk.h>

namespace tarnwey::platform {

// From every mouse press on `view` its tooltip is hidden and stays off until the page names a new
// one (WebKit turns the view's tooltip on again only when the text under the pointer changes),
// so the element pressed shows none until the pointer has left it.
void hide_tooltips_on_press(GtkWidget* view);

}  // namespace tarnwey::platform
