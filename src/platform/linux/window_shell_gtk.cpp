// The window shell on GTK 3 and WebKitGTK: one GtkWindow with one WebKitWebView per window, the
// page bridge over a script message handler with reply, and the navigation filter.
#include <gtk/gtk.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "app/page_call.h"
#include "localisation/localise.h"
#include "platform/event_loop.h"
#include "platform/linux/prewarmed_web_view.h"
#include "platform/window_shell.h"

namespace tarnwey {
namespace {

constexpr const char* bridge_handler_name = "tarnweyBridge";
constexpr std::string_view refused_bridge_call = "bridge call refused";  // i18n-exempt

// Installed in the top frame before the page's scripts. It alone knows the window's token, so a
// frame inside the page that reaches the message handler directly cannot make a call.
constexpr std::string_view bridge_script_template = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tarnweyBridge;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const token = '{{token}}';
  const text = (error) => String(error && error.message !== undefined ? error.message : error);
  const invoke = (command, args = {}) => new Promise((resolve, reject) => {
    let message;
    try {
      message = JSON.stringify({ token, command: String(command), args: args === undefined || args === null ? {} : args });
    } catch (error) {
      reject(text(error));
      return;
    }
    post(message).then((answer) => {
      let parsed;
      try { parsed = JSON.parse(answer); } catch (error) { reject(text(error)); return; }
      if (parsed && parsed.ok === true) resolve(parsed.value); else reject(String(parsed && parsed.error));
    }, (error) => reject(text(error)));
  });
  Object.defineProperty(window, '__TARNWEY_BRIDGE__', {
    value: Object.freeze({ desktop: true, invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

std::string random_token() {
  unsigned char bytes[32];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string token;
  char hex[3];
  for (unsigned char byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    token += hex;
  }
  return token;
}

std::string envelope_value(const std::string& json_text) { return "{\"ok\":true,\"value\":" + json_text + "}"; }

std::string envelope_error(const std::string& text) {
  nlohmann::json error = {{"ok", false}, {"error", text}};
  return error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Carries an answer back to WebKit, which must only be touched on the main thread.
class ScriptReplySink final : public ReplySink {
 public:
  ScriptReplySink(platform::EventLoop& loop, WebKitScriptMessageReply* reply, JSCContext* context)
      : loop_(loop), reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptReplySink() override {
    // Unanswered replies are released where they were made; off the main thread they are left
    // to the process's end, as the loop is gone by then.
    if (reply_ && loop_.on_main_thread()) release();
  }

  void resolve(std::string json_text) override { answer(envelope_value(json_text)); }
  void reject(std::string text) override { answer(envelope_error(text)); }

 private:
  void answer(std::string envelope) {
    if (loop_.on_main_thread()) return deliver(envelope);
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    JSCContext* context = std::exchange(context_, nullptr);
    if (!loop_.post([reply, context, envelope = std::move(envelope)] {
          JSCValue* value = jsc_value_new_string(context, envelope.c_str());
          webkit_script_message_reply_return_value(reply, value);
          g_object_unref(value);
          webkit_script_message_reply_unref(reply);
          g_object_unref(context);
        })) {
      // The loop has ended; the page is going away with it.
    }
  }
  void deliver(const std::string& envelope) {
    if (!reply_) return;
    JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    release();
  }
  void release() {
    if (reply_) webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
    if (context_) g_object_unref(std::exchange(context_, nullptr));
  }

  platform::EventLoop& loop_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

class GtkWindowShell;

struct ShellWindow {
  GtkWindowShell* shell = nullptr;
  WindowRef ref;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkCssProvider* background_css = nullptr;
  std::string token;
  std::function<bool(const std::string&)> admit_navigation;
  std::optional<WindowTheme> theme;
};

class GtkWindowShell final : public WindowShell {
 public:
  GtkWindowShell(platform::EventLoop& loop, StateRegistry& registry, const PermissionTables& tables)
      : loop_(loop), registry_(registry), tables_(tables) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) {
      gboolean prefer_dark = FALSE;
      g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
      system_prefers_dark_ = prefer_dark;
    }
  }
  ~GtkWindowShell() override {
    if (GtkSettings* settings = gtk_settings_get_default()) g_signal_handlers_disconnect_by_data(settings, this);
    for (auto& [id, window] : windows_) {
      if (window->background_css) g_object_unref(window->background_css);
      if (window->window) gtk_widget_destroy(window->window);
    }
  }

  StateRegistry& registry() override { return registry_; }
  bool on_main_thread() const override { return loop_.on_main_thread(); }
  bool post_to_main_thread(std::function<void()> work) override { return loop_.post(std::move(work)); }
  void set_command_dispatcher(CommandDispatcher dispatcher) override { dispatcher_ = std::move(dispatcher); }
  void set_window_event_handler(WindowEventHandler handler) override { event_handler_ = std::move(handler); }

  std::optional<WindowRef> find_window(const std::string& label) override {
    std::lock_guard lock(mutex_);
    for (const auto& [id, window] : windows_) {
      if (window->ref.label == label) return window->ref;
    }
    return std::nullopt;
  }

  std::expected<NativeWindowHandle, std::string> native_handle(const WindowRef& ref) override {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(ref.id);
    if (found == windows_.end()) return std::unexpected("the window does not exist");
    return NativeWindowHandle{NativeWindowHandle::Kind::gtk_window, reinterpret_cast<std::uintptr_t>(found->second->window)};
  }

  std::expected<WindowRef, std::string> create_window(WindowAttributes attributes) override;

  void prewarm_web_view(const std::string& webview_data_directory) override {
    prewarmed_ = std::make_unique<platform::PrewarmedWebView>(webview_data_directory);
  }
  WebKitWebView* take_prewarmed_view(const std::string& webview_data_directory) {
    return prewarmed_ ? prewarmed_->take(webview_data_directory) : nullptr;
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
      apply_theme(theme);
    });
  }
  std::expected<WindowTheme, std::string> effective_theme(const WindowRef& ref) override {
    std::optional<WindowTheme> own;
    auto found = with_window(ref, [&own](ShellWindow& w) { own = w.theme; });
    if (!found) return std::unexpected(found.error());
    if (own) return *own;
    return system_theme();
  }
  std::expected<void, std::string> set_background(const WindowRef& ref, Rgba colour) override {
    return with_window(ref, [colour](ShellWindow& w) {
      GdkRGBA rgba{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
      webkit_web_view_set_background_color(w.view, &rgba);
      char css[96];
      std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", colour.red, colour.green,
                    colour.blue, colour.alpha / 255.0);
      gtk_css_provider_load_from_data(w.background_css, css, -1, nullptr);
    });
  }
  std::expected<std::string, std::string> current_url(const WindowRef& ref) override {
    std::string url;
    bool known = false;
    auto found = with_window(ref, [&](ShellWindow& w) {
      if (const char* uri = webkit_web_view_get_uri(w.view)) {
        url = uri;
        known = true;
      }
    });
    if (!found) return std::unexpected(found.error());
    if (!known) return std::unexpected("the web view shows no address");
    return url;
  }
  std::expected<bool, std::string> promote_small_icon(const WindowRef& ref) override {
    bool has_icon = false;
    auto found = with_window(ref, [&has_icon](ShellWindow& w) {
      GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(w.window));
      if (!icon) return;
      has_icon = true;
      GList* list = g_list_append(nullptr, icon);
      GdkPixbuf* big = gdk_pixbuf_scale_simple(icon, 128, 128, GDK_INTERP_BILINEAR);
      if (big) list = g_list_append(list, big);
      gtk_window_set_icon_list(GTK_WINDOW(w.window), list);
      g_list_free(list);
      if (big) g_object_unref(big);
    });
    if (!found) return std::unexpected(found.error());
    return has_icon;
  }

  // --- WebKit and GTK signals -----------------------------------------------------------------
  void on_script_message(ShellWindow& window, JSCValue* value, WebKitScriptMessageReply* reply);
  bool on_close_request(ShellWindow& window);
  void on_system_theme_changed();

 private:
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

  WindowTheme system_theme() const {
    if (system_prefers_dark_) return WindowTheme::dark;
    GtkSettings* settings = gtk_settings_get_default();
    gchar* name = nullptr;
    if (settings) g_object_get(settings, "gtk-theme-name", &name, nullptr);
    bool dark = name && std::string_view(name).find("dark") != std::string_view::npos;
    g_free(name);
    return dark ? WindowTheme::dark : WindowTheme::light;
  }


 public:
  void apply_theme(std::optional<WindowTheme> theme) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    bool dark = theme ? *theme == WindowTheme::dark : system_prefers_dark_;
    applying_theme_ = true;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    applying_theme_ = false;
  }


 private:
  platform::EventLoop& loop_;
  StateRegistry& registry_;
  const PermissionTables& tables_;
  CommandDispatcher dispatcher_;
  WindowEventHandler event_handler_;
  bool system_prefers_dark_ = false;
  bool applying_theme_ = false;
  bool watching_theme_ = false;
  std::mutex mutex_;
  std::map<std::uint64_t, std::unique_ptr<ShellWindow>> windows_;
  std::uint64_t next_id_ = 1;
  std::unique_ptr<platform::PrewarmedWebView> prewarmed_;

 public:
  bool applying_theme() const { return applying_theme_; }
  void remember_system_preference(bool prefer_dark) { system_prefers_dark_ = prefer_dark; }
  std::uint64_t take_id() { return next_id_++; }
  void add(std::unique_ptr<ShellWindow> window) {
    std::lock_guard lock(mutex_);
    windows_.emplace(window->ref.id, std::move(window));
  }
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    windows_.erase(id);
  }
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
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
  const std::string url = uri ? uri : "";
  bool admitted = false;
  try {
    admitted = window->admit_navigation ? window->admit_navigation(url) : true;
  } catch (...) {
    admitted = false;
  }
  if (!admitted) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  // A crashed page comes back rather than leaving an empty window.
  webkit_web_view_reload(view);
}

gboolean on_script_message_with_reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  window->shell->on_script_message(*window, value, reply);
  return TRUE;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  return window->shell->on_close_request(*window) ? FALSE : TRUE;
}

