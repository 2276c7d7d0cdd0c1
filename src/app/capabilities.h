#pragma once
// The capability set and the permission tables that decide which page may call which native
// command. The tables are generated at build time from config/capabilities.json and never change
// while the program runs.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwey {

// A compiled address pattern ("http://127.0.0.1:*"): each part is a literal or a wildcard "*".
// Only the whole-part wildcard is supported; that is all the capability set uses.
struct UrlPattern {
  std::string protocol, username, password, hostname, port, pathname, search, hash;
  bool matches(std::string_view url) const;
};
std::expected<UrlPattern, std::string> compile_url_pattern(std::string_view text);

// A window label glob ("main", "*", "pre*").
struct LabelPattern {
  std::string glob;
  bool matches(std::string_view label) const;
};

struct ResolvedCommand {
  // No pattern: pages served from the application's own address.
  std::optional<UrlPattern> remote;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
};

struct PermissionManifest {
  std::map<std::string, Permission> permissions;
};

struct Capability {
  std::string identifier{};
  std::string description{};
  std::vector<std::string> windows{};
  std::vector<std::string> webviews{};
  std::optional<std::vector<std::string>> remote_urls{};
  bool local = false;
  std::vector<std::string> permissions{};
};

struct PermissionTables {
  std::map<std::string, PermissionManifest> manifests;  // by owner
  std::map<std::string, std::vector<ResolvedCommand>> allowed_commands;
  std::map<std::string, std::vector<ResolvedCommand>> denied_commands;
  bool has_app_manifest = true;
};

// What admitted a call: the entries that matched. Travels with the call, unused by commands.
struct AccessRecord {
  std::vector<ResolvedCommand> matched;
};

// The application's owner name in `manifests`.
inline constexpr std::string_view app_manifest_owner = "__app__";

// Pages of the application's own address (the embedded assets) use this scheme; everything
// else is a remote page.
inline constexpr std::string_view app_asset_scheme = "tarnwey";
bool is_app_asset_url(std::string_view url);

// The generated configuration: the 22 commands in the order the capability lists them, the one
// capability `desktop-main`, and the application's manifest.
const std::vector<std::string>& native_command_names();
const Capability& desktop_main_capability();
PermissionManifest application_manifest();

// Resolves the capabilities against the manifests, as the tables are built once at start-up.
std::expected<PermissionTables, std::string> resolve_permission_tables(
    const std::vector<Capability>& capabilities, std::map<std::string, PermissionManifest> manifests);
// The tables from the built-in configuration, or what is wrong with it.
std::expected<PermissionTables, std::string> build_permission_tables();
// The tables the running program consults: `desktop-main` over the application's manifest.
const PermissionTables& builtin_permission_tables();

struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  std::string url;  // the page's current address
};

// Deny first, then allow; anything else is refused with "Command <name> not allowed by ACL".
std::expected<AccessRecord, std::string> admit_command(const PermissionTables& tables, std::string_view command,
                                                       const CallOrigin& origin);
std::string acl_refusal(std::string_view command);

}  // namespace tarnwey
