/*
 * Works out whether the system prefers dark or light windows and writes that choice, or a theme
 * fixed by the caller, into GTK's prefer-dark setting. The desktop portal's color scheme, read and
 * followed over D-Bus, wins while it states a preference; otherwise GTK's own settings decide.
 * News from either source leads to system_changed, which reapplies the theme unless one is fixed
 * and then calls the callback. The watcher listens to the same GTK property it writes, so
 * applying_ marks its own writes. The D-Bus calls are asynchronous: until the first reply arrives,
 * GTK's settings answer.
 */
#include "platform/linux/theme_watcher_gtk.h"

#include <string_view>

namespace tarnwey::platform {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
constexpr int portal_timeout_ms = 2000;

// The portal wraps the value in one or two variants, depending on its version.
GVariant* unwrap(GVariant* value) {
  // Takes its own reference, so the caller keeps `value` and must unref the result. In a reply
  // holding <<uint32 1>>, child 0 is still a variant and the loop runs twice to reach uint32 1; a
  // value that is no variant comes back as it is.
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  return inner;
}

}  // namespace

ThemeWatcher::ThemeWatcher(std::function<void()> on_change, const std::string& bus_address)
    : on_change_(std::move(on_change)) {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gboolean prefer_dark = FALSE;
    // Remembered before apply() can overwrite the property; after that, the live value may be our
    // own choice rather than the system's.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    gtk_prefers_dark_ = prefer_dark;
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_prefer_dark_changed), this);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_name_changed), this);
  }
  if (bus_address.empty()) {
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, this);
  } else {
    g_dbus_connection_new_for_address(
        bus_address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_, on_connection, this);
  }
}

ThemeWatcher::~ThemeWatcher() {
  // Pending calls end with "cancelled" and then leave this object alone.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (bus_) {
    // Both ids are 0 unless watch_portal set them. The connection may be shared and outlive this
    // object, so its callbacks must be taken off before our reference goes.
    if (name_watch_) g_bus_unwatch_name(name_watch_);
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
  // The settings object belongs to GTK and outlives the watcher; this removes both notify
  // handlers, which hold a bare `this`.
  if (GtkSettings* settings = gtk_settings_get_default()) g_signal_handlers_disconnect_by_data(settings, this);
}

WindowTheme ThemeWatcher::system_theme() const { return portal_theme_ ? *portal_theme_ : gtk_theme(); }

WindowTheme ThemeWatcher::gtk_theme() const {
  if (gtk_prefers_dark_) return WindowTheme::dark;
  GtkSettings* settings = gtk_settings_get_default();
  gchar* name = nullptr;
  if (settings) g_object_get(settings, "gtk-theme-name", &name, nullptr);
  // A theme named "Adwaita-dark" counts as dark even when the prefer-dark setting is off.
  const bool dark = name && std::string_view(name).find("dark") != std::string_view::npos;
  g_free(name);
  return dark ? WindowTheme::dark : WindowTheme::light;
}

// An empty `theme` means following the system again. The choice is stored even when there are no
// GTK settings to write to.
void ThemeWatcher::apply(std::optional<WindowTheme> theme) {
  fixed_ = theme;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  const bool dark = (theme ? *theme : system_theme()) == WindowTheme::dark;
  gboolean shown_dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &shown_dark, nullptr);
  // Setting it reloads GTK's theme, which announces itself again: only a change is made.
  if (bool(shown_dark) == dark) return;
  // GObject runs the notify handlers inside g_object_set, so the flag covers exactly the
  // notifications that this write causes.
  applying_ = true;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  applying_ = false;
}

void ThemeWatcher::system_changed() {
  // A fixed theme stays in place, yet the callback still runs. Applying comes first, so the
  // callback finds GTK already switched.
  if (!fixed_) apply(std::nullopt);
  if (on_change_) on_change_();
}

