/*
 * Builds the PowerShell text for firewall inspections and repairs, and the arguments that carry
 * it. A script is one generated line that sets `$config` from Base64-encoded JSON, followed by an
 * embedded body chosen by the action. The JSON holds the simplified program path and a key hashed
 * from that same path. The whole script is then encoded once more for the command line, either as
 * an argument list or as one joined string.
 */
#include "lan_firewall/firewall_script.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/sha256.h"
#include "common/text.h"

extern const unsigned char tarnwey_firewall_inspect_script[];
extern const std::size_t tarnwey_firewall_inspect_script_size;
extern const unsigned char tarnwey_firewall_repair_script[];
extern const std::size_t tarnwey_firewall_repair_script_size;

namespace tarnwey {
namespace {

constexpr std::string_view verbatim_unc_prefix = R"(\\?\UNC\)";
constexpr std::string_view verbatim_prefix = R"(\\?\)";

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

icu::UnicodeString utf16_of(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

std::string simplify_program_path(const std::filesystem::path& program) {
  const std::string text = lossy_utf8(program.native());
  // `\\?\UNC\server\share\node.exe` becomes `\\server\share\node.exe`.
  if (text.starts_with(verbatim_unc_prefix)) return R"(\\)" + text.substr(verbatim_unc_prefix.size());
  // The length test keeps indexes 4 to 6 in range. `\\?\C:\app\node.exe` becomes
  // `C:\app\node.exe`, while a verbatim path without a drive letter keeps its prefix.
  if (text.size() >= 7 && text.starts_with(verbatim_prefix) && is_ascii_letter(text[4]) && text[5] == ':' &&
      text[6] == '\\') {
    return text.substr(verbatim_prefix.size());
  }
  return text;
}

std::string firewall_rule_key(std::string_view simplified_program) {
  std::string slashes(simplified_program);
  // Slashes and letter case are evened out for the key only: `C:/App/node.exe` and
  // `c:\app\node.exe` share one key, while the config keeps the path's own spelling.
  for (char& c : slashes) {
    if (c == '/') c = '\\';
  }
  // ICU's root locale: the full mapping (final sigma included) and never a locale's own rules,
  // as C's or GLib's lower-casing would apply under a Turkish LC_CTYPE ("I" to dotless "ı").
  icu::UnicodeString text = utf16_of(slashes);
  text.toLower(icu::Locale::getRoot());
  std::string lowered;
  text.toUTF8String(lowered);
  // 24 hex digits keep the first 96 bits of the digest.
  return sha256_hex(lowered).substr(0, 24);
}

std::string firewall_script_config(const std::filesystem::path& program, std::string_view action, bool allow_public,
                                   std::uint16_t port, std::uint32_t process_id) {
  const std::string simplified = simplify_program_path(program);
  nlohmann::json config;  // a generic object: its keys come out sorted
  config["action"] = std::string(action);
  config["allowPublic"] = allow_public;
  config["key"] = firewall_rule_key(simplified);
  config["port"] = port;
  config["processId"] = process_id;
  config["program"] = simplified;
  return config.dump();
}

std::string firewall_config_line(std::string_view config) {
  // Base64 has no quote character, so nothing in the path can end the single-quoted literal. The
  // closing line feed puts the script body on its own line.
  return "$config = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('" +
         encode_base64(config) + "')) | ConvertFrom-Json\n";
}

std::string build_firewall_script(const std::filesystem::path& program, std::string_view action, bool allow_public,
                                  std::uint16_t port, std::uint32_t process_id) {
  const std::string config = firewall_script_config(program, action, allow_public, port, process_id);
  // Every action except inspect selects the repair script, which finds the actual action in its
  // config.
  const std::string_view script =
      action == firewall_action_inspect ? firewall_inspection_script() : firewall_repair_script();
  return firewall_config_line(config) + std::string(script);
}

std::string encode_powershell_command(std::string_view script) {
  const icu::UnicodeString text = utf16_of(script);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.length()) * 2);
  // `-EncodedCommand` expects Base64 over UTF-16 with the low byte first, so "A" gives the bytes
  // 41 00. Characters beyond the 16-bit range pass through as their two surrogate units.
  for (std::int32_t i = 0; i < text.length(); ++i) {
    const char16_t unit = text.charAt(i);
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return encode_base64(bytes);
}

std::vector<std::string> powershell_arguments(std::string_view script) {
  return {"-NoLogo", "-NoProfile", "-NonInteractive", "-EncodedCommand", encode_powershell_command(script)};
}

std::string powershell_parameter_text(std::string_view script) {
  std::string text;
  for (const std::string& argument : powershell_arguments(script)) {
    // Joining with plain spaces needs no quoting, because neither the switches nor Base64 text
    // contain spaces or quotes.
    if (!text.empty()) text += ' ';
    text += argument;
  }
  return text;
}

std::string_view firewall_inspection_script() {
  // The length comes from the size symbol, so the array needs no terminating zero; the view stays
  // valid for the program's whole run.
  return {reinterpret_cast<const char*>(tarnwey_firewall_inspect_script), tarnwey_firewall_inspect_script_size};
}

std::string_view firewall_repair_script() {
  return {reinterpret_cast<const char*>(tarnwey_firewall_repair_script), tarnwey_firewall_repair_script_size};
}

}  // namespace tarnwey
