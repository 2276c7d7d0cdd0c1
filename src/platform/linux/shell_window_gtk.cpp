/*
 * Assembles one GTK window around a WebKit view, in an order where the steps that can fail come
 * first. The view is obtained and the page bridge attached to its content manager before any
 * GtkWindow exists, so a failure has only those two to undo. After that the script, size, icon and
 * style provider are set, the view goes into the window, and the policies are connected to the
 * filled-in ShellWindow.
 */
#include "platform/linux/shell_window_gtk.h"

#include "platform/linux/downloads_gtk.h"
#include "platform/linux/window_policy_gtk.h"

namespace tarnwey::platform {
namespace {

void set_icon(GtkWindow* window, const WindowAttributes& attributes) {
  // Four bytes per pixel: a 32 by 32 icon needs 4096. A shorter buffer would be read past its end,
  // so the window goes without an icon.
  if (attributes.icon_rgba.empty() || attributes.icon_width == 0 || attributes.icon_height == 0 ||
      attributes.icon_rgba.size() < std::size_t{attributes.icon_width} * attributes.icon_height * 4)
    return;
  // Copies the pixels, so the icon doesn't depend on `attributes` staying alive.
  GBytes* bytes = g_bytes_new(attributes.icon_rgba.data(), attributes.icon_rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(attributes.icon_width),
                                              static_cast<int>(attributes.icon_height),
                                              static_cast<int>(attributes.icon_width * 4));
  g_bytes_unref(bytes);
  if (!icon) return;
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

}  // namespace

std::expected<void, std::string> build_shell_window(ShellWindow& window, WindowAttributes& attributes,
                                                    EventLoop& loop, PrewarmedWebView* prewarmed,
                                                    PageBridge::Receiver deliver) {
  // A view made ahead for the same website data has its processes running already.
  WebKitWebView* view = prewarmed ? prewarmed->take(attributes.webview_data_directory) : nullptr;
  if (!view) view = new_web_view(attributes.webview_data_directory);
  if (!view) return std::unexpected("the web view could not be created");
  route_downloads(webkit_web_view_get_context(view), attributes.downloads_folder);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  window.bridge = std::make_unique<PageBridge>(loop, std::move(deliver));
  if (auto attached = window.bridge->attach(content); !attached) {
    window.bridge.reset();  // before the view, which holds the content manager it is attached to
    g_object_unref(view);
    return attached;
  }
  // Runs in the top frame only, before the page's own scripts; the two null lists leave it
  // unrestricted by address.
  if (!attributes.initialization_script.empty()) {
    WebKitUserScript* init = webkit_user_script_new(attributes.initialization_script.c_str(),
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, init);
    webkit_user_script_unref(init);
  }
  // Stored only after the last failing step, so a failed build leaves no dangling pointer here.
  window.view = view;

  window.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window.window), attributes.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window.window), attributes.inner_width, attributes.inner_height);
  // Both minimums must be positive: 400 by 0 sets no limit at all.
  if (attributes.min_inner_width > 0 && attributes.min_inner_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = attributes.min_inner_width;
    geometry.min_height = attributes.min_inner_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  set_icon(GTK_WINDOW(window.window), attributes);
  // Holds no rules yet. The window's struct keeps this reference, so rules loaded later restyle
  // this window alone.
  window.background_css = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(window.window),
                                 GTK_STYLE_PROVIDER(window.background_css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
  g_object_unref(window.view);  // the window holds it now, and the bridge lives no longer than the view

  connect_window_policy(window);
  return {};
}

}  // namespace tarnwey::platform
