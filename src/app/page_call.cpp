/*
 * Builds the handler that checks a page's call against the permission tables and, once admitted,
 * passes it to the dispatcher.
 */
#include "app/page_call.h"

namespace tarnwey {

std::string unknown_command_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

platform::PageCallHandler make_page_call_handler(const PermissionTables& tables, CommandDispatcher dispatcher) {
  return [&tables, dispatcher = std::move(dispatcher)](platform::PageCall call) {
    // Label and admission come before the moves below, which empty `call`. A call without a window
    // is checked under an empty label.
    const std::string label = call.window ? call.window->label : std::string();
    auto admitted = admit_command(tables, call.command, {label, call.webview_label, call.page_url});
    if (!admitted) return call.reply.reject(admitted.error());
    NativeCall native{std::move(call.command), std::move(call.args), std::move(call.window), std::move(call.reply),
                      std::move(*admitted)};
    if (!dispatcher || !dispatcher(native)) {
      if (!native.reply.answered()) native.reply.reject(unknown_command_text(native.command));
    }
  };
}

}  // namespace tarnwey
