#include "platform/linux/web_view_tooltips.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace tarnwey::platform {
namespace {

// The page's own scripts never see this world, nor can they change what the DOM does in it. The
// script below keeps it alive: a world that nothing on this side holds is ended after each call,
// and what it remembered with it.
constexpr const char* script_world = "tarnwey-tooltips";

// `tooltipOwner(x, y)`: the element whose title WebKit shows at a point of the view (in CSS
// pixels of the top frame), looked up through the frames the top one can read; null where no
// element names one.
// `tooltipOwnerOnceHovered(x, y)`: the same, once the page has taken the pointer's move there
// (the element at the point is hovered), within a second. By then WebKit has told this side the
// tooltip and its place for that point, ahead of this answer.
constexpr const char* owner_lookup = R"(
globalThis.tooltipOwner = (x, y) => {
  let element = document.elementFromPoint(x, y);
  for (let frame = element; frame && frame.contentDocument; frame = element) {
    const box = frame.getBoundingClientRect();
    x -= box.left + frame.clientLeft;
    y -= box.top + frame.clientTop;
    const inner = frame.contentDocument.elementFromPoint(x, y);
    if (!inner) break;
    element = inner;
  }
  for (; element; element = element.parentElement) {
    if (element.getAttribute('title')) return element;
    if (element.namespaceURI === 'http://www.w3.org/2000/svg' &&
        [...element.children].some((child) => child.localName === 'title' && child.textContent)) return element;
  }
  return null;
};
globalThis.tooltipOwnerOnceHovered = async (x, y) => {
  for (const deadline = Date.now() + 1000; Date.now() < deadline; ) {
    const there = document.elementFromPoint(x, y);
    if (!there || there.matches(':hover')) break;
    await new Promise((done) => setTimeout(done, 20));
  }
  return tooltipOwner(x, y);
};)";

// Run with the point as `x` and `y`; each answers true or false.
constexpr const char* remember_pressed = "globalThis.pressedTooltipOwner = tooltipOwner(x, y); return true;";
constexpr const char* same_as_pressed = "return (await tooltipOwnerOnceHovered(x, y)) === globalThis.pressedTooltipOwner;";

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct HeldTooltips {
  bool held = false;
  std::size_t presses = 0;  // an answer about an earlier press than the last is stale
  Point pressed_at;
  bool asking = false;             // a question about the pointer's place is on its way
  std::optional<Point> moved_to;  // where the pointer went since, not yet asked about
};

constexpr const char* state_key = "tarnwey-held-tooltips";

HeldTooltips& state_of(gpointer view) { return *static_cast<HeldTooltips*>(g_object_get_data(G_OBJECT(view), state_key)); }

// An event's place in the page's CSS pixels.
Point page_point(WebKitWebView* view, GdkWindow* event_window, double x, double y, double root_x, double root_y) {
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(view));
  if (event_window != own && own) {
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(own, &origin_x, &origin_y);
    x = root_x - origin_x;
    y = root_y - origin_y;
  }
  const double zoom = webkit_web_view_get_zoom_level(view);
  return zoom > 0 ? Point{x / zoom, y / zoom} : Point{x, y};
}

// Asks the page `body` about `at`; `done` gets the number of the press it was asked for.
void ask_page(WebKitWebView* view, const char* body, Point at, GAsyncReadyCallback done, std::size_t press) {
  GVariantDict point;
  g_variant_dict_init(&point, nullptr);
  g_variant_dict_insert(&point, "x", "d", at.x);
  g_variant_dict_insert(&point, "y", "d", at.y);
  // WebKit reads the arguments during the call and neither takes nor drops the floating reference:
  // ours to end once it returns.
  GVariant* arguments = g_variant_ref_sink(g_variant_dict_end(&point));
  webkit_web_view_call_async_javascript_function(view, body, -1, arguments, script_world, nullptr, nullptr, done,
                                                 GSIZE_TO_POINTER(press));
  g_variant_unref(arguments);
}

