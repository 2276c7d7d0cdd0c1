/*
 * Decides whether a page may call a native command, from a JSON configuration built into the
 * executable. The text is parsed once, on first use, into command names and capabilities. Every
 * command yields an allow and a deny permission, and the permissions a capability names are
 * resolved into tables that list, per command, the page contexts they apply to. `admit_command`
 * works from the tables it is given and the caller's origin, denials first. A configuration that
 * fails to parse or resolve leaves the cached tables empty, so nothing is admitted through them.
 */
#include "app/capabilities.h"

#include <cstddef>
#include <exception>
#include <string_view>

#include "app/web_url.h"
#include "common/strict_json.h"
#include "common/try.h"

extern const unsigned char tarnwey_capability_config[];
extern const std::size_t tarnwey_capability_config_size;

namespace tarnwey {
namespace {

// Glob match where "*" stands for any run of characters and "?" for one.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // Scans with a single fallback point: `star` is the last "*" taken and `resume` the text
  // position where its run currently ends. For "a*c" on "abcc" the star first takes nothing, then
  // "b", then "bc", after which the final "c" matches.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // With the text used up, the rest of the pattern must have been stars: an empty text matches ""
  // and "*" but not "?".
  return p == pattern.size();
}

// Turns "open_file" into "open-file". Commands that differ only in "_" and "-" would share one
// permission name, and `application_manifest` keeps the first.
std::string kebab(std::string_view command) {
  std::string name(command);
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

struct ConfigFile {
  std::vector<std::string> commands;
  std::vector<Capability> capabilities;
};

std::expected<std::vector<std::string>, std::string> string_list(const nlohmann::json& value, std::string_view what) {
  if (!value.is_array()) return std::unexpected(std::string(what) + " is not a list");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) return std::unexpected(std::string(what) + " holds a value that is not text");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::expected<ConfigFile, std::string> parse_config() {
  std::string_view text(reinterpret_cast<const char*>(tarnwey_capability_config), tarnwey_capability_config_size);
  auto parsed = parse_strict_json(text);
  if (!parsed || !parsed->is_object()) return std::unexpected("the capability configuration is not a JSON object");
  const auto& root = *parsed;
  ConfigFile config;
  // A missing key becomes null, which `string_list` refuses, so "commands" is required; "windows",
  // "webviews" and "permissions" below default to an empty list instead.
  auto commands = TRY(string_list(root.value("commands", nlohmann::json()), "commands"));
  config.commands = std::move(commands);
  const auto& capabilities = root.value("capabilities", nlohmann::json());
  if (!capabilities.is_array()) return std::unexpected("capabilities is not a list");
  for (const auto& entry : capabilities) {
    if (!entry.is_object()) return std::unexpected("a capability is not an object");
    Capability capability;
    if (!entry.contains("identifier") || !entry["identifier"].is_string())
      return std::unexpected("a capability has no identifier");
    capability.identifier = entry["identifier"].get<std::string>();
    // Throws when the description is present but not text; `builtin_config_or_error` turns that
    // into an error value.
    capability.description = entry.value("description", std::string());
    auto windows = string_list(entry.value("windows", nlohmann::json::array()), "windows");
    auto webviews = string_list(entry.value("webviews", nlohmann::json::array()), "webviews");
    auto permissions = string_list(entry.value("permissions", nlohmann::json::array()), "permissions");
    if (!windows || !webviews || !permissions) return std::unexpected("capability " + capability.identifier + " is malformed");
    capability.windows = std::move(*windows);
    capability.webviews = std::move(*webviews);
    capability.permissions = std::move(*permissions);
    if (entry.contains("remoteUrls")) {
      auto urls = TRY(string_list(entry["remoteUrls"], "remoteUrls"));
      capability.remote_urls = std::move(urls);
    }
    // A capability that leaves "local" out does not cover the application's own pages.
    const auto& local = entry.value("local", nlohmann::json(false));
    if (!local.is_boolean()) return std::unexpected("local is not true or false");
    capability.local = local.get<bool>();
    config.capabilities.push_back(std::move(capability));
  }
  return config;
}

// Parses at the first call and keeps the outcome, failure included. The catch sits inside the
// initialiser because an exception leaving it would keep the static uninitialised, and the parse
// would run and throw again at the next call.
const std::expected<ConfigFile, std::string>& builtin_config_or_error() {
  static const std::expected<ConfigFile, std::string> config = []() -> std::expected<ConfigFile, std::string> {
    try {
      return parse_config();
    } catch (const std::exception& error) {
      return std::unexpected(std::string("the capability configuration is malformed: ") + error.what());
    }
  }();
  return config;
}

// A broken file admits nothing rather than everything; building the context reports it.
const ConfigFile& builtin_config() {
  static const ConfigFile empty{};
  const auto& config = builtin_config_or_error();
  return config ? *config : empty;
}

// An entry without a pattern fits only local pages, one with a pattern only non-local pages whose
// address matches. After that a match on either the window or the webview label is enough; an
// entry with both lists empty fits no call.
bool context_matches(const ResolvedCommand& entry, const CallOrigin& origin, bool local) {
  if (entry.remote ? (local || !entry.remote->matches(origin.url)) : !local) return false;
  for (const auto& window : entry.windows) {
    if (window.matches(origin.window_label)) return true;
  }
  for (const auto& webview : entry.webviews) {
    if (webview.matches(origin.webview_label)) return true;
  }
  return false;
}

}  // namespace

bool LabelPattern::matches(std::string_view label) const { return glob_matches(glob, label); }

std::expected<UrlPattern, std::string> compile_url_pattern(std::string_view text) {
  auto separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0)
    return std::unexpected("address pattern " + std::string(text) + " has no scheme");
  UrlPattern pattern;
  pattern.protocol = std::string(text.substr(0, separator));
  std::string_view rest = text.substr(separator + 3);
  // The fragment goes first because it may contain "?", and the query before the path because it
  // may contain "/".
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    pattern.hash = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    pattern.search = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) pattern.pathname = std::string(rest.substr(slash));
  pattern.username = "*";
  pattern.password = "*";
  // Splits at the last "@", so "u:p@w@h" gives password "p@w" and host "h". A user name without a
  // colon leaves the password open.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    auto credentials = authority.substr(0, at);
    auto split = credentials.find(':');
    pattern.username = std::string(credentials.substr(0, split));
    pattern.password = split == std::string_view::npos ? "*" : std::string(credentials.substr(split + 1));
    authority = authority.substr(at + 1);
  }
  // The colons inside a bracketed IPv6 host must not be taken for the port separator: in
  // "[::1]:80" the search starts at "]", giving host "[::1]" and port "80".
  auto port_colon = authority.starts_with('[') ? authority.find(':', authority.find(']')) : authority.find(':');
  pattern.hostname = std::string(authority.substr(0, port_colon));
  if (port_colon != std::string_view::npos) pattern.port = std::string(authority.substr(port_colon + 1));
  if (pattern.hostname.empty()) return std::unexpected("address pattern " + std::string(text) + " has no host");
  if (pattern.search.empty()) pattern.search = "*";
  if (pattern.hash.empty()) pattern.hash = "*";
  // A bare host or a lone "/" covers every path, whereas "/app" matches just that path and nothing
  // below it.
  if (pattern.pathname.empty() || pattern.pathname == "/") pattern.pathname = "*";
  return pattern;
}

