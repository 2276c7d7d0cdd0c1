#pragma once
// A web view's tooltips are GTK's: a window of their own that comes up just below the element the
// pointer rests on, above the page. A menu the page opens on a press stands in that very place, and
// a tooltip there covers the menu's first entries and takes the clicks meant for them. GTK starts
// its hover delay when the pointer arrives, so a press made at once finds it still running: the
// text WebKit named on the pointer's arrival would come up after the press, over what it opened.
#include <webkit2/webkit2.h>

namespace tarnwey::platform {

// From every mouse press on `view`, GTK's tooltip queries are answered with nothing until the
// pointer moves onto another element than the one pressed: the element that names the tooltip
// under the pointer (the nearest with a title, as WebKit reads it) is not the one that named it at
// the press. An element that takes the pressed one's place under a resting pointer shows none
// until the pointer moves.
void hold_tooltips_from_press(WebKitWebView* view);

}  // namespace tarnwey::platform
