/*
 * Answers the page's attention commands: it checks the arguments, spaces the toasts, hands them to
 * the activator and turns refusals into localised text. A click fills the target slot through the
 * activation callback, and the page empties that slot later with its own command. The sound
 * command shares none of this state and reports through its callback.
 */
#include "notifications/attention_commands.h"

#include <array>
#include <utility>

#include "common/text.h"
#include "localisation/localise.h"
#include "localisation/ui_preferences.h"
#include "notifications/notification_activator.h"
#include "notifications/notification_target.h"
#include "notifications/sound_clips.h"

namespace tarnwey {
namespace {

constexpr std::uint64_t max_toast_count = 10000;

struct AttentionKind {
  std::string_view kind;
  std::string_view text;
};
constexpr std::array<AttentionKind, 6> attention_kinds = {{
    {"approval", "有任务等待审批"},
    {"input", "有任务等待回答"},
    {"review", "有任务等待验收"},
    {"failed", "有任务需要检查"},
    {"completed", "任务已确认完成"},
    {"interrupted", "有任务执行中断"},
}};

const AttentionKind* find_kind(std::string_view kind) {
  for (const auto& candidate : attention_kinds) {
    if (candidate.kind == kind) return &candidate;
  }
  return nullptr;
}

std::unexpected<std::string> rejection(const std::filesystem::path& data_dir, std::string_view chinese_text) {
  return std::unexpected(localise(read_ui_language(data_dir), chinese_text));
}

}  // namespace

NotificationTargetSlot make_notification_target_slot() {
  return std::make_shared<Guarded<std::optional<std::string>>>();
}

std::expected<bool, std::string> notify_attention(const AttentionState& state, const AttentionServices& services,
                                                  const NotifyAttentionArgs& args) {
  const auto& data_dir = state.data_dir;
  if (args.count < 1 || args.count > max_toast_count || !is_valid_notification_target(args.target))
    return rejection(data_dir, "通知目标无效");
  const AttentionKind* kind = find_kind(args.kind);
  if (!kind) return rejection(data_dir, "通知类型无效");
  if (services.identifier != app_user_model_id) return rejection(data_dir, "当前是独立预览，系统通知请在正式安装版验证");

  // Held across the request, so concurrent calls run one after another.
  auto last_toast_at = state.last_toast_at.lock();
  if (last_toast_at.poisoned()) return rejection(data_dir, toast_state_unavailable_text);
  // A toast recorded at 10.0 s makes a call at 11.5 s answer false, while one at exactly 12.0 s
  // goes through.
  if (*last_toast_at && services.now() - **last_toast_at < toast_spacing) return false;

  const auto language = read_ui_language(data_dir);
  // From a count of 2 upwards the kind no longer shows in the title; it has only been checked.
  const std::string title =
      args.count == 1 ? "Tarnwey · " + localise(language, kind->text)
                      : fill_slot(localise(language, "Tarnwey · {{count}} 项任务有新进展"), "count",
                                  std::to_string(args.count));
  // Two cases end in the same rejection: the variant holds the reason text, so `get_if` gives
  // null, or it holds an empty pointer.
  const auto* activator = std::get_if<std::shared_ptr<NotificationActivator>>(&state.activator);
  if (!activator || !*activator) return rejection(data_dir, toasts_unavailable_text);
  const auto shown =
      (*activator)->request_notification(args.target, title, localise(language, "打开工作区查看任务并处理。"), args.silent);
  // A failed request leaves the recorded time alone, so the next call may try again at once. On
  // success the clock is read afresh, so the spacing counts from the answer and not from the time
  // of asking.
  if (!shown) return rejection(data_dir, toasts_unavailable_text);
  *last_toast_at = services.now();
  return true;
}

std::expected<std::optional<std::string>, std::string> take_notification_target(const AttentionState& state) {
  auto slot = state.target->lock();
  if (slot.poisoned()) return rejection(state.data_dir, toast_state_unavailable_text);
  // Reading and clearing happen under one lock, so a target is handed out once and a click cannot
  // slip in between.
  return std::exchange(*slot, std::nullopt);
}

void play_completion_sound(const std::filesystem::path& data_dir, platform::SoundPlayer& player,
                           std::string_view sound, SoundAnswer answer) {
  if (sound == "off") {
    player.stop();
    return answer({});
  }
  const auto clip = completion_clip(sound);
  if (!clip) return answer(rejection(data_dir, "提示音选项无效"));
  // The callback may run after this function has returned, so it keeps its own copy of the path
  // and owns `answer`.
  player.play(*clip, [data_dir, answer = std::move(answer)](std::expected<void, std::string> started) mutable {
    if (!started) return answer(rejection(data_dir, sound_not_played_text));
    answer({});
  });
}

}  // namespace tarnwey
