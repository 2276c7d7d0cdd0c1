#pragma once
// The page bridge of one web view: the script that gives the top frame `__TARNWEY_BRIDGE__`, the
// window's secret token only that script knows, and the script message handler that decodes each
// message and carries its answer back.
#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <string>

#include "platform/bridge_message.h"
#include "platform/event_loop.h"
#include "platform/window_shell.h"

namespace tarnwey::platform {

class PageBridge {
 public:
  // Receives every message that carried the token, with the reply that answers it.
  using Receiver = std::function<void(BridgeMessage, Reply)>;

  PageBridge(EventLoop& loop, Receiver receiver);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Adds the script and the message handler to `content`.
  std::expected<void, std::string> attach(WebKitUserContentManager* content);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  void receive(JSCValue* value, WebKitScriptMessageReply* reply);

  EventLoop& loop_;
  Receiver receiver_;
  const std::string token_;
  WebKitUserContentManager* content_ = nullptr;
  gulong handler_id_ = 0;
};

}  // namespace tarnwey::platform
