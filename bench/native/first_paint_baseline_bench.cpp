// The baseline of the start-up benchmark: the shortest road to the same first paint, in series.
// It starts the same stand-in service, waits for its ready line, then opens a WebKitGTK window on
// the announced address with the web process sandbox on, and runs until it is told to stop.
//
//   first_paint_baseline_bench <runtime folder> <data directory>
#include <gio/gio.h>
#include <glib-unix.h>
#include <signal.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view ready_prefix = "TARNWEY_DESKTOP_READY ";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <runtime folder> <data directory>\n", argv[0]);
    return 2;
  }
  const std::string runtime = argv[1];
  const std::string data = argv[2];

  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
  g_subprocess_launcher_set_cwd(launcher, runtime.c_str());
  g_subprocess_launcher_setenv(launcher, "TARNWEY_DATA_DIR", data.c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher, "PORT", "0", TRUE);
  const std::string node = runtime + "/node";
  const std::string entry = runtime + "/server/desktop-entry.mjs";
  GError* error = nullptr;
  GSubprocess* service = g_subprocess_launcher_spawn(launcher, &error, node.c_str(), entry.c_str(), nullptr);
  g_object_unref(launcher);
  if (!service) {
    std::fprintf(stderr, "the service did not start: %s\n", error->message);
    return 1;
  }

  GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(service));
  std::string url;
  while (url.empty()) {
    gsize length = 0;
    char* line = g_data_input_stream_read_line_utf8(lines, &length, nullptr, nullptr);
    if (!line) {
      std::fprintf(stderr, "the service ended before its ready line\n");
      return 1;
    }
    std::string_view text(line, length);
    if (text.starts_with(ready_prefix)) url = std::string(text.substr(ready_prefix.size()));
    g_free(line);
  }

  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  guint stop = g_unix_signal_add(SIGTERM, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  (void)stop;

  // Closing its input stops the service.
  g_output_stream_close(g_subprocess_get_stdin_pipe(service), nullptr, nullptr);
  g_subprocess_wait(service, nullptr, nullptr);
  g_object_unref(lines);
  g_object_unref(service);
  return 0;
}
