// The window shell on GTK 3 and WebKitGTK: one GtkWindow with one WebKitWebView per window, its
// page bridge, the navigation filter, where downloads land, and a page that comes back when its
// process ends.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "common/try.h"
#include "platform/event_loop.h"
#include "platform/linux/downloads_gtk.h"
#include "platform/linux/page_bridge_gtk.h"
#include "platform/linux/prewarmed_web_view.h"
#include "platform/linux/theme_watcher_gtk.h"
#include "platform/reload_budget.h"
#include "platform/window_shell.h"

namespace tarnwey {
namespace {

class GtkWindowShell;

struct ShellWindow {
  GtkWindowShell* shell = nullptr;
  WindowRef ref;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkCssProvider* background_css = nullptr;
  std::unique_ptr<gtk::PageBridge> bridge;
  std::function<bool(const std::string&)> admit_navigation;
  std::optional<WindowTheme> theme;
  ReloadBudget reloads;
  bool gave_up_reloading = false;
};

class GtkWindowShell final : public WindowShell {
 public:
  GtkWindowShell(platform::EventLoop& loop, StateRegistry& registry)
      : loop_(loop), registry_(registry), themes_([this] { on_system_theme_changed(); }) {}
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

  void prewarm_web_view(const std::string& webview_data_directory) override {
    prewarmed_ = std::make_unique<platform::PrewarmedWebView>(webview_data_directory);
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
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer window);
  static GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer window);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer window);

  template <class Action>
  std::expected<void, std::string> with_window(const WindowRef& ref, Action action) {
    ShellWindow* window = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto found = windows_.find(ref.id);
      if (found != windows_.end()) window = found->second.get();
    }
    if (!window) return std::unexpected("the window " + ref.label + " does not exist");
    action(*window);
    return {};
  }

  std::expected<void, std::string> build(ShellWindow& window, WindowAttributes& attributes);
  void tell(const WindowEvent& event);
  void on_system_theme_changed();
  bool on_close_request(ShellWindow& window);
  void on_page_process_ended(ShellWindow& window);
  void deliver(ShellWindow& window, BridgeMessage message, Reply reply);

  platform::EventLoop& loop_;
  StateRegistry& registry_;
  PageCallHandler page_call_handler_;
  WindowEventHandler event_handler_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::unique_ptr<ShellWindow>> windows_;
  std::uint64_t next_id_ = 1;
  std::unique_ptr<platform::PrewarmedWebView> prewarmed_;
  // Last, so that it stops watching before anything its callback reaches goes away.
  gtk::ThemeWatcher themes_;
};

std::optional<WindowRef> GtkWindowShell::find_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, window] : windows_) {
    if (window->ref.label == label) return window->ref;
  }
  return std::nullopt;
}

std::expected<NativeWindowHandle, std::string> GtkWindowShell::native_handle(const WindowRef& ref) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(ref.id);
  if (found == windows_.end()) return std::unexpected("the window does not exist");
  return NativeWindowHandle{NativeWindowHandle::Kind::gtk_window, reinterpret_cast<std::uintptr_t>(found->second->window)};
}

std::expected<WindowTheme, std::string> GtkWindowShell::effective_theme(const WindowRef& ref) {
  std::optional<WindowTheme> own;
  TRY(with_window(ref, [&own](ShellWindow& w) { own = w.theme; }));
  return own ? *own : themes_.system_theme();
}

std::expected<void, std::string> GtkWindowShell::set_background(const WindowRef& ref, Rgba colour) {
  return with_window(ref, [colour](ShellWindow& w) {
    GdkRGBA rgba{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
    webkit_web_view_set_background_color(w.view, &rgba);
    char css[96];
    std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", colour.red, colour.green,
                  colour.blue, colour.alpha / 255.0);
    gtk_css_provider_load_from_data(w.background_css, css, -1, nullptr);
  });
}

std::expected<std::string, std::string> GtkWindowShell::current_url(const WindowRef& ref) {
  std::optional<std::string> url;
  TRY(with_window(ref, [&url](ShellWindow& w) {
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
    GList* list = g_list_append(nullptr, icon);
    GdkPixbuf* big = gdk_pixbuf_scale_simple(icon, 128, 128, GDK_INTERP_BILINEAR);
    if (big) list = g_list_append(list, big);
    gtk_window_set_icon_list(GTK_WINDOW(w.window), list);
    g_list_free(list);
    if (big) g_object_unref(big);
  }));
  return has_icon;
}

gboolean GtkWindowShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // No page opens windows: the request is refused and leaves no trace.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  bool admitted = false;
  try {
    admitted = window->admit_navigation ? window->admit_navigation(uri ? uri : "") : true;
  } catch (...) {
    admitted = false;
  }
  if (admitted) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkWindowShell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  window->shell->on_page_process_ended(*window);
}

