#include "platform/linux/prewarmed_web_view.h"

#include <utility>

#include "platform/linux/gpu_rendering.h"
#include "platform/linux/web_view_tooltips.h"

namespace tarnwey::platform {

WebKitWebView* new_web_view(const std::string& data_directory) {
  WebKitWebsiteDataManager* data = nullptr;
  if (!data_directory.empty()) {
    const std::string cache = data_directory + "/cache";
    data = webkit_website_data_manager_new("base-data-directory", data_directory.c_str(), "base-cache-directory",
                                           cache.c_str(), nullptr);
  }
  WebKitWebContext* context = data ? webkit_web_context_new_with_website_data_manager(data) : webkit_web_context_new();
  if (data) g_object_unref(data);
  if (!context) return nullptr;
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(context);
  g_object_unref(content);  // the view holds both now
  if (!view) return nullptr;
  g_object_ref_sink(view);
  apply_drawing_policy(webkit_web_view_get_settings(view), this_machines_acceleration_policy());
  hold_tooltips_from_press(view);
  return view;
}

PrewarmedWebView::PrewarmedWebView(const std::string& data_directory)
    : data_directory_(data_directory), view_(new_web_view(data_directory)) {
  if (!view_) return;
  // An empty document starts the web process; a name look-up through the context starts the
  // network process. The service's address is not known yet, and nothing here depends on it.
  webkit_web_view_load_uri(view_, "about:blank");
  webkit_web_context_prefetch_dns(webkit_web_view_get_context(view_), "127.0.0.1");
}

PrewarmedWebView::~PrewarmedWebView() {
  if (view_) g_object_unref(view_);
}

WebKitWebView* PrewarmedWebView::take(const std::string& data_directory) {
  if (data_directory != data_directory_) return nullptr;
  return std::exchange(view_, nullptr);
}

}  // namespace tarnwey::platform
