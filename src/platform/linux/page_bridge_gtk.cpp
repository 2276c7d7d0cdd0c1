#include "platform/linux/page_bridge_gtk.h"

#include <sys/random.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "common/text.h"

namespace tarnwey::platform {
namespace {

constexpr const char* handler_name = "tarnweyBridge";
constexpr std::string_view refused_call_text = "bridge call refused";  // i18n-exempt

// Installed in the top frame before the page's scripts. It alone knows the window's token, so a
// frame inside the page that reaches the message handler directly cannot make a call. It keeps
// its own copies of what it relies on, so page code that wraps them later changes nothing.
constexpr std::string_view script_template = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tarnweyBridge;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const Text = String;
  const token = '{{token}}';
  const text = (error) => Text(error && error.message !== undefined ? error.message : error);
  const invoke = (command, args = {}) => new Promise((resolve, reject) => {
    let message;
    try {
      message = token + '\n' + stringify({ command: Text(command), args: args === undefined || args === null ? {} : args });
    } catch (error) {
      reject(text(error));
      return;
    }
    post(message).then((answer) => {
      let parsed;
      try { parsed = parse(answer); } catch (error) { reject(text(error)); return; }
      if (parsed && parsed.ok === true) resolve(parsed.value); else reject(Text(parsed && parsed.error));
    }, (error) => reject(text(error)));
  });
  Object.defineProperty(window, '__TARNWEY_BRIDGE__', {
    value: Object.freeze({ desktop: true, invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

std::string random_token() {
  unsigned char bytes[32];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string token;
  char hex[3];
  for (unsigned char byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    token += hex;
  }
  return token;
}

std::string envelope_value(const std::string& json_text) { return "{\"ok\":true,\"value\":" + json_text + "}"; }

std::string envelope_error(const std::string& text) {
  nlohmann::json error = {{"ok", false}, {"error", text}};
  return error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Carries an answer back to WebKit, which must only be touched on the main thread.
class ScriptReplySink final : public ReplySink {
 public:
  ScriptReplySink(EventLoop& loop, WebKitScriptMessageReply* reply, JSCContext* context)
      : loop_(loop), reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptReplySink() override {
    // Unanswered replies are released where they were made; off the main thread they are left
    // to the process's end, as the loop is gone by then.
    if (reply_ && loop_.on_main_thread()) release();
  }

  void resolve(std::string json_text) override { answer(envelope_value(json_text)); }
  void reject(std::string text) override { answer(envelope_error(text)); }

 private:
  void answer(std::string envelope) {
    if (loop_.on_main_thread()) return deliver(envelope);
    WebKitScriptMessageReply* reply = std::exchange(reply_, nullptr);
    JSCContext* context = std::exchange(context_, nullptr);
    // When the loop has ended the page is going away with it, and the answer with the page.
    (void)loop_.post([reply, context, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  void deliver(const std::string& envelope) {
    if (!reply_) return;
    JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    release();
  }
  void release() {
    if (reply_) webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
    if (context_) g_object_unref(std::exchange(context_, nullptr));
  }

  EventLoop& loop_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The message's text, unless it is not text or is surely over the cap. A string's length counts
// UTF-16 units, each at least one byte of UTF-8, so a longer one is refused without copying it.
std::optional<std::string> message_text(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  JSCValue* length = jsc_value_object_get_property(value, "length");
  const double units = length ? jsc_value_to_double(length) : NAN;
  if (length) g_object_unref(length);
  if (!(units >= 0 && units <= static_cast<double>(max_bridge_message_bytes))) return std::nullopt;
  char* text = jsc_value_to_string(value);
  std::string copied = text ? text : "";
  g_free(text);
  return copied;
}

}  // namespace

PageBridge::PageBridge(EventLoop& loop, Receiver receiver)
    : loop_(loop), receiver_(std::move(receiver)), token_(random_token()) {}

PageBridge::~PageBridge() {
  if (!content_) return;
  g_signal_handler_disconnect(content_, handler_id_);
  g_object_unref(content_);
}

std::expected<void, std::string> PageBridge::attach(WebKitUserContentManager* content) {
  const std::string source = fill_slot(std::string(script_template), "token", token_);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name, nullptr))
    return std::unexpected("the page bridge could not be registered");
  // Held, so the handler can be disconnected whichever of the view and the bridge goes first.
  content_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
  handler_id_ = g_signal_connect(content, (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                                 G_CALLBACK(on_message), this);
  return {};
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
  static_cast<PageBridge*>(self)->receive(value, reply);
  return TRUE;
}

void PageBridge::receive(JSCValue* value, WebKitScriptMessageReply* reply) {
  Reply answer(std::make_shared<ScriptReplySink>(loop_, reply, jsc_value_get_context(value)));
  const auto text = message_text(value);
  auto decoded = text ? decode_bridge_message(*text, token_) : std::unexpected(BridgeRefusal::too_large);
  if (!decoded) return answer.reject(std::string(refused_call_text));
  receiver_(std::move(*decoded), std::move(answer));
}

}  // namespace tarnwey::platform
