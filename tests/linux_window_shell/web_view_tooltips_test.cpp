// The web view's tooltips after a press, in a real window under the X server's own pointer: a press
// holds back the pressed element's tooltip, though WebKit names its text only after the press,
// until the pointer moves onto another element; then tooltips come up as ever.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "linux_window_shell/gtk_test_support.h"
#include "platform/linux/prewarmed_web_view.h"

// Xlib's macros (None, Bool, True) come last, after every header that uses those names.
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

namespace tarnwey::testing {
namespace {

using namespace std::chrono_literals;

// Buttons of 100 × 60 in a row: "Alpha" with a mark inside, as an icon is, "Beta", and "Gamma",
// which a click replaces in its place by "Delta".
constexpr const char* page = R"(<!doctype html>
<style>
  body { margin: 0 }
  button { position: absolute; top: 0; width: 100px; height: 60px; margin: 0; padding: 0; border: 0 }
  i { position: absolute; left: 10px; top: 10px; width: 20px; height: 20px; background: gray }
</style>
<body oncontextmenu="return false">
<button id="alpha" title="Alpha" style="left: 0"><i></i></button>
<button id="beta" title="Beta" style="left: 200px">B</button>
<button id="gamma" title="Gamma" style="left: 400px"
  onclick="this.outerHTML = '<button id=delta title=Delta style=left:400px>D</button>'">C</button>
</body>)";

// GTK's hover delay is half a second; three times that is past it on any machine.
constexpr auto past_hover_delay = 1500ms;
// Far past anything the window and the page take, however busy the machine.
constexpr auto patience = 60s;

class HeldTooltips : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) GTEST_SKIP() << "not an X display";
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(xdisplay(), &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 600, 100);
    gtk_window_move(GTK_WINDOW(window_), 0, 0);
    view_ = platform::new_web_view("");
    ASSERT_NE(view_, nullptr);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_object_unref(view_);  // the window holds it
    bool loaded = false;
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    webkit_web_view_load_html(view_, page, "http://localhost/");
    gtk_widget_show_all(window_);
    ASSERT_TRUE(pump_until([&] { return loaded && gtk_widget_get_mapped(GTK_WIDGET(view_)); }, patience));
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view_)), &origin_x_, &origin_y_);
    rest_away();
  }

  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
  }

  static Display* xdisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

  // The pointer to a point of the page, as a hand moves it.
  void move_to(int x, int y) {
    XTestFakeMotionEvent(xdisplay(), -1, origin_x_ + x, origin_y_ + y, CurrentTime);
    XFlush(xdisplay());
  }

  static void click(unsigned button) {
    XTestFakeButtonEvent(xdisplay(), button, True, CurrentTime);
    XTestFakeButtonEvent(xdisplay(), button, False, CurrentTime);
    XFlush(xdisplay());
  }

  // Once the X server has sent what the pointer did, the window has taken it.
  static void delivered() {
    XSync(xdisplay(), False);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }

  bool webkit_named_a_tooltip() const { return gtk_widget_get_has_tooltip(GTK_WIDGET(view_)); }

  // The pointer on the page where nothing has a title, and no tooltip up.
  void rest_away() {
    move_to(550, 90);
    ASSERT_TRUE(pump_until([&] { return !webkit_named_a_tooltip() && !tooltip_shown(); }, patience));
  }

  // Whether GTK shows a tooltip window now.
  static bool tooltip_shown() {
    GList* windows = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* item = windows; item; item = item->next) {
      auto* window = GTK_WINDOW(item->data);
      shown = shown || (gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP &&
                        gtk_widget_get_mapped(GTK_WIDGET(window)));
    }
    g_list_free(windows);
    return shown;
  }

  // Serves the main loop for `time`; answers whether a tooltip window showed meanwhile.
  static bool tooltip_within(std::chrono::milliseconds time) {
    bool shown = false;
    pump_until([&] { return (shown = tooltip_shown()); }, time);
    return shown;
  }

  // What GTK's tooltip query answers for the view now: whether it would show one.
  bool query_answers_a_tooltip() {
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shows = FALSE;
    g_signal_emit_by_name(view_, "query-tooltip", 0, 0, FALSE, tooltip, &shows);
    g_object_unref(tooltip);
    return shows;
  }

  // The page's answer to `script` (false for anything but true). The page answers in order, so
  // every question put to it before has been answered by then.
  bool page_says(const char* script) {
    std::optional<bool> answer;
    webkit_web_view_evaluate_javascript(
        view_, script, -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer out) {
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          *static_cast<std::optional<bool>*>(out) = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
          if (value) g_object_unref(value);
        },
        &answer);
    EXPECT_TRUE(pump_until([&] { return answer.has_value(); }, patience)) << script;
    return answer.value_or(false);
  }

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int origin_x_ = 0, origin_y_ = 0;
};

TEST_F(HeldTooltips, APressOnArrivalHoldsThePressedElementsTooltipUntilThePointerEntersAnother) {
  for (const unsigned button : {1U, 3U}) {
    SCOPED_TRACE(button);
    move_to(50, 50);
    click(button);  // at once: WebKit names the title after the press
    ASSERT_TRUE(pump_until([&] { return webkit_named_a_tooltip(); }, patience));
    EXPECT_TRUE(page_says("true"));
    EXPECT_FALSE(query_answers_a_tooltip());
    EXPECT_FALSE(tooltip_within(past_hover_delay));

    // Over the mark inside the button, then its bare edge: still the pressed element's tooltip.
    move_to(20, 20);
    move_to(95, 55);
    delivered();
    EXPECT_TRUE(page_says("true"));
    EXPECT_FALSE(query_answers_a_tooltip());
    EXPECT_FALSE(tooltip_within(past_hover_delay));

    move_to(250, 30);
    EXPECT_TRUE(tooltip_within(patience)) << "Beta's tooltip";
    EXPECT_TRUE(query_answers_a_tooltip());
    rest_away();
  }
}

TEST_F(HeldTooltips, AnElementThatTakesThePressedOnesPlaceShowsNoneUntilThePointerMoves) {
  move_to(450, 30);
  ASSERT_TRUE(tooltip_within(patience)) << "Gamma's tooltip, before the press";
  click(1);
  ASSERT_TRUE(pump_until([&] { return page_says("document.getElementById('delta') !== null"); }, patience));
  EXPECT_FALSE(query_answers_a_tooltip());
  EXPECT_FALSE(tooltip_within(past_hover_delay));

  move_to(451, 30);
  EXPECT_TRUE(tooltip_within(patience)) << "Delta's tooltip once the pointer moved";
  EXPECT_TRUE(query_answers_a_tooltip());
}

}  // namespace
}  // namespace tarnwey::testing