// Globs part against part, so a wildcard in the host cannot reach into the port or path. An
// address that does not parse matches no pattern.
bool UrlPattern::matches(std::string_view text) const {
  auto url = parse_web_url(text);
  if (!url) return false;
  return glob_matches(protocol, url->scheme) && glob_matches(username, url->username) &&
         glob_matches(password, url->password) && glob_matches(hostname, url->host) &&
         glob_matches(port, url->port) && glob_matches(pathname, url->path) && glob_matches(search, url->query) &&
         glob_matches(hash, url->fragment);
}

// Looks at the scheme alone. An address that does not parse counts as non-local, and since no
// remote pattern matches it either, `admit_command` refuses the call.
bool is_app_asset_url(std::string_view url) {
  auto parsed = parse_web_url(url);
  return parsed && parsed->scheme == app_asset_scheme;
}

const std::vector<std::string>& native_command_names() { return builtin_config().commands; }

// The reference points into static data and stays valid; without such a capability it is an empty
// one that grants nothing.
const Capability& desktop_main_capability() {
  static const Capability none{};
  for (const auto& capability : builtin_config().capabilities) {
    if (capability.identifier == "desktop-main") return capability;
  }
  return none;
}

// For "read_file" this adds "allow-read-file" and "deny-read-file". The command lists inside keep
// the underscore spelling, since that becomes the table key `admit_command` looks up.
PermissionManifest application_manifest() {
  PermissionManifest manifest;
  for (const auto& command : native_command_names()) {
    auto name = kebab(command);
    manifest.permissions.emplace("allow-" + name, Permission{"allow-" + name, {command}, {}});
    manifest.permissions.emplace("deny-" + name, Permission{"deny-" + name, {}, {command}});
  }
  return manifest;
}