void GtkWindowShell::on_page_process_ended(ShellWindow& window) {
  // A crashed page comes back rather than leaving an empty window, but not without end: past the
  // budget the program says so once and keeps running, so the tray can still end it.
  if (window.reloads.take()) return webkit_web_view_reload(window.view);
  if (std::exchange(window.gave_up_reloading, true)) return;
  tell({WindowEventKind::page_process_failing, window.ref, std::nullopt});
}

gboolean GtkWindowShell::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  return window->shell->on_close_request(*window) ? FALSE : TRUE;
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
    for (const auto& [id, window] : windows_) refs.push_back(window->ref);
  }
  for (const auto& ref : refs) {
    auto theme = effective_theme(ref);
    tell({WindowEventKind::theme_changed, ref, theme ? std::optional(*theme) : std::nullopt});
  }
}

bool GtkWindowShell::on_close_request(ShellWindow& window) {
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
  const char* uri = webkit_web_view_get_uri(window.view);
  PageCall call{std::move(message.command), std::move(message.args), window.ref, window.ref.label,
                uri ? uri : "", std::move(reply)};
  if (page_call_handler_) return page_call_handler_(std::move(call));
  call.reply.reject("no command handler is installed");  // i18n-exempt
}

std::expected<void, std::string> GtkWindowShell::build(ShellWindow& window, WindowAttributes& attributes) {
  // A view made ahead for the same website data has its processes running already.
  WebKitWebView* view = prewarmed_ ? prewarmed_->take(attributes.webview_data_directory) : nullptr;
  if (!view) view = platform::new_web_view(attributes.webview_data_directory);
  if (!view) return std::unexpected("the web view could not be created");
  gtk::route_downloads(webkit_web_view_get_context(view), attributes.downloads_folder);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  window.bridge = std::make_unique<gtk::PageBridge>(
      loop_, [this, &window](BridgeMessage message, Reply reply) { deliver(window, std::move(message), std::move(reply)); });
  if (auto attached = window.bridge->attach(content); !attached) {
    window.bridge.reset();  // before the view, which holds the content manager it is attached to
    g_object_unref(view);
    return attached;
  }
  if (!attributes.initialization_script.empty()) {
    WebKitUserScript* init = webkit_user_script_new(attributes.initialization_script.c_str(),
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, init);
    webkit_user_script_unref(init);
  }
  window.view = view;

  window.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window.window), attributes.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window.window), attributes.inner_width, attributes.inner_height);
  if (attributes.min_inner_width > 0 && attributes.min_inner_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = attributes.min_inner_width;
    geometry.min_height = attributes.min_inner_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (!attributes.icon_rgba.empty() && attributes.icon_width > 0 && attributes.icon_height > 0 &&
      attributes.icon_rgba.size() >= std::size_t{attributes.icon_width} * attributes.icon_height * 4) {
    GBytes* bytes = g_bytes_new(attributes.icon_rgba.data(), attributes.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(attributes.icon_width),
                                                static_cast<int>(attributes.icon_height),
                                                static_cast<int>(attributes.icon_width * 4));
    g_bytes_unref(bytes);
    if (icon) {
      gtk_window_set_icon(GTK_WINDOW(window.window), icon);
      g_object_unref(icon);
    }
  }
  window.background_css = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(window.window),
                                 GTK_STYLE_PROVIDER(window.background_css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
  g_object_unref(window.view);  // the window holds it now, and the bridge lives no longer than the view

  g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view, "create", G_CALLBACK(on_create_web_view), &window);
  g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &window);
  g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete_event), &window);
  return {};
}

std::expected<WindowRef, std::string> GtkWindowShell::create_window(WindowAttributes attributes) {
  auto window = std::make_unique<ShellWindow>();
  window->shell = this;
  window->ref = WindowRef{attributes.label, next_id_++};
  window->admit_navigation = std::move(attributes.admit_navigation);
  window->theme = attributes.theme;
  TRY(build(*window, attributes));

  if (attributes.theme) themes_.apply(attributes.theme);
  webkit_web_view_load_uri(window->view, attributes.url.c_str());
  gtk_widget_show(GTK_WIDGET(window->view));
  if (attributes.visible) gtk_widget_show_all(window->window);
  WindowRef ref = window->ref;
  std::lock_guard lock(mutex_);
  windows_.emplace(ref.id, std::move(window));
  return ref;
}

}  // namespace

std::unique_ptr<WindowShell> make_window_shell(platform::EventLoop& loop, StateRegistry& registry) {
  return std::make_unique<GtkWindowShell>(loop, registry);
}

}  // namespace tarnwey