void ThemeWatcher::on_bus(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  // Cancelled: this object is gone. No bus: GTK's setting decides.
  if (!bus) return g_clear_error(&error);
  static_cast<ThemeWatcher*>(self)->watch_portal(bus);
}

void ThemeWatcher::on_connection(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
  if (!bus) return g_clear_error(&error);
  static_cast<ThemeWatcher*>(self)->watch_portal(bus);
}

// Takes over the caller's reference to `bus`; the destructor releases it.
void ThemeWatcher::watch_portal(GDBusConnection* bus) {
  bus_ = bus;
  // Subscribed before the first read, so a change made between the two is not missed. The
  // namespace is matched against the signal's first argument.
  subscription_ = g_dbus_connection_signal_subscribe(bus_, portal_name, settings_interface, "SettingChanged",
                                                     portal_path, appearance_namespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     on_setting_changed, this, nullptr);
  // The read starts a portal that is not running yet. One that takes longer than the read's limit
  // to come (or that comes back after a restart) is read again once it owns its name.
  read_color_scheme();
  name_watch_ = g_bus_watch_name_on_connection(bus_, portal_name, G_BUS_NAME_WATCHER_FLAGS_NONE, on_portal_appeared,
                                               nullptr, this, nullptr);
}

void ThemeWatcher::read_color_scheme() {
  // A reply of another type than (v) arrives as an error, so on_read can take child 0 unchecked.
  g_dbus_connection_call(bus_, portal_name, portal_path, settings_interface, "Read",
                         g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, portal_timeout_ms, cancellable_, on_read, this);
}

void ThemeWatcher::on_portal_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<ThemeWatcher*>(self)->read_color_scheme();
}

void ThemeWatcher::on_read(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A failed read leaves portal_theme_ as it was: a later reread that fails keeps the last known
  // preference.
  if (!reply) {
    g_clear_error(&error);  // cancelled (this object is gone), or no portal: GTK's setting decides
    return;
  }
  GVariant* value = g_variant_get_child_value(reply, 0);
  static_cast<ThemeWatcher*>(self)->take_color_scheme(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void ThemeWatcher::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                      GVariant* parameters, gpointer self) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  // The two strings are borrowed from `parameters`; only `value`, already taken out of its
  // variant, is a new reference to release.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (std::string_view(name_space) == appearance_namespace && std::string_view(key) == color_scheme_key)
    static_cast<ThemeWatcher*>(self)->take_color_scheme(value);
  g_variant_unref(value);
}

void ThemeWatcher::take_color_scheme(GVariant* value) {
  GVariant* scheme = unwrap(value);
  std::optional<WindowTheme> theme;
  if (g_variant_is_of_type(scheme, G_VARIANT_TYPE_UINT32)) {
    // 1: prefer dark; 2: prefer light; 0 and anything else: no preference.
    const guint32 word = g_variant_get_uint32(scheme);
    if (word == 1) theme = WindowTheme::dark;
    if (word == 2) theme = WindowTheme::light;
  }
  g_variant_unref(scheme);
  // Compares the effective theme, not the portal's word: going from no preference to 2 while GTK
  // is light too changes nothing and calls nobody. Repeated reads of the same value are therefore
  // harmless.
  const WindowTheme before = system_theme();
  portal_theme_ = theme;
  if (system_theme() != before) system_changed();
}

void ThemeWatcher::on_prefer_dark_changed(GtkSettings* settings, GParamSpec*, gpointer self) {
  auto* watcher = static_cast<ThemeWatcher*>(self);
  // A change we did not make ourselves is the system's new preference.
  if (watcher->applying_) return;
  gboolean prefer_dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
  watcher->gtk_prefers_dark_ = prefer_dark;
  watcher->system_changed();
}

void ThemeWatcher::on_theme_name_changed(GtkSettings*, GParamSpec*, gpointer self) {
  auto* watcher = static_cast<ThemeWatcher*>(self);
  // GTK may announce its theme anew while we apply ours.
  if (!watcher->applying_) watcher->system_changed();
}

}  // namespace tarnwey::platform