// Appends one entry per permission, command and context: a local capability with two remote
// addresses adds three entries for each command its permissions name. With no context nothing is
// appended, yet an unknown permission name still fails the whole build.
std::expected<PermissionTables, std::string> resolve_permission_tables(
    const std::vector<Capability>& capabilities, std::map<std::string, PermissionManifest> manifests) {
  PermissionTables tables;
  tables.has_app_manifest = manifests.contains(std::string(app_manifest_owner));
  for (const auto& capability : capabilities) {
    std::vector<std::optional<UrlPattern>> contexts;
    // An empty optional stands for the application's own pages; `context_matches` reads it that
    // way.
    if (capability.local) contexts.emplace_back(std::nullopt);
    for (const auto& url : capability.remote_urls.value_or(std::vector<std::string>{})) {
      auto pattern = TRY(compile_url_pattern(url));
      contexts.emplace_back(std::move(pattern));
    }
    std::vector<LabelPattern> windows, webviews;
    for (const auto& glob : capability.windows) windows.push_back({glob});
    for (const auto& glob : capability.webviews) webviews.push_back({glob});
    for (const auto& name : capability.permissions) {
      // "owner:name" looks in that owner's manifest, a name without a colon in the application's
      // own.
      auto split = name.find(':');
      std::string owner = split == std::string::npos ? std::string(app_manifest_owner) : name.substr(0, split);
      std::string local_name = split == std::string::npos ? name : name.substr(split + 1);
      auto manifest = manifests.find(owner);
      if (manifest == manifests.end() || !manifest->second.permissions.contains(local_name))
        return std::unexpected("capability " + capability.identifier + " names the unknown permission " + name);
      const auto& permission = manifest->second.permissions.at(local_name);
      auto append = [&](std::map<std::string, std::vector<ResolvedCommand>>& table, const std::vector<std::string>& commands) {
        for (const auto& command : commands) {
          // Entries hold copies of the pattern and labels, so the tables do not depend on the
          // capabilities passed in.
          for (const auto& context : contexts) table[command].push_back(ResolvedCommand{context, windows, webviews});
        }
      };
      append(tables.allowed_commands, permission.commands_allow);
      append(tables.denied_commands, permission.commands_deny);
    }
  }
  // Moved last, because the loop above looks permissions up in `manifests`.
  tables.manifests = std::move(manifests);
  return tables;
}

std::expected<PermissionTables, std::string> build_permission_tables() {
  const auto& config = builtin_config_or_error();
  if (!config) return std::unexpected(config.error());
  std::map<std::string, PermissionManifest> manifests;
  manifests.emplace(std::string(app_manifest_owner), application_manifest());
  return resolve_permission_tables(config->capabilities, std::move(manifests));
}

// Drops the error text; `build_permission_tables` reports it.
const PermissionTables& builtin_permission_tables() {
  static const PermissionTables tables = [] {
    auto built = build_permission_tables();
    return built ? std::move(*built) : PermissionTables{};
  }();
  return tables;
}

std::string acl_refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

// One matching denial outweighs any number of allowances, but a denial for another window or
// address has no effect. A denied command and an unlisted one get the same text.
std::expected<AccessRecord, std::string> admit_command(const PermissionTables& tables, std::string_view command,
                                                       const CallOrigin& origin) {
  const bool local = is_app_asset_url(origin.url);
  const std::string name(command);
  if (auto denied = tables.denied_commands.find(name); denied != tables.denied_commands.end()) {
    for (const auto& entry : denied->second) {
      if (context_matches(entry, origin, local)) return std::unexpected(acl_refusal(command));
    }
  }
  AccessRecord record;
  if (auto allowed = tables.allowed_commands.find(name); allowed != tables.allowed_commands.end()) {
    for (const auto& entry : allowed->second) {
      // Goes on after the first match, as the record is to hold every entry that admitted the
      // call.
      if (context_matches(entry, origin, local)) record.matched.push_back(entry);
    }
  }
  if (record.matched.empty()) return std::unexpected(acl_refusal(command));
  return record;
}

}  // namespace tarnwey
