#pragma once
// The system's light or dark preference and the process's own theme. The desktop portal's
// "color-scheme" (GNOME 42 and later, KDE) is asked first and followed as it changes; GTK's own
// setting stands in where no portal answers or it states no preference.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/window_shell.h"

namespace tarnwey::platform {

class ThemeWatcher {
 public:
  // `on_change` runs on the main thread after the system's preference may have changed.
  // `bus_address`: the bus that carries the portal; empty: the session bus. Nothing waits on the
  // portal: until it answers, GTK's setting decides.
  explicit ThemeWatcher(std::function<void()> on_change, const std::string& bus_address = {});
  ~ThemeWatcher();
  ThemeWatcher(const ThemeWatcher&) = delete;
  ThemeWatcher& operator=(const ThemeWatcher&) = delete;

  WindowTheme system_theme() const;
  // Fixes the process's theme (GTK 3 has one per process), or (none) follows the system's.
  void apply(std::optional<WindowTheme> theme);

 private:
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_connection(GObject*, GAsyncResult* result, gpointer self);
  static void on_read(GObject*, GAsyncResult* result, gpointer self);
  static void on_portal_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  void read_color_scheme();
  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self);
  static void on_prefer_dark_changed(GtkSettings*, GParamSpec*, gpointer self);
  static void on_theme_name_changed(GtkSettings*, GParamSpec*, gpointer self);
  void watch_portal(GDBusConnection* bus);
  void take_color_scheme(GVariant* value);
  void system_changed();
  WindowTheme gtk_theme() const;

  std::function<void()> on_change_;
  GCancellable* cancellable_ = g_cancellable_new();
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  guint name_watch_ = 0;
  std::optional<WindowTheme> portal_theme_;  // none: no portal, or no preference stated
  std::optional<WindowTheme> fixed_;
  bool gtk_prefers_dark_ = false;
  bool applying_ = false;
};

}  // namespace tarnwey::platform
