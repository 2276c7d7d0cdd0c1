#pragma once
// The text that Windows PowerShell runs for a firewall request: the config line in front of one
// of the two scripts, and the arguments that carry it encoded.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwey {

inline constexpr std::string_view firewall_action_inspect = "inspect";
inline constexpr std::string_view firewall_action_repair = "repair";
inline constexpr std::string_view firewall_action_remove = "remove";

// The path's text form without a verbatim prefix: "\\?\UNC\server\share" becomes
// "\\server\share", "\\?\C:\x" becomes "C:\x", anything else stays. Bytes that are not text
// become U+FFFD. This is the rules' Program and the report's `program`.
std::string simplify_program_path(const std::filesystem::path& program);

// The rule key of a simplified program text: "/" turned into "\", lower-cased by Unicode's full
// mapping whatever the locale, SHA-256 in lower-case hex, the first 24 characters. Spellings of
// one path that differ only in letter case or slash direction share a key.
std::string firewall_rule_key(std::string_view simplified_program);

// The config the scripts read, compact, keys sorted:
// {"action","allowPublic","key","port","processId","program"}.
std::string firewall_script_config(const std::filesystem::path& program, std::string_view action, bool allow_public,
                                   std::uint16_t port, std::uint32_t process_id);

// The line that sets `$config` from the config's Base64, ending in a line feed.
std::string firewall_config_line(std::string_view config);

// The config line followed by the inspection script when `action` is exactly "inspect", else by
// the repair script.
std::string build_firewall_script(const std::filesystem::path& program, std::string_view action, bool allow_public,
                                  std::uint16_t port, std::uint32_t process_id);

// Base64 of the text's UTF-16LE bytes without a byte-order mark (what -EncodedCommand takes).
std::string encode_powershell_command(std::string_view script);

// "-NoLogo", "-NoProfile", "-NonInteractive", "-EncodedCommand" and the encoded script.
std::vector<std::string> powershell_arguments(std::string_view script);

// The same arguments joined by single spaces, for the elevated start.
std::string powershell_parameter_text(std::string_view script);

std::string_view firewall_inspection_script();
std::string_view firewall_repair_script();

}  // namespace tarnwey
