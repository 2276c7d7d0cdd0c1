// Shell launching through GIO: default applications by content type, the file manager's
// ShowItems on the session bus, GTK's application list in a dialog, and plain detached programs.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/shell_launch.h"

namespace tarnwey::platform {
namespace {

// How long the file manager may take to answer ShowItems before the folder is opened instead.
constexpr int file_manager_timeout_ms = 5000;
// How often a thread waiting for the chooser checks that the event loop still runs.
constexpr auto chooser_liveness_interval = std::chrono::milliseconds(500);

using Outcome = std::expected<void, std::string>;

std::unexpected<std::string> failure_of(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return std::unexpected(std::move(text));
}

// A launch that failed: the caller shows the user its own words, so GLib's reason is kept here,
// once, for whoever reads the program's standard error.
std::unexpected<std::string> launch_failure(GError* error, const char* fallback) {
  auto failure = failure_of(error, fallback);
  std::fprintf(stderr, "Tarnwey: launch failed: %s\n", failure.error().c_str());
  return failure;
}

std::string uri_of(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string text(uri);
  g_free(uri);
  g_object_unref(file);
  return text;
}

// The default application of the entry's content type receives its URI. An executable's type
// (application/x-executable, a script's, a ".desktop" file's) goes to whatever handles that type,
// never to the program itself; a type nothing handles is a failure.
Outcome launch_default(const std::filesystem::path& path) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri_of(path).c_str(), nullptr, &error)) return {};
  return launch_failure(error, "no default application");
}

Outcome show_items(const std::filesystem::path& file) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return failure_of(error, "no session bus");
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri_of(file).c_str());
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, file_manager_timeout_ms,
      nullptr, &error);
  g_object_unref(bus);
  if (!reply) return failure_of(error, "ShowItems failed");
  g_variant_unref(reply);
  return {};
}

// ---- the chooser ----

// Where the chooser's outcome meets the thread that waits for it.
struct ChooserWait {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<Outcome> outcome;

  void finish(Outcome result) {
    {
      std::lock_guard lock(mutex);
      if (outcome) return;
      outcome = std::move(result);
    }
    answered.notify_all();
  }
};

// Owned by whatever shows the chooser; dropped without an answer (the loop ended before the
// dialog was made, or it went away unanswered), the waiter learns it at once.
struct ChooserAnswer {
  std::shared_ptr<ChooserWait> wait;
  explicit ChooserAnswer(std::shared_ptr<ChooserWait> shared) : wait(std::move(shared)) {}
  ChooserAnswer(const ChooserAnswer&) = delete;
  ChooserAnswer& operator=(const ChooserAnswer&) = delete;
  ~ChooserAnswer() { wait->finish(std::unexpected(std::string("the chooser closed without an answer"))); }
};

struct ChooserDialog {
  std::shared_ptr<ChooserAnswer> answer;
  std::string uri;
  GtkAppChooser* chooser = nullptr;  // inside the dialog, which owns it
};

// What the chooser needs to know of the file, read on the waiting thread: the main thread never
// waits on the file system.
struct ChooserFile {
  std::string uri;
  std::string name;  // for display: valid UTF-8 whatever the file system's bytes
  std::string content_type;
};

std::expected<ChooserFile, std::string> chooser_file(const std::filesystem::path& file) {
  GFile* target = g_file_new_for_path(file.c_str());
  GError* error = nullptr;
  GFileInfo* info = g_file_query_info(target, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, &error);
  g_object_unref(target);
  if (!info) return failure_of(error, "the file's type could not be read");
  const char* type = g_file_info_get_content_type(info);
  std::optional<std::string> content_type;
  if (type) content_type = type;
  g_object_unref(info);
  if (!content_type) return std::unexpected(std::string("the file's type could not be read"));
  gchar* name = g_filename_display_basename(file.c_str());
  ChooserFile shown{uri_of(file), name, std::move(*content_type)};
  g_free(name);
  return shown;
}

Outcome launch_chosen(GtkAppChooser* chooser, const std::string& uri) {
  GAppInfo* application = gtk_app_chooser_get_app_info(chooser);
  if (!application) return std::unexpected(std::string("no application chosen"));
  GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(chooser)));
  GError* error = nullptr;
  // Launched once with this file. Nothing is written of the choice: it becomes no default, nor
  // the type's last used application.
  const gboolean launched = g_app_info_launch_uris(application, uris, G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  g_list_free(uris);
  g_object_unref(application);
  if (launched) return {};
  return launch_failure(error, "the chosen application did not start");
}

void on_chooser_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* chooser = static_cast<ChooserDialog*>(data);
  Outcome outcome;  // cancelled or closed: nothing to do, and no failure
  if (response == GTK_RESPONSE_OK) outcome = launch_chosen(chooser->chooser, chooser->uri);
  chooser->answer->wait->finish(std::move(outcome));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void free_chooser(gpointer data, GClosure*) { delete static_cast<ChooserDialog*>(data); }

// The toolkit's own words for its application chooser, in the language it shows.
const char* toolkit_text(const char* text) { return g_dgettext("gtk30", text); }

void on_application_selected(GtkAppChooserWidget*, GAppInfo*, gpointer dialog) {
  gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, TRUE);
}

void on_application_activated(GtkAppChooserWidget*, GAppInfo*, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
}