void on_prefer_dark_changed(GtkSettings* settings, GParamSpec*, gpointer data) {
  auto* shell = static_cast<GtkWindowShell*>(data);
  // A change we did not make ourselves is the system's new preference.
  if (!shell->applying_theme()) {
    gboolean prefer_dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    shell->remember_system_preference(prefer_dark);
  }
  shell->on_system_theme_changed();
}

void on_theme_name_changed(GtkSettings*, GParamSpec*, gpointer data) {
  static_cast<GtkWindowShell*>(data)->on_system_theme_changed();
}

void GtkWindowShell::on_system_theme_changed() {
  if (applying_theme_ || !event_handler_) return;
  std::vector<WindowRef> refs;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, window] : windows_) refs.push_back(window->ref);
  }
  for (const auto& ref : refs) {
    auto theme = effective_theme(ref);
    try {
      event_handler_({WindowEventKind::theme_changed, ref, theme ? std::optional(*theme) : std::nullopt});
    } catch (...) {
    }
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
    auto id = window.ref.id;
    loop_.post([this, id] { remove(id); });
  }
  return close;
}

void GtkWindowShell::on_script_message(ShellWindow& window, JSCValue* value, WebKitScriptMessageReply* reply) {
  auto sink = std::make_shared<ScriptReplySink>(loop_, reply, jsc_value_get_context(value));
  Reply answer(sink);
  // The token comes first: a call without it is refused before anything else looks at it.
  nlohmann::json message;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = nlohmann::json::parse(text ? text : "", nullptr, false);
    g_free(text);
  }
  if (!message.is_object() || !message.contains("token") || !message["token"].is_string() ||
      message["token"].get<std::string>() != window.token || !message.contains("command") ||
      !message["command"].is_string()) {
    return answer.reject(std::string(refused_bridge_call));
  }
  const char* uri = webkit_web_view_get_uri(window.view);
  PageCall call{message["command"].get<std::string>(),
                message.contains("args") ? message["args"] : nlohmann::json::object(),
                window.ref,
                window.ref.label,
                uri ? uri : "",
                std::move(answer)};
  deliver_page_call(tables_, dispatcher_, std::move(call));
}

