// The window shell on GTK 3 and WebKitGTK: the program's windows by label, what it asks of them
// (show, hide, focus, title, theme, background, icon), the page's calls and the windows' events.
// Each window is built by shell_window_gtk.h; what it allows is window_policy_gtk.h.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "common/try.h"
#include "platform/event_loop.h"
#include "platform/linux/prewarmed_web_view.h"
#include "platform/linux/shell_window_gtk.h"
#include "platform/linux/theme_watcher_gtk.h"
#include "platform/linux/work_area_gtk.h"
#include "platform/window_shell.h"

namespace tarnwey::platform {
namespace {

// Keeps the windows in a map by id and carries out each request on the GTK widgets of the window
// it names. What comes back from the windows (events, close requests, page calls) goes to the two
// handlers the program sets; a change of the system's theme arrives through themes_ and leaves as
// one event per window.
class GtkWindowShell final : public WindowShell, ShellWindowOwner {
 public:
  GtkWindowShell(EventLoop& loop, StateRegistry& registry)
      : loop_(loop), registry_(registry), themes_([this] { on_system_theme_changed(); }) {}
  // Runs before the members go, so the ShellWindow objects the signal handlers point to still
  // exist while GTK destroys the widgets.
  ~GtkWindowShell() override {
    for (auto& [id, window] : windows_) {
      if (window->background_css) g_object_unref(window->background_css);
      if (window->window) gtk_widget_destroy(window->window);
    }
  }

  StateRegistry& registry() override { return registry_; }
  bool on_main_thread() const override { return loop_.on_main_thread(); }
  bool post_to_main_thread(std::function<void()> work) override { return loop_.post(std::move(work)); }
  void set_page_call_handler(PageCallHandler handler) override { page_call_handler_ = std::move(handler); }
  void set_window_event_handler(WindowEventHandler handler) override { event_handler_ = std::move(handler); }

  std::optional<WindowRef> find_window(const std::string& label) override;
  std::expected<NativeWindowHandle, std::string> native_handle(const WindowRef& ref) override;
  std::expected<WindowRef, std::string> create_window(WindowAttributes attributes) override;
  std::optional<Size> work_area() override { return screen_work_area(); }

  // Helps only windows created afterwards: create_window passes this view on to the build, or null
  // where none was prewarmed.
  void prewarm_web_view(const std::string& webview_data_directory) override {
    prewarmed_ = std::make_unique<PrewarmedWebView>(webview_data_directory);
  }

  std::expected<void, std::string> show(const WindowRef& ref) override {
    return with_window(ref, [](ShellWindow& w) { gtk_widget_show_all(w.window); });
  }
  std::expected<void, std::string> hide(const WindowRef& ref) override {
    return with_window(ref, [](ShellWindow& w) { gtk_widget_hide(w.window); });
  }
  std::expected<void, std::string> unminimise(const WindowRef& ref) override {
    return with_window(ref, [](ShellWindow& w) { gtk_window_deiconify(GTK_WINDOW(w.window)); });
  }
  std::expected<void, std::string> focus(const WindowRef& ref) override {
    return with_window(ref, [](ShellWindow& w) { gtk_window_present(GTK_WINDOW(w.window)); });
  }
  std::expected<void, std::string> use_activation_token(const WindowRef& ref, const std::string& token) override {
    return with_window(ref, [&token](ShellWindow& w) { gtk_window_set_startup_id(GTK_WINDOW(w.window), token.c_str()); });
  }
  std::expected<void, std::string> set_title(const WindowRef& ref, const std::string& title) override {
    return with_window(ref, [&title](ShellWindow& w) { gtk_window_set_title(GTK_WINDOW(w.window), title.c_str()); });
  }
  // GTK 3 has one theme per process, not per window; with one window that is the same thing.
  std::expected<void, std::string> set_theme(const WindowRef& ref, std::optional<WindowTheme> theme) override {
    // The choice is also kept in the window, where effective_theme looks first; none hands the
    // decision back to the system's theme.
    return with_window(ref, [this, theme](ShellWindow& w) {
      w.theme = theme;
      themes_.apply(theme);
    });
  }
  std::expected<WindowTheme, std::string> effective_theme(const WindowRef& ref) override;
  std::expected<void, std::string> set_background(const WindowRef& ref, Rgba colour) override;
  std::expected<std::string, std::string> current_url(const WindowRef& ref) override;
  std::expected<bool, std::string> promote_small_icon(const WindowRef& ref) override;

