/*
 * Gives each download that a WebKit context starts a destination on disk. The context's signal
 * handler connects a second handler to the new download, and that one picks the folder and a free
 * name, then sets the destination or cancels. The folder travels as a heap string, one per
 * connection, which GLib deletes through the destroy callback when the connection goes.
 */
#include "platform/linux/downloads_gtk.h"

#include <glib.h>

#include <filesystem>

#include "platform/download_name.h"

namespace tarnwey::platform {
namespace {

std::filesystem::path user_downloads_folder() {
  if (const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return configured;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested_name, gpointer folder_text) {
  const auto* configured = static_cast<const std::string*>(folder_text);
  const std::filesystem::path folder = configured->empty() ? user_downloads_folder() : std::filesystem::path(*configured);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto destination = free_download_path(folder, suggested_name ? suggested_name : "");
  if (!destination) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // Escapes the path, so a space becomes %20. A relative path has no URI and answers null, which
  // cancels the download.
  gchar* uri = g_filename_to_uri(destination->c_str(), nullptr, nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The name was free when chosen; should a file appear there before WebKit writes, the download
  // fails rather than replacing it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer folder_text) {
  // The download may outlive the window, so it holds its own copy of the folder.
  g_signal_connect_data(download, "decide-destination", G_CALLBACK(on_decide_destination),
                        new std::string(*static_cast<const std::string*>(folder_text)),
                        [](gpointer copy, GClosure*) { delete static_cast<std::string*>(copy); }, GConnectFlags(0));
}

}  // namespace

void route_downloads(WebKitWebContext* context, const std::string& folder) {
  g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), new std::string(folder),
                        [](gpointer copy, GClosure*) { delete static_cast<std::string*>(copy); }, GConnectFlags(0));
}

}  // namespace tarnwey::platform
