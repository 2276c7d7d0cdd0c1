#include "app/app_context.h"

#include <charconv>
#include <utility>

#include "app/capabilities.h"
#include "app/identity.gen.h"

extern const unsigned char tarnwey_default_window_icon[];
extern const std::size_t tarnwey_default_window_icon_size;

namespace tarnwey {
namespace {

std::optional<std::uint64_t> parse_version_number(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool is_identifier_list(std::string_view text, bool numeric_without_leading_zero) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    bool all_digits = true;
    for (const char c : part) {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!alnum && c != '-') return false;
      all_digits = all_digits && c >= '0' && c <= '9';
    }
    if (numeric_without_leading_zero && all_digits && part.size() > 1 && part.front() == '0') {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::string trim_line_ends(std::string_view text) {
  constexpr std::string_view blank = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blank);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blank) - first + 1));
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!is_identifier_list(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!is_identifier_list(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  std::uint64_t* const numbers[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto number = parse_version_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *numbers[i] = *number;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return version;
}

std::string updater_public_key() { return trim_line_ends(identity::updater_pubkey_line); }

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

  context.updater.endpoints = {std::string(identity::updater_endpoint)};
  context.updater.pubkey = updater_public_key();
  context.updater.install_mode = identity::updater_install_mode;
  nlohmann::ordered_json updater = nlohmann::ordered_json::object();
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
  context.permission_tables = std::make_shared<const PermissionTables>(std::move(*tables));

  context.default_window_icon.rgba = default_window_icon_rgba();
  if (context.default_window_icon.rgba.size() != window_icon_side * window_icon_side * 4) {
    return std::unexpected("the default window icon is not 32 × 32 RGBA");
  }
  return context;
}

}  // namespace tarnwey