 private:
  // Finds the window by id, not by label, and runs `action` on it; an unknown id is an error and
  // `action` does not run.
  template <class Action>
  std::expected<void, std::string> with_window(const WindowRef& ref, Action action) {
    ShellWindow* window = nullptr;
    {
      // Held for the lookup alone. The action calls into GTK, which can emit signals that lead
      // back into this class, and the mutex cannot be locked twice by one thread.
      std::lock_guard lock(mutex_);
      auto found = windows_.find(ref.id);
      if (found != windows_.end()) window = found->second.get();
    }
    if (!window) return std::unexpected("the window " + ref.label + " does not exist");
    action(*window);
    return {};
  }

  void tell(const WindowEvent& event) override;
  bool close_requested(ShellWindow& window) override;
  void on_system_theme_changed();
  void deliver(ShellWindow& window, BridgeMessage message, Reply reply);

  EventLoop& loop_;
  StateRegistry& registry_;
  PageCallHandler page_call_handler_;
  WindowEventHandler event_handler_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::unique_ptr<ShellWindow>> windows_;
  // Counts up and never goes back, so a reference to a closed window fails its lookup instead of
  // reaching a later window with the same label.
  std::uint64_t next_id_ = 1;
  std::unique_ptr<PrewarmedWebView> prewarmed_;
  // Last, so that it stops watching before anything its callback reaches goes away.
  ThemeWatcher themes_;
};

std::optional<WindowRef> GtkWindowShell::find_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Labels are not checked for duplicates on creation; the map runs in order of id, so the oldest
  // window with the label is found.
  for (const auto& [id, window] : windows_) {
    if (window->ref.label == label) return window->ref;
  }
  return std::nullopt;
}

std::expected<NativeWindowHandle, std::string> GtkWindowShell::native_handle(const WindowRef& ref) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(ref.id);
  if (found == windows_.end()) return std::unexpected("the window does not exist");
  // The handle is the bare widget pointer with no reference taken: it is good only as long as the
  // window is.
  return NativeWindowHandle{NativeWindowHandle::Kind::gtk_window, reinterpret_cast<std::uintptr_t>(found->second->window)};
}

std::expected<WindowTheme, std::string> GtkWindowShell::effective_theme(const WindowRef& ref) {
  std::optional<WindowTheme> own;
  TRY(with_window(ref, [&own](ShellWindow& w) { own = w.theme; }));
  return own ? *own : themes_.system_theme();
}

std::expected<void, std::string> GtkWindowShell::set_background(const WindowRef& ref, Rgba colour) {
  return with_window(ref, [colour](ShellWindow& w) {
    // GDK takes channels from 0 to 1, so 128 becomes about 0.502. The style sheet below takes red,
    // green and blue from 0 to 255 and only alpha as a fraction.
    GdkRGBA rgba{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
    webkit_web_view_set_background_color(w.view, &rgba);
    // With channels up to 255 the rule is at most 53 characters long, so it is not cut off.
    char css[96];
    std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", colour.red, colour.green,
                  colour.blue, colour.alpha / 255.0);
    gtk_css_provider_load_from_data(w.background_css, css, -1, nullptr);
  });
}

std::expected<std::string, std::string> GtkWindowShell::current_url(const WindowRef& ref) {
  std::optional<std::string> url;
  TRY(with_window(ref, [&url](ShellWindow& w) {
    // WebKit owns the string, so it is copied; it is null before anything has been loaded, which
    // leaves `url` unset.
    if (const char* uri = webkit_web_view_get_uri(w.view)) url = uri;
  }));
  if (!url) return std::unexpected("the web view shows no address");
  return *url;
}

