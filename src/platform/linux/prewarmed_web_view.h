#pragma once
// The main window's web view, made before the local service has announced itself, so that
// WebKit's web and network processes start while the service does instead of after it.
#include <webkit2/webkit2.h>

#include <string>

namespace tarnwey::platform {

// A sandboxed web view with its own context, website data under `data_directory` (none when
// empty) and a user content manager of its own (holding only the tooltips' script), drawn through
// the GL compositor only where a GPU draws it, whose tooltips are held back from each mouse press
// until the pointer moves on (`hold_tooltips_from_press`). The caller owns the one reference it
// answers.
WebKitWebView* new_web_view(const std::string& data_directory);

// Holds one web view whose processes are already starting until a window takes it.
class PrewarmedWebView {
 public:
  explicit PrewarmedWebView(const std::string& data_directory);
  ~PrewarmedWebView();
  PrewarmedWebView(const PrewarmedWebView&) = delete;
  PrewarmedWebView& operator=(const PrewarmedWebView&) = delete;

  // The view with its one reference, when it was made for `data_directory` and not taken yet;
  // otherwise null.
  WebKitWebView* take(const std::string& data_directory);

 private:
  std::string data_directory_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace tarnwey::platform