void on_show_all_applications(GtkButton* button, gpointer chooser) {
  g_object_set(chooser, "show-recommended", TRUE, "show-fallback", TRUE, "show-other", TRUE, nullptr);
  gtk_widget_hide(GTK_WIDGET(button));
}

// Main thread. No owner window: the chooser stands on its own. A dialog of our own around GTK's
// application list, which, unlike GTK's chooser dialog, writes nothing of the choice to the
// user's associations, and offers no way to change them.
void show_chooser(std::shared_ptr<ChooserAnswer> answer, const ChooserFile& file) {
  gboolean use_header_bar = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-dialogs-use-header", &use_header_bar, nullptr);
  GtkWidget* dialog = GTK_WIDGET(g_object_new(GTK_TYPE_DIALOG, "use-header-bar", use_header_bar, nullptr));
  const char* title = toolkit_text("Select Application");
  gchar* subtitle = g_strdup_printf(toolkit_text("Opening “%s”."), file.name.c_str());
  if (use_header_bar) {
    GtkHeaderBar* header = GTK_HEADER_BAR(gtk_dialog_get_header_bar(GTK_DIALOG(dialog)));
    gtk_header_bar_set_title(header, title);
    gtk_header_bar_set_subtitle(header, subtitle);
  } else {
    gtk_window_set_title(GTK_WINDOW(dialog), title);
  }
  g_free(subtitle);
  gtk_dialog_add_button(GTK_DIALOG(dialog), toolkit_text("_Cancel"), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), toolkit_text("_Select"), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkWidget* list = gtk_app_chooser_widget_new(file.content_type.c_str());
  gtk_widget_set_vexpand(list, TRUE);
  gchar* none_found = g_strdup_printf(toolkit_text("No applications found for “%s”"), file.name.c_str());
  gtk_app_chooser_widget_set_default_text(GTK_APP_CHOOSER_WIDGET(list), none_found);
  g_free(none_found);
  GtkWidget* show_all = gtk_button_new_with_mnemonic(toolkit_text("_View All Applications"));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_box_pack_start(GTK_BOX(box), list, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), show_all, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), box, TRUE, TRUE, 0);

  GAppInfo* preselected = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(list));
  gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_OK, preselected != nullptr);
  if (preselected) g_object_unref(preselected);
  g_signal_connect(list, "application-selected", G_CALLBACK(on_application_selected), dialog);
  g_signal_connect(list, "application-activated", G_CALLBACK(on_application_activated), dialog);
  g_signal_connect(show_all, "clicked", G_CALLBACK(on_show_all_applications), list);
  auto* chooser = new ChooserDialog{std::move(answer), file.uri, GTK_APP_CHOOSER(list)};
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_chooser_response), chooser, free_chooser, GConnectFlags(0));
  // Not shown all at once: the list shows its own parts as it needs them.
  for (GtkWidget* widget : {list, show_all, box, dialog}) gtk_widget_show(widget);
}

void start_new_session(gpointer) { ::setsid(); }

class GioShellLaunch final : public ShellLaunch {
 public:
  explicit GioShellLaunch(WindowShell& shell) : shell_(shell) {}

  Outcome open_with_default(const std::filesystem::path& path) override { return launch_default(path); }

  Outcome reveal_in_folder(const std::filesystem::path& file) override {
    if (show_items(file)) return {};
    // No file manager answers ShowItems (none owns the name and none can be activated, or the
    // call failed): the folder itself opens.
    return launch_default(file.parent_path());
  }

  Outcome open_with_chooser(const std::filesystem::path& file) override {
    if (shell_.on_main_thread()) return std::unexpected(std::string("the chooser cannot wait on the main thread"));
    auto shown = chooser_file(file);
    if (!shown) return std::unexpected(std::move(shown.error()));
    auto wait = std::make_shared<ChooserWait>();
    {
      auto answer = std::make_shared<ChooserAnswer>(wait);
      if (!shell_.post_to_main_thread([answer = std::move(answer), shown = std::move(*shown)]() mutable {
            show_chooser(std::move(answer), shown);
          }))
        return std::unexpected(std::string("the event loop has ended"));
    }
    std::unique_lock lock(wait->mutex);
    while (!wait->outcome) {
      if (wait->answered.wait_for(lock, chooser_liveness_interval) != std::cv_status::timeout) continue;
      // A dialog left open when the loop ends never answers; the loop's end is the answer.
      lock.unlock();
      const bool loop_runs = shell_.post_to_main_thread([] {});
      lock.lock();
      if (!loop_runs && !wait->outcome) return std::unexpected(std::string("the event loop has ended"));
    }
    return *wait->outcome;
  }

  Outcome start_program(const std::filesystem::path& program, const std::string& argument) override {
    std::string program_text = program.string();
    gchar* argv[] = {program_text.data(), const_cast<gchar*>(argument.c_str()), nullptr};
    // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib starts the program through an intermediate child
    // that it reaps at once, so the program is nobody's child here and leaves no zombie.
    const auto flags = GSpawnFlags(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    GError* error = nullptr;
    if (g_spawn_async(nullptr, argv, nullptr, flags, start_new_session, nullptr, nullptr, &error)) return {};
    return launch_failure(error, "the program did not start");
  }

 private:
  WindowShell& shell_;
};

}  // namespace

std::unique_ptr<ShellLaunch> make_shell_launch(WindowShell& shell) { return std::make_unique<GioShellLaunch>(shell); }

}  // namespace tarnwey::platform
