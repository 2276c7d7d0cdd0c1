/*
 * Gathers the generated identity constants, the embedded assets, the permission tables and the
 * linked-in icon into one application context. The updater settings are filled first and then
 * copied into the plugin configuration, so both hold the same values. A failed check returns its
 * reason as text and drops the partly built context, so the caller gets a complete one or none.
 */
#include "app/app_context.h"

#include "common/text.h"

#include <utility>

#include "app/capabilities.h"
#include "app/identity.gen.h"

extern const unsigned char tarnwey_default_window_icon[];
extern const std::size_t tarnwey_default_window_icon_size;

namespace tarnwey {
// Trimmed so that white space around the generated line, such as a line end, does not become part
// of the key.
std::string updater_public_key() { return std::string(trim_white_space(identity::updater_pubkey_line)); }

// A view of the linked-in bytes, not a copy; they have static storage, so the span stays valid for
// the whole run.
std::span<const std::uint8_t> default_window_icon_rgba() {
  return {tarnwey_default_window_icon, tarnwey_default_window_icon_size};
}

std::expected<AppContext, std::string> build_app_context(EmbeddedAssets assets) {
  AppContext context;
  AppConfig& config = context.config;

  config.product_name = identity::product_name;
  config.main_binary_name = identity::main_binary_name;
  config.version = identity::version;
  config.identifier = identity::identifier;

  config.capabilities = {desktop_main_capability().identifier};

  config.frontend_dist = "../dist";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.ico"};

  // A build without a release host has no endpoint, and so updates off.
  if (!identity::updater_endpoint.empty()) context.updater.endpoints = {std::string(identity::updater_endpoint)};
  context.updater.pubkey = updater_public_key();
  context.updater.install_mode = identity::updater_install_mode;
  nlohmann::ordered_json updater = nlohmann::ordered_json::object();
  // The JSON takes copies, so a later change to context.updater would not reach the plugin entry.
  updater["endpoints"] = context.updater.endpoints;
  updater["pubkey"] = context.updater.pubkey;
  updater["windows"] = {{"installMode", context.updater.install_mode}};
  config.plugins.emplace("updater", std::move(updater));

  context.assets = std::move(assets);

  const auto version = parse_semantic_version(identity::version);
  if (!version) return std::unexpected("the version text is not a semantic version");
  context.package_info = PackageInfo{.name = std::string(identity::product_name),
                                     .version = *version,
                                     .authors = "",
                                     .description = std::string(identity::description),
                                     .package_name = std::string(identity::package_name)};

  // Compiled afresh here, so a faulty table fails the context build rather than a later call.
  auto tables = build_permission_tables();
  if (!tables) return std::unexpected("the permission tables are invalid: " + tables.error());
  // Shared as const: holders of the pointer use one set of tables and cannot alter it through it.
  context.permission_tables = std::make_shared<const PermissionTables>(std::move(*tables));

  context.default_window_icon.rgba = default_window_icon_rgba();
  // Four bytes a pixel: a side of 32 needs 32 * 32 * 4 = 4096 bytes, and a shorter or longer array
  // is refused.
  if (context.default_window_icon.rgba.size() != window_icon_side * window_icon_side * 4) {
    return std::unexpected("the default window icon is not 32 × 32 RGBA");
  }
  return context;
}

}  // namespace tarnwey
