// The tray icon on Linux: an Ayatana AppIndicator (a StatusNotifierItem on the session bus with
// its menu exported over D-Bus), or the toolkit's own fallback icon where no tray host listens.
//
// AppIndicator reports no clicks on the icon: the tray host opens the menu itself, so the icon
// event handler is never called here. Hosts that send a secondary activation (a middle click)
// choose the request's item for it.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <map>
#include <string>

#include "common/try.h"
#include "platform/linux/runtime_folder.h"
#include "platform/linux/tray_icon_folder.h"
#include "platform/tray_icon.h"

namespace tarnwey::platform {
namespace {

constexpr const char* icon_file_stem = "tarnwey-tray-icon";

// The indicator takes its icon from a file, so the image is written to a private folder that
// lives as long as the icon (see tray_icon_folder.h).
class IconFolder {
 public:
  IconFolder() = default;
  IconFolder(const IconFolder&) = delete;
  IconFolder& operator=(const IconFolder&) = delete;
  ~IconFolder() {
    if (folder_.empty()) return;
    g_unlink(file_.c_str());
    g_rmdir(folder_.c_str());
  }

  std::expected<void, std::string> write(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                         std::uint32_t height) {
    if (width == 0 || height == 0 || rgba.size() < std::size_t{width} * height * 4)
      return std::unexpected(std::string("the tray icon image is empty"));
    auto base = private_runtime_folder();
    if (!base) return std::unexpected(base.error());
    auto folder = create_tray_icon_folder(*base);
    if (!folder) return std::unexpected(folder.error());
    folder_ = folder->string();
    file_ = folder_ + "/" + icon_file_stem + ".png";

    GError* error = nullptr;
    GBytes* bytes = g_bytes_new(rgba.data(), std::size_t{width} * height * 4);
    GdkPixbuf* image = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                                 static_cast<int>(height), static_cast<int>(width * 4));
    g_bytes_unref(bytes);
    if (!image) return std::unexpected(std::string("the tray icon image could not be made"));
    const gboolean saved = gdk_pixbuf_save(image, file_.c_str(), "png", &error, nullptr);
    g_object_unref(image);
    if (!saved) return std::unexpected(take_message(error));
    return {};
  }

  const std::string& file() const { return file_; }

 private:
  static std::string take_message(GError* error) {
    std::string text = error ? error->message : "unknown failure";
    if (error) g_error_free(error);
    return text;
  }

  std::string folder_;
  std::string file_;
};

class AppIndicatorTray;

struct ItemBinding {
  AppIndicatorTray* tray;
  std::string id;
};

class AppIndicatorTray final : public TrayIcon {
 public:
  explicit AppIndicatorTray(TrayIconRequest request) : request_(std::move(request)) {}
  ~AppIndicatorTray() override {
    if (indicator_) {
      app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator_);
    }
    if (menu_) {
      gtk_widget_destroy(GTK_WIDGET(menu_));
      g_object_unref(menu_);
    }
    for (auto* binding : bindings_) delete binding;
  }

  std::expected<void, std::string> build() {
    menu_ = GTK_MENU(gtk_menu_new());
    g_object_ref_sink(menu_);
    for (const auto& entry : request_.menu) {
      if (entry.separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
      auto* binding = new ItemBinding{this, entry.id};
      bindings_.push_back(binding);
      g_signal_connect(item, "activate", G_CALLBACK(&AppIndicatorTray::on_activate), binding);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
      items_[entry.id] = GTK_MENU_ITEM(item);
    }
    gtk_widget_show_all(GTK_WIDGET(menu_));

    TRY(icon_.write(request_.icon_rgba, request_.icon_width, request_.icon_height));
    // The icon goes by its full path rather than a name in an icon-theme folder: the library's
    // fallback icon (where no tray host listens) reads past the end of the theme's search path
    // when given a folder, which ends the program.
    indicator_ = app_indicator_new(request_.id.c_str(), icon_.file().c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator_) return std::unexpected(std::string("the tray icon could not be created"));
    // Tray hosts show the title as the icon's tooltip.
    app_indicator_set_title(indicator_, request_.tooltip.c_str());
    app_indicator_set_menu(indicator_, menu_);
    if (auto secondary = items_.find(request_.secondary_activation_item); secondary != items_.end())
      app_indicator_set_secondary_activate_target(indicator_, GTK_WIDGET(secondary->second));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
  }

  std::expected<void, std::string> set_item_text(const std::string& item_id, const std::string& text) override {
    auto found = items_.find(item_id);
    if (found == items_.end()) return std::unexpected("the tray menu has no item " + item_id);
    gtk_menu_item_set_label(found->second, text.c_str());
    return {};
  }

 private:
  static void on_activate(GtkMenuItem*, gpointer data) {
    auto* binding = static_cast<ItemBinding*>(data);
    const auto& handler = binding->tray->request_.on_menu_selection;
    if (!handler) return;
    try {
      handler(binding->id);
    } catch (...) {
      // The handler owns its failures; the menu stays usable.
    }
  }

  TrayIconRequest request_;
  IconFolder icon_;
  GtkMenu* menu_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  std::map<std::string, GtkMenuItem*> items_;
  std::vector<ItemBinding*> bindings_;
};

class AppIndicatorTrays final : public TrayIcons {
 public:
  std::expected<std::unique_ptr<TrayIcon>, std::string> create(TrayIconRequest request) override {
    auto tray = std::make_unique<AppIndicatorTray>(std::move(request));
    TRY(tray->build());
    return tray;
  }
};

}  // namespace

std::unique_ptr<TrayIcons> make_tray_icons() { return std::make_unique<AppIndicatorTrays>(); }

}  // namespace tarnwey::platform