std::expected<bool, std::string> GtkWindowShell::promote_small_icon(const WindowRef& ref) {
  bool has_icon = false;
  TRY(with_window(ref, [&has_icon](ShellWindow& w) {
    GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(w.window));
    if (!icon) return;
    has_icon = true;
    // The original stays first, and gtk_window_get_icon returns the first, so a repeated call
    // scales from it again. If scaling fails, the list holds the original alone.
    GList* list = g_list_append(nullptr, icon);
    GdkPixbuf* big = gdk_pixbuf_scale_simple(icon, 128, 128, GDK_INTERP_BILINEAR);
    if (big) list = g_list_append(list, big);
    gtk_window_set_icon_list(GTK_WINDOW(w.window), list);
    g_list_free(list);
    // The window holds its own references to the icons. Only the scaled copy is ours to drop;
    // `icon` was borrowed from the window.
    if (big) g_object_unref(big);
  }));
  return has_icon;
}

// Hands an event whose answer does not matter to the program's handler.
void GtkWindowShell::tell(const WindowEvent& event) {
  if (!event_handler_) return;
  try {
    (void)event_handler_(event);
  } catch (...) {
    // Nothing escapes into GTK's signal emission.
  }
}

void GtkWindowShell::on_system_theme_changed() {
  std::vector<WindowRef> refs;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the lock is free below: effective_theme takes it again, and the handler may
    // call the shell.
    for (const auto& [id, window] : windows_) refs.push_back(window->ref);
  }
  for (const auto& ref : refs) {
    auto theme = effective_theme(ref);
    // A window with a theme of its own is told too, and hears that theme. One that has gone since
    // the copy is reported without a theme.
    tell({WindowEventKind::theme_changed, ref, theme ? std::optional(*theme) : std::nullopt});
  }
}

// True lets GTK destroy the window. A handler that throws counts as a refusal; with no handler the
// window is hidden and kept.
bool GtkWindowShell::close_requested(ShellWindow& window) {
  bool close = false;
  if (event_handler_) {
    try {
      close = event_handler_({WindowEventKind::close_requested, window.ref, std::nullopt});
    } catch (...) {
      close = false;
    }
  } else {
    gtk_widget_hide(window.window);
  }
  if (close) {
    // The GtkWindow is destroyed by GTK after this handler; forget it first.
    loop_.post([this, id = window.ref.id] {
      std::lock_guard lock(mutex_);
      windows_.erase(id);
    });
  }
  return close;
}

void GtkWindowShell::deliver(ShellWindow& window, BridgeMessage message, Reply reply) {
  // The address is the one the view shows when the call is handled, or empty if it has none.
  const char* uri = webkit_web_view_get_uri(window.view);
  PageCall call{std::move(message.command), std::move(message.args), window.ref, window.ref.label,
                uri ? uri : "", std::move(reply)};
  if (page_call_handler_) return page_call_handler_(std::move(call));
  call.reply.reject("no command handler is installed");  // i18n-exempt
}

std::expected<WindowRef, std::string> GtkWindowShell::create_window(WindowAttributes attributes) {
  auto window = std::make_unique<ShellWindow>();
  window->owner = this;
  // The id is used up even if the build fails, which leaves a gap in the numbers but no entry in
  // the map.
  window->ref = WindowRef{attributes.label, next_id_++};
  // Set before the address is loaded below, since that first navigation passes the filter as well.
  window->admit_navigation = std::move(attributes.admit_navigation);
  window->theme = attributes.theme;
  TRY(build_shell_window(*window, attributes, loop_, prewarmed_.get(),
                         [this, shown = window.get()](BridgeMessage message, Reply reply) {
                           deliver(*shown, std::move(message), std::move(reply));
                         }));

  // A window that asks for no theme leaves the process's present one alone.
  if (attributes.theme) themes_.apply(attributes.theme);
  webkit_web_view_load_uri(window->view, attributes.url.c_str());
  // In a window created hidden, the view is marked visible already while the GtkWindow waits for
  // show().
  gtk_widget_show(GTK_WIDGET(window->view));
  if (attributes.visible) gtk_widget_show_all(window->window);
  WindowRef ref = window->ref;
  // Locked only now, as the GTK calls above may come back into the shell. Until the entry is in,
  // find_window does not know the window.
  std::lock_guard lock(mutex_);
  windows_.emplace(ref.id, std::move(window));
  return ref;
}

}  // namespace

std::unique_ptr<WindowShell> make_window_shell(EventLoop& loop, StateRegistry& registry) {
  return std::make_unique<GtkWindowShell>(loop, registry);
}

}  // namespace tarnwey::platform
