#pragma once
// One window of the GTK shell: its GtkWindow and WebKitWebView, built from the window's
// attributes, with the page bridge that carries the page's calls.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bridge_message.h"
#include "platform/event_loop.h"
#include "platform/linux/page_bridge_gtk.h"
#include "platform/linux/prewarmed_web_view.h"
#include "platform/reload_budget.h"
#include "platform/window_shell.h"

namespace tarnwey::platform {

struct ShellWindow;

// What a window hands to the shell that owns it; main thread.
class ShellWindowOwner {
 public:
  virtual ~ShellWindowOwner() = default;
  // The user asks to close the window: true lets GTK close it.
  virtual bool close_requested(ShellWindow& window) = 0;
  // An event whose answer does not matter.
  virtual void tell(const WindowEvent& event) = 0;
};

struct ShellWindow {
  ShellWindowOwner* owner = nullptr;
  WindowRef ref;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkCssProvider* background_css = nullptr;
  std::unique_ptr<PageBridge> bridge;
  std::function<bool(const std::string&)> admit_navigation;
  std::optional<WindowTheme> theme;
  ReloadBudget reloads;
  bool gave_up_reloading = false;
};

// Builds the view (the prewarmed one when it was made for the same website data), the bridge that
// hands the page's calls to `deliver`, the initialization script, and the GtkWindow with its
// size, icon and background; the window's policies (policy_gtk.h) are connected. Fails with a
// text, leaving nothing behind.
std::expected<void, std::string> build_shell_window(ShellWindow& window, WindowAttributes& attributes,
                                                    EventLoop& loop, PrewarmedWebView* prewarmed,
                                                    PageBridge::Receiver deliver);

}  // namespace tarnwey::platform