std::expected<WindowRef, std::string> create(GtkWindowShell& shell, WindowAttributes attributes) {
  auto window = std::make_unique<ShellWindow>();
  window->shell = &shell;
  window->ref = WindowRef{attributes.label, shell.take_id()};
  window->token = random_token();
  window->admit_navigation = std::move(attributes.admit_navigation);
  window->theme = attributes.theme;

  window->view = shell.take_prewarmed_view(attributes.webview_data_directory);
  if (!window->view) window->view = platform::new_web_view(attributes.webview_data_directory);
  if (!window->view) return std::unexpected("the web view could not be created");
  window->content = webkit_web_view_get_user_content_manager(window->view);
  std::string bridge = fill_slot(std::string(bridge_script_template), "token", window->token);
  WebKitUserScript* bridge_script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(window->content, bridge_script);
  webkit_user_script_unref(bridge_script);
  if (!attributes.initialization_script.empty()) {
    WebKitUserScript* init = webkit_user_script_new(attributes.initialization_script.c_str(),
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(window->content, init);
    webkit_user_script_unref(init);
  }
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(window->content, bridge_handler_name,
                                                                               nullptr)) {
    g_object_unref(window->view);
    return std::unexpected("the page bridge could not be registered");
  }

  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window->window), attributes.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window->window), attributes.inner_width, attributes.inner_height);
  if (attributes.min_inner_width > 0 && attributes.min_inner_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = attributes.min_inner_width;
    geometry.min_height = attributes.min_inner_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window->window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (!attributes.icon_rgba.empty() && attributes.icon_width > 0 && attributes.icon_height > 0 &&
      attributes.icon_rgba.size() >= std::size_t{attributes.icon_width} * attributes.icon_height * 4) {
    GBytes* bytes = g_bytes_new(attributes.icon_rgba.data(), attributes.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(attributes.icon_width),
                                                static_cast<int>(attributes.icon_height),
                                                static_cast<int>(attributes.icon_width * 4));
    g_bytes_unref(bytes);
    if (icon) {
      gtk_window_set_icon(GTK_WINDOW(window->window), icon);
      g_object_unref(icon);
    }
  }
  window->background_css = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(window->window),
                                 GTK_STYLE_PROVIDER(window->background_css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->view));
  g_object_unref(window->view);  // the window holds it now

  ShellWindow* raw = window.get();
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
  g_signal_connect(window->view, "create", G_CALLBACK(on_create_web_view), raw);
  g_signal_connect(window->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), raw);
  g_signal_connect(window->content, (std::string("script-message-with-reply-received::") + bridge_handler_name).c_str(),
                   G_CALLBACK(on_script_message_with_reply), raw);
  g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete_event), raw);

  if (attributes.theme) shell.apply_theme(attributes.theme);
  webkit_web_view_load_uri(window->view, attributes.url.c_str());
  gtk_widget_show(GTK_WIDGET(window->view));
  if (attributes.visible) gtk_widget_show_all(window->window);
  WindowRef ref = window->ref;
  shell.add(std::move(window));
  return ref;
}

std::expected<WindowRef, std::string> GtkWindowShell::create_window(WindowAttributes attributes) {
  if (!watching_theme_) {
    if (GtkSettings* settings = gtk_settings_get_default()) {
      g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_prefer_dark_changed), this);
      g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_name_changed), this);
      watching_theme_ = true;
    }
  }
  return create(*this, std::move(attributes));
}

}  // namespace

std::unique_ptr<WindowShell> make_window_shell(platform::EventLoop& loop, StateRegistry& registry,
                                               const PermissionTables& tables) {
  return std::make_unique<GtkWindowShell>(loop, registry, tables);
}

}  // namespace tarnwey
