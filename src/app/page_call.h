#pragma once
// The road of one page call inside the window shell, after the bridge token was checked: the
// capability set first, then the program's dispatcher. Every window shell backend uses it.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/capabilities.h"
#include "platform/window_shell.h"

namespace tarnwey {

struct PageCall {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::optional<WindowRef> window;
  std::string webview_label;
  std::string page_url;  // the address the calling web view shows now
  Reply reply;
};

// Refuses with "Command <name> not allowed by ACL" what the tables do not admit; hands the rest
// to `dispatcher` and answers a call it hands back with the shell's own refusal.
void deliver_page_call(const PermissionTables& tables, const CommandDispatcher& dispatcher, PageCall call);

std::string unknown_command_text(std::string_view command);

}  // namespace tarnwey
