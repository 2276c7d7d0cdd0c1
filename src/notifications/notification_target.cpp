/*
 * Holds plain text checks without shared state. The target check runs both when a toast is
 * requested and when its click comes back, so both ends accept the same set of texts. The
 * registration check builds the expected command and compares it with the values it is given.
 */
#include "notifications/notification_target.h"

#include <array>

namespace tarnwey {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    // Only the shape counts: hyphens at offsets 8, 13, 18 and 23, hex digits elsewhere. Version
    // and variant digits are not looked at.
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_valid_notification_target(std::string_view text) {
  if (text == attention_target) return true;
  // The first colon splits the text, so a second one falls into the UUID part and fails there.
  // Kinds compare exactly: "Local:" is refused.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  constexpr std::array<std::string_view, 4> kinds = {"workflow", "remote", "local", "brain"};
  const auto kind = text.substr(0, colon);
  bool known = false;
  for (const auto candidate : kinds) known = known || kind == candidate;
  return known && is_uuid(text.substr(colon + 1));
}

bool equal_folding_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool toast_registration_matches(const std::optional<std::filesystem::path>& executable,
                                const std::optional<std::string>& local_server_command,
                                const std::optional<std::string>& custom_activator) {
  if (!executable || !local_server_command || !custom_activator) return false;
  // Appended piece by piece: g++ 12 takes a literal put before a string for an overlapping copy
  // (-Wrestrict).
  std::string expected = "\"";
  // For C:\App\t.exe the expected command is "C:\App\t.exe" -ToastActivated, with the quotes
  // around the path only.
  expected += executable->string();
  expected += "\" ";
  expected += toast_activated_switch;
  const bool server_matches = equal_folding_ascii_case(*local_server_command, expected);
  const bool activator_matches = equal_folding_ascii_case(*custom_activator, toast_activator_class_id);
  return server_matches && activator_matches;
}

}  // namespace tarnwey
