#pragma once
// The page's attention commands: at most one toast every two seconds for the attention check's
// news, the target of the last clicked toast, and the completion sound.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "notifications/attention_state.h"
#include "platform/sound.h"

namespace tarnwey {

inline constexpr std::string_view toast_state_unavailable_text = "通知状态暂时不可用";
inline constexpr std::string_view toasts_unavailable_text = "Windows 通知暂不可用，请检查应用安装和系统通知设置";
inline constexpr std::string_view sound_not_played_text = "提示音未播放，请检查系统音量并点击试听。";
inline constexpr std::chrono::seconds toast_spacing{2};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// What the attention commands need beyond the shared records; registered once at start-up.
struct AttentionServices {
  std::string identifier;  // the running build's application identifier
  std::shared_ptr<platform::SoundPlayer> sound;
  SteadyNow now = [] { return std::chrono::steady_clock::now(); };
};

struct NotifyAttentionArgs {
  std::string target;
  std::string kind;
  std::uint64_t count = 0;
  bool silent = false;
};

// true: a toast was shown; false: one was shown less than two seconds ago. Rejections are
// localised in the stored UI language. Blocks up to the activator's reply limit.
std::expected<bool, std::string> notify_attention(const AttentionState& state, const AttentionServices& services,
                                                  const NotifyAttentionArgs& args);

// Empties the notification target slot: its target, or none.
std::expected<std::optional<std::string>, std::string> take_notification_target(const AttentionState& state);

using SoundAnswer = std::move_only_function<void(std::expected<void, std::string>)>;

// "off" stops the clip that plays and answers before returning, as does a word that names no
// clip; "chime", "bell" and "pulse" start theirs, return at once and are answered from the main
// loop once the player tells how the start went. Rejections are localised in the UI language
// stored in `data_dir` when they are made.
void play_completion_sound(const std::filesystem::path& data_dir, platform::SoundPlayer& player,
                           std::string_view sound, SoundAnswer answer);

}  // namespace tarnwey
