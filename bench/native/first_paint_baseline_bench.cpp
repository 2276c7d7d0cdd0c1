// The baseline of the start-up benchmark: the shortest road to the same first paint, in series.
// It starts the same stand-in service, waits for its ready line, then opens a WebKitGTK window on
// the announced address with the web process sandbox on, and runs until it is told to stop.
// With "--signed-in" (the memory benchmark's baseline) it first signs in with the desktop's token
// as the desktop page does and sets the session cookie in the web view, so the page, which sees
// no desktop bridge here, shows the workspace as a signed-in browser would.
//
//   first_paint_baseline_bench <runtime folder> <data directory> [--signed-in]
#include <gio/gio.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view ready_prefix = "TARNWEY_DESKTOP_READY ";

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// The service's answer to the desktop sign-in: its Set-Cookie header's value, or empty.
std::string desktop_sign_in_cookie(const std::string& url, const std::string& data) {
  gchar* token = nullptr;
  gsize token_length = 0;
  const std::string token_file = data + "/desktop-auth-token.txt";
  if (!g_file_get_contents(token_file.c_str(), &token, &token_length, nullptr)) return {};
  const std::string desktop_token = trimmed(std::string(token, token_length));
  g_free(token);
  const std::string host = url.substr(std::string_view("http://").size());
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_timeout(client, 30);
  GSocketConnection* connection = g_socket_client_connect_to_host(client, host.c_str(), 80, nullptr, nullptr);
  g_object_unref(client);
  if (!connection) return {};
  const std::string request = "POST /api/auth/desktop HTTP/1.1\r\nHost: " + host +
                              "\r\nContent-Type: application/json\r\nX-Tarnwey-Request: 1\r\nX-Tarnwey-Desktop-Token: " +
                              desktop_token + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  std::string reply;
  if (g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr, nullptr)) {
    char buffer[4096];
    gssize got = 0;
    while ((got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0) reply.append(buffer, got);
  }
  g_object_unref(connection);
  const auto header_end = reply.find("\r\n\r\n");
  std::string lowered = reply.substr(0, header_end);
  for (char& c : lowered) c = static_cast<char>(g_ascii_tolower(c));
  const auto start = lowered.find("\r\nset-cookie:");
  if (start == std::string::npos) return {};
  const auto value = start + std::string_view("\r\nset-cookie:").size();
  const auto end = reply.find("\r\n", value);
  return trimmed(std::string(g_strstrip(reply.substr(value, end - value).data())));
}

struct Start {
  WebKitWebView* view;
  std::string url;
};

void load_when_cookie_set(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* start = static_cast<Start*>(data);
  if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr))
    std::fprintf(stderr, "the session cookie was not set\n");
  webkit_web_view_load_uri(start->view, start->url.c_str());
  delete start;
}

}  // namespace

int main(int argc, char** argv) {
  const bool signed_in = argc == 4 && std::string_view(argv[3]) == "--signed-in";
  if (argc != 3 && !signed_in) {
    std::fprintf(stderr, "usage: %s <runtime folder> <data directory> [--signed-in]\n", argv[0]);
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
  if (signed_in) {
    const std::string set_cookie = desktop_sign_in_cookie(url, data);
    GUri* origin = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    SoupCookie* cookie = origin ? soup_cookie_parse(set_cookie.c_str(), origin) : nullptr;
    if (origin) g_uri_unref(origin);
    if (!cookie) {
      std::fprintf(stderr, "the desktop sign-in gave no session cookie\n");
      return 1;
    }
    WebKitCookieManager* cookies =
        webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
    webkit_cookie_manager_add_cookie(cookies, cookie, nullptr, load_when_cookie_set, new Start{view, url});
    soup_cookie_free(cookie);
  } else {
    webkit_web_view_load_uri(view, url.c_str());
  }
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
