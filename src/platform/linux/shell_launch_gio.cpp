// Shell launching through GIO: default applications by content type, the file manager's
// ShowItems on the session bus, GTK's application chooser, and plain detached programs.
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
};

Outcome launch_chosen(GtkWidget* dialog, const std::string& uri) {
  GAppInfo* application = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog));
  if (!application) return std::unexpected(std::string("no application chosen"));
  GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(dialog));
  GError* error = nullptr;
  // Launched once with this file; the choice is not stored as the type's default.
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
  if (response == GTK_RESPONSE_OK) outcome = launch_chosen(GTK_WIDGET(dialog), chooser->uri);
  chooser->answer->wait->finish(std::move(outcome));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void free_chooser(gpointer data, GClosure*) { delete static_cast<ChooserDialog*>(data); }

// Main thread. No owner window: the chooser stands on its own.
void show_chooser(std::shared_ptr<ChooserAnswer> answer, const std::filesystem::path& file) {
  GFile* target = g_file_new_for_path(file.c_str());
  GtkWidget* dialog = gtk_app_chooser_dialog_new(nullptr, GtkDialogFlags(0), target);
  g_object_unref(target);
  if (!dialog) return;  // `answer` dies here: no dialog
  auto* chooser = new ChooserDialog{std::move(answer), uri_of(file)};
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_chooser_response), chooser, free_chooser, GConnectFlags(0));
  gtk_widget_show(dialog);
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
    auto wait = std::make_shared<ChooserWait>();
    {
      auto answer = std::make_shared<ChooserAnswer>(wait);
      if (!shell_.post_to_main_thread([answer = std::move(answer), file]() mutable { show_chooser(std::move(answer), file); }))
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
