#pragma once
// Notification targets (where a click on a toast leads the page) and the check that the toast
// activator's per-user registration names this executable.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwey {

inline constexpr std::string_view app_user_model_id = "com.tarnwey.desktop";
inline constexpr std::string_view toast_activator_class_id = "{64D03DBD-AEC3-4D61-97B8-E0AC5B9D0734}";
inline constexpr std::string_view toast_activated_switch = "-ToastActivated";
inline constexpr std::string_view attention_target = "attention";

// "attention", or "workflow:", "remote:", "local:" or "brain:" followed by an 8-4-4-4-12 UUID.
bool is_valid_notification_target(std::string_view text);

// Equal length and equal bytes once ASCII A-Z are folded to lower case; nothing else folds.
bool equal_folding_ascii_case(std::string_view a, std::string_view b);

// Whether both registration values, already read, name this executable and the activator class:
// the server command must be the quoted path, one space and the switch; the custom activator the
// class id. A missing path or value answers false.
bool toast_registration_matches(const std::optional<std::filesystem::path>& executable,
                                const std::optional<std::string>& local_server_command,
                                const std::optional<std::string>& custom_activator);

}  // namespace tarnwey
