#pragma once
// The application context: the fixed values from which the window shell builds the
// application. Everything in it comes from the build (config/app-identity.json, the capability
// set of config/, the icons and the web build); nothing is read at run time.
//
// Use: main assembles the assets with `embedded_web_assets()` and moves them into the desktop
// start, which calls `build_app_context` on the context thread (8 MiB stack) and joins it.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/embedded_assets.h"
#include "common/semantic_version.h"

namespace tarnwey {

struct PermissionTables;  // the resolved capability tables (app/capabilities.h)


struct UpdaterSettings {
  std::vector<std::string> endpoints;  // one HTTPS address ending in "/updates/stable/latest.json"
  std::string pubkey;                  // the 152-character Base64 minisign public key
  std::string install_mode;            // "passive"
};

struct AppConfig {
  // identity
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  // app
  std::vector<std::string> declared_windows;            // none: "main" is created by set-up
  std::optional<std::string> content_security_policy;   // none, built pages and development
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool asset_protocol = false;
  std::vector<std::string> asset_protocol_scope;
  bool isolation_pattern = false;
  std::vector<std::string> capabilities;                // the inline capability identifiers
  bool with_global_object = false;
  // build
  std::string frontend_dist;                            // "../dist", relative to config/
  // bundle
  std::vector<std::string> bundle_icons;
  // plugins: component settings by name; only "updater"
  std::map<std::string, nlohmann::ordered_json> plugins;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

inline constexpr std::size_t window_icon_side = 32;

// 32 × 32 pixels, straight RGBA, rows from the top; refers to the bytes in the executable.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = window_icon_side;
  std::uint32_t height = window_icon_side;
};

struct AppContext {
  AppConfig config;
  EmbeddedAssets assets;
  WindowIcon default_window_icon;
  PackageInfo package_info;
  std::shared_ptr<const PermissionTables> permission_tables;
  UpdaterSettings updater;  // the same values as config.plugins["updater"], typed
};

// Assembles the context, taking ownership of `assets`. The values are fixed at build time, so
// this fails only on a build fault (an invalid version text or capability table); the text
// names the check that failed.
std::expected<AppContext, std::string> build_app_context(EmbeddedAssets assets);

// The updater's public key as it is handed over: the stored 153-character form trimmed of its
// line feed (152 characters).
std::string updater_public_key();

// The default window icon's bytes as stored in the executable (4,096 bytes).
std::span<const std::uint8_t> default_window_icon_rgba();

}  // namespace tarnwey
