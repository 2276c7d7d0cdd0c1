#include "platform/linux/window_policy_gtk.h"

#include <utility>

namespace tarnwey::platform {
namespace {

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

GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A crashed page comes back rather than leaving an empty window, but not without end: past the
// budget the program says so once and keeps running, so the tray can still end it.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  if (window->reloads.take()) return webkit_web_view_reload(window->view);
  if (std::exchange(window->gave_up_reloading, true)) return;
  window->owner->tell({WindowEventKind::page_process_failing, window->ref, std::nullopt});
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  return window->owner->close_requested(*window) ? FALSE : TRUE;
}

}  // namespace

void connect_window_policy(ShellWindow& window) {
  g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
  g_signal_connect(window.view, "create", G_CALLBACK(on_create_web_view), &window);
  g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &window);
  g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete_event), &window);
}

}  // namespace tarnwey::platform
