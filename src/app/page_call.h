#pragma once
// The road of one page call after the bridge token was checked: the capability set first, then
// the program's command dispatcher.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/capabilities.h"
#include "platform/window_shell.h"

namespace tarnwey {

// One call from a page, admitted by the capability set. Moves as a whole into the task that
// serves it.
struct NativeCall {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::optional<platform::WindowRef> window;  // none when the caller is not a web-view window
  platform::Reply reply;
  AccessRecord access;  // what admitted the call; passed through untouched
};

// Answers true when it took the call (and so owes its answer), false to hand it back.
using CommandDispatcher = std::function<bool(NativeCall&)>;

// The handler to install with `WindowShell::set_page_call_handler`: refuses with "Command <name>
// not allowed by ACL" what the tables do not admit, hands the rest to `dispatcher` and answers a
// call it hands back with the shell's own refusal. `tables` must outlive the handler.
platform::PageCallHandler make_page_call_handler(const PermissionTables& tables, CommandDispatcher dispatcher);

std::string unknown_command_text(std::string_view command);

}  // namespace tarnwey