// Whether the page answered true; an error answers false.
bool answered_true(WebKitWebView* view, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
  const bool yes = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  g_clear_error(&error);
  return yes;
}

void release(WebKitWebView* view, HeldTooltips& state) {
  state.held = false;
  state.moved_to.reset();
  // The pointer may rest already where a tooltip belongs: GTK asks again.
  if (gtk_widget_get_mapped(GTK_WIDGET(view))) gtk_widget_trigger_tooltip_query(GTK_WIDGET(view));
}

void ask(WebKitWebView* view, HeldTooltips& state);

// The task that ran the call holds the view until this runs.
void on_answer(GObject* source, GAsyncResult* result, gpointer press) {
  auto* view = WEBKIT_WEB_VIEW(source);
  const bool same_owner = answered_true(view, result);
  HeldTooltips& state = state_of(view);
  state.asking = false;
  if (!state.held) return;
  if (GPOINTER_TO_SIZE(press) == state.presses && !same_owner) return release(view, state);
  if (state.moved_to) ask(view, state);
}

void ask(WebKitWebView* view, HeldTooltips& state) {
  state.asking = true;
  ask_page(view, same_as_pressed, *std::exchange(state.moved_to, std::nullopt), on_answer, state.presses);
}

void on_remembered(GObject* source, GAsyncResult* result, gpointer press) {
  auto* view = WEBKIT_WEB_VIEW(source);
  HeldTooltips& state = state_of(view);
  // Where the page cannot tell what was pressed, its tooltips are not held back.
  if (!answered_true(view, result) && state.held && GPOINTER_TO_SIZE(press) == state.presses) release(view, state);
}

gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(widget);
  HeldTooltips& state = state_of(view);
  state.held = true;
  state.presses += 1;
  state.moved_to.reset();
  state.pressed_at = page_point(view, event->window, event->x, event->y, event->x_root, event->y_root);
  // Asked before WebKit passes the press on, so the page answers before it handles the press.
  ask_page(view, remember_pressed, state.pressed_at, on_remembered, state.presses);
  return GDK_EVENT_PROPAGATE;
}

gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(widget);
  HeldTooltips& state = state_of(view);
  if (!state.held) return GDK_EVENT_PROPAGATE;
  const Point at = page_point(view, event->window, event->x, event->y, event->x_root, event->y_root);
  if (at == state.pressed_at) return GDK_EVENT_PROPAGATE;
  // One question at a time; the pointer's latest place is asked about when the last answer is in.
  state.moved_to = at;
  if (!state.asking) ask(view, state);
  return GDK_EVENT_PROPAGATE;
}

gboolean on_leave(GtkWidget* widget, GdkEventCrossing* event, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(widget);
  HeldTooltips& state = state_of(view);
  if (state.held && event->mode == GDK_CROSSING_NORMAL && event->detail != GDK_NOTIFY_INFERIOR) release(view, state);
  return GDK_EVENT_PROPAGATE;
}

gboolean on_query(GtkWidget* widget, gint, gint, gboolean, GtkTooltip*, gpointer) {
  if (!state_of(widget).held) return FALSE;
  // WebKit's own answer, which would show the text it named, comes after this one: it never runs.
  g_signal_stop_emission_by_name(widget, "query-tooltip");
  return FALSE;
}

}  // namespace

void hold_tooltips_from_press(WebKitWebView* view) {
  WebKitUserScript* lookup =
      webkit_user_script_new_for_world(owner_lookup, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, script_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), lookup);
  webkit_user_script_unref(lookup);
  g_object_set_data_full(G_OBJECT(view), state_key, new HeldTooltips,
                         [](gpointer state) { delete static_cast<HeldTooltips*>(state); });
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(view, "leave-notify-event", G_CALLBACK(on_leave), nullptr);
  g_signal_connect(view, "query-tooltip", G_CALLBACK(on_query), nullptr);
}

}  // namespace tarnwey::platform
