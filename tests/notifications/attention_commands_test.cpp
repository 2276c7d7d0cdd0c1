// notify_attention, take_notification_target and play_completion_sound on the scripted backend,
// a fake clock and a fake player, directly and through the command table.
#include <gtest/gtest.h>

#include <thread>

#include "desktop_commands/desktop_fixture.h"
#include "fakes/fake_desktop_services.h"
#include "fakes/fake_notifications.h"
#include "notifications/attention_commands.h"
#include "notifications/notification_activator.h"
#include "notifications/sound_clips.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::FakeNotificationBackend;
using testing::TempDir;

constexpr const char* key = "workflow:0f8fad5b-d9cb-469f-a165-70867728950e";

// A desktop whose activator runs on the scripted backend, and a clock the test moves.
struct AttentionDesk {
  // With the default script the backend starts and shows at once. Passing false for the second
  // argument leaves the desk without an activator.
  explicit AttentionDesk(testing::FakeNotificationScript script = {}, bool with_activator = true)
      : backend(std::make_shared<FakeNotificationBackend>(std::move(script))) {
    // The variant starts as a reason string and is replaced only when the activator starts, so a
    // failed start leaves the desk in the same state as one built without an activator.
    NotificationActivatorOrReason activator = std::string(toast_activation_unregistered);
    if (with_activator) {
      auto started = start_notification_activator(backend, {}, {.start_wait = 1s, .reply_wait = 1s});
      if (started) activator = std::move(*started);
    }
    desktop = std::make_shared<DesktopState>(std::move(activator), "/usr/bin/node", "http://127.0.0.1:50123",
                                             data.path(), make_notification_target_slot(), ServiceProcess());
    services.identifier = "com.tarnwey.desktop";
    // The clock reads this desk's own field, so moving time is a plain addition to now. The lambda
    // holds the desk's address, so a desk must stay where it was built.
    services.now = [this] { return now; };
  }

  std::expected<bool, std::string> notify(NotifyAttentionArgs args) { return notify_attention(desktop->attention(), services, args); }
  // The language file is read when a message is made, so a test may call this at any point and
  // later messages change to English. Without the file they are Chinese.
  void english() { testing::write_file(data.path() / "ui-language.txt", "en"); }

  // Declared first so that it is destroyed last: the folder outlives the desktop that was given
  // its path.
  TempDir data;
  std::shared_ptr<FakeNotificationBackend> backend;
  std::shared_ptr<DesktopState> desktop;
  AttentionServices services;
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

// The target and count are judged before the kind, which the third case shows by having both
// wrong: "workflow:" has no id and "Approval" has a capital, and the target's message wins. Counts
// 0 and 10,001 lie just outside the accepted range.
TEST(NotifyAttention, RejectsInTheOrderOfItsChecksInBothLanguages) {
  struct Case {
    const char* name;
    NotifyAttentionArgs args;
    const char* chinese;
    const char* english;
  };
  const std::vector<Case> cases = {
      {"count 0", {key, "approval", 0, false}, "通知目标无效", "Invalid notification target"},
      {"count 10,001", {key, "approval", 10001, false}, "通知目标无效", "Invalid notification target"},
      {"a bad target before a bad kind", {"workflow:", "Approval", 1, false}, "通知目标无效", "Invalid notification target"},
      {"Approval", {key, "Approval", 1, false}, "通知类型无效", "Invalid notification type"},
  };
  for (const bool english : {false, true}) {
    AttentionDesk desk;
    if (english) desk.english();
    for (const auto& c : cases) EXPECT_EQ(desk.notify(c.args).error(), english ? c.english : c.chinese) << c.name;
    // The arguments are valid here, so the identifier alone causes this refusal.
    desk.services.identifier = "com.tarnwey.conversationpreview";
    EXPECT_EQ(desk.notify({key, "approval", 1, false}).error(),
              english ? "This is a separate preview. Verify system notifications in the installed application"
                      : "当前是独立预览，系统通知请在正式安装版验证");
    EXPECT_TRUE(desk.backend->shown().empty());
  }
}

// The calls come at 0 s, 1 s, 1.999 s and 2 s; the middle two answer false, which is a success
// without a toast and not an error. The window runs from the toast that was shown: if a suppressed
// call restarted it, the last call would come only 1 ms into a new window and be dropped.
TEST(NotifyAttention, ShowsAtMostOneToastEveryTwoSecondsFromTheConfirmedOne) {
  AttentionDesk desk;
  EXPECT_EQ(desk.notify({key, "approval", 1, false}), true);
  desk.now += 1s;
  EXPECT_EQ(desk.notify({key, "approval", 1, true}), false);
  desk.now += 999ms;
  EXPECT_EQ(desk.notify({key, "approval", 1, true}), false);
  desk.now += 1ms;
  // A different target and kind share the same window, so this call passes only because the full
  // two seconds are over.
  EXPECT_EQ(desk.notify({"attention", "completed", 1, true}), true);

  const auto shown = desk.backend->shown();
  ASSERT_EQ(shown.size(), 2U);
  EXPECT_EQ(shown[0].target, key);
  EXPECT_EQ(shown[0].title, "Tarnwey · 有任务等待审批");
  EXPECT_EQ(shown[0].body, "打开工作区查看任务并处理。");
  EXPECT_FALSE(shown[0].silent);
  EXPECT_EQ(shown[1].title, "Tarnwey · 任务已确认完成");
  EXPECT_TRUE(shown[1].silent);
}

// A count of 1 gives a title naming the kind, and a larger count gives the number instead, so
// "failed" with 3 reads as updates on 3 tasks. The clock moves 2 s between calls, or the later
// toasts would be suppressed. 10000 is the largest count accepted.
TEST(NotifyAttention, TitlesNameTheKindOrTheCountInTheUiLanguage) {
  AttentionDesk desk;
  desk.english();
  EXPECT_EQ(desk.notify({key, "failed", 3, false}), true);
  desk.now += 2s;
  EXPECT_EQ(desk.notify({key, "input", 1, false}), true);
  desk.now += 2s;
  EXPECT_EQ(desk.notify({key, "interrupted", 10000, false}), true);
  const auto shown = desk.backend->shown();
  ASSERT_EQ(shown.size(), 3U);
  EXPECT_EQ(shown[0].title, "Tarnwey · Updates on 3 tasks");
  EXPECT_EQ(shown[0].body, "Open the workspace to view and handle the task.");
  EXPECT_EQ(shown[1].title, "Tarnwey · A task needs an answer");
  EXPECT_EQ(shown[2].title, "Tarnwey · Updates on 10000 tasks");

  AttentionDesk chinese;
  EXPECT_EQ(chinese.notify({key, "failed", 3, false}), true);
  EXPECT_EQ(chinese.backend->shown().at(0).title, "Tarnwey · 3 项任务有新进展");
}

// Whatever goes wrong in the toast step, the caller gets one fixed text and not the backend's own
// words such as "server said no".
TEST(NotifyAttention, EveryToastFailureIsOneMessageAndLeavesTheWindowWhereItWas) {
  const std::string unavailable = "Windows 通知暂不可用，请检查应用安装和系统通知设置";
  AttentionDesk failing({.start_outcome = {}, .show_outcome = std::unexpected("server said no")});
  EXPECT_EQ(failing.notify({key, "review", 1, false}).error(), unavailable);
  // Only a confirmed toast sets the time. If a failure set it, a retry within two seconds would
  // answer false as if a toast had just been shown.
  EXPECT_EQ(*failing.desktop->last_toast_at.lock(), std::nullopt);

  AttentionDesk none({}, false);
  EXPECT_EQ(none.notify({key, "review", 1, false}).error(), unavailable);

  // The toast takes 1500 ms and the activator waits 1 s for the reply, so this request times out.
  AttentionDesk slow({.start_outcome = {}, .show_outcome = {}, .show_delay = 1500ms});
  EXPECT_EQ(slow.notify({key, "review", 1, false}).error(), unavailable);

  AttentionDesk stopped;
  // The get throws if the desk holds a reason string, so this line also requires that the
  // activator started. Stopping it first makes the request meet an activator that has already
  // ended.
  std::get<std::shared_ptr<NotificationActivator>>(stopped.desktop->notification_activator)->stop();
  stopped.english();
  EXPECT_EQ(stopped.notify({key, "review", 1, false}).error(),
            "Windows notifications are unavailable. Check the app installation and system notification settings");
}

TEST(NotifyAttention, APoisonedLockIsReportedAndStays) {
  AttentionDesk desk;
  // The guard is a temporary released at the end of this statement, so the command can take the
  // lock again below.
  desk.desktop->last_toast_at.lock().mark_poisoned();
  // The second round shows that reporting the poisoned lock does not clear it.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(desk.notify({key, "approval", 1, false}).error(), "通知状态暂时不可用");
  EXPECT_TRUE(desk.backend->shown().empty());
}

TEST(TakeNotificationTarget, GivesTheTargetOnceAndReportsAPoisonedSlot) {
  AttentionDesk desk;
  *desk.desktop->notification_target->lock() = key;
  EXPECT_EQ(take_notification_target(desk.desktop->attention()).value(), std::optional<std::string>(key));
  // Taking empties the slot, so a second take succeeds with no value. An error is kept for a
  // poisoned slot, as below.
  EXPECT_EQ(take_notification_target(desk.desktop->attention()).value(), std::nullopt);
  desk.desktop->notification_target->lock().mark_poisoned();
  EXPECT_EQ(take_notification_target(desk.desktop->attention()).error(), "通知状态暂时不可用");
  desk.english();
  EXPECT_EQ(take_notification_target(desk.desktop->attention()).error(), "Notification state is temporarily unavailable");
}

using SoundAnswered = std::expected<void, std::string>;

// The command's answer, once it has given one.
struct SoundCall {
  // The callback holds this object's address and may run long after the constructor, when the
  // player tells its outcome. A call must therefore stay in place and alive until it is answered.
  SoundCall(const AttentionDesk& desk, testing::FakeSoundPlayer& player, std::string_view sound) {
    play_completion_sound(desk.desktop->data_dir, player, sound, [this](SoundAnswered answer) {
      ++answers;
      // The parameter hides the member of the same name, so this-> is needed to store the answer.
      this->answer = std::move(answer);
    });
  }
  std::optional<SoundAnswered> answer;
  // Counted separately because a second answer would silently overwrite the first in the optional.
  int answers = 0;
};

// Starting a clip and answering the command are two steps: the player gets the clip's bytes at
// once, but the answer waits for tell(). That lets a failed start reach the caller as an error.
TEST(PlayCompletionSound, AClipIsAnsweredOnceThePlayerTellsHowItsStartWent) {
  AttentionDesk desk;
  testing::FakeSoundPlayer player;
  for (const auto id : completion_clip_ids) {
    SoundCall call(desk, player, id);
    EXPECT_FALSE(call.answer) << id << " answered before its start was told";
    const auto clip = completion_clip(id);
    ASSERT_TRUE(clip);
    EXPECT_EQ(player.playing(), std::vector<std::uint8_t>(clip->begin(), clip->end())) << id;
    // tell() returns how many waiting starts it reported, here the one just made.
    EXPECT_EQ(player.tell(), 1);
    EXPECT_EQ(call.answer, SoundAnswered()) << id;
    EXPECT_EQ(call.answers, 1);
  }

  player.outcome = std::unexpected("no audio output accepted the clip");
  SoundCall refused(desk, player, "bell");
  // The call was made while the stored language was still Chinese, yet the answer must be English,
  // so the text cannot be prepared when the clip is requested.
  desk.english();  // the text is made when the answer is, in the language stored then
  player.tell();
  ASSERT_TRUE(refused.answer);
  EXPECT_EQ(*refused.answer,
            std::unexpected(std::string("The sound could not play. Check your system volume and try Preview sound.")));
  testing::write_file(desk.data.path() / "ui-language.txt", "zh-CN");
  SoundCall chinese(desk, player, "chime");
  player.tell();
  EXPECT_EQ(*chinese.answer, std::unexpected(std::string("提示音未播放，请检查系统音量并点击试听。")));
}

// Here tell() is not needed for an answer. "off" succeeds and stops the player, while a word must
// match a clip id exactly: a capital, a trailing space or an empty word is refused.
TEST(PlayCompletionSound, OffAndWordsThatNameNoClipAreAnsweredAtOnce) {
  AttentionDesk desk;
  testing::FakeSoundPlayer player;
  SoundCall off(desk, player, "off");
  EXPECT_EQ(off.answer, SoundAnswered());
  EXPECT_EQ(player.playing(), std::nullopt);
  EXPECT_EQ(player.stops(), 1);
  for (const char* word : {"Bell", "", "bell ", "none"}) {
    SoundCall call(desk, player, word);
    EXPECT_EQ(call.answer, std::unexpected(std::string("提示音选项无效"))) << word;
  }
  desk.english();
  // The temporary lives to the end of this statement, which is enough because a refused word is
  // answered inside the constructor.
  EXPECT_EQ(SoundCall(desk, player, "Bell").answer, std::unexpected(std::string("Invalid sound option")));
  EXPECT_EQ(player.tell(), 0) << "no clip was asked for";
}

// The commands as the page calls them.
class AttentionCommandTable : public testing::DesktopFixture {};

// Checks the path from a page call through the table to each command: how JSON arguments arrive,
// and how a result or error goes back as resolved or rejected.
TEST_F(AttentionCommandTable, RoutesTheThreeCommandsToTheirBodies) {
  auto page = main_window();
  auto player = std::make_shared<testing::FakeSoundPlayer>();
  shell.registry().manage(std::make_shared<AttentionServices>(
      AttentionServices{.identifier = "com.tarnwey.desktop", .sound = player}));

  // No activator in this desktop: the valid call reaches the toast step and fails there.
  auto notify = finish_task_call(shell.page_call(page, "notify_attention", {{"target", key}, {"kind", "approval"}, {"count", 1}}));
  EXPECT_EQ(notify.rejected, "Windows 通知暂不可用，请检查应用安装和系统通知设置");
  // A null silent is accepted like an absent one, as the refusal is about the kind and not about
  // the arguments.
  auto bad_kind = finish_task_call(shell.page_call(page, "notify_attention", {{"target", key}, {"kind", "x"}, {"count", 1}, {"silent", nullptr}}));
  EXPECT_EQ(bad_kind.rejected, "通知类型无效");

  *state->notification_target->lock() = "attention";
  // Results come back as JSON text, so a target keeps its quotes and an empty slot reads as null.
  EXPECT_EQ(shell.page_call(page, "take_notification_target")->outcome().resolved, "\"attention\"");
  EXPECT_EQ(shell.page_call(page, "take_notification_target")->outcome().resolved, "null");

  // A clip's call is answered once the player tells how its start went, not before.
  auto chime = shell.page_call(page, "play_completion_sound", {{"sound", "chime"}});
  EXPECT_TRUE(player->playing());
  EXPECT_FALSE(chime->outcome().settled());
  player->tell();
  EXPECT_EQ(chime->outcome().resolved, "null");
  player->outcome = std::unexpected("no audio output accepted the clip");
  auto bell = shell.page_call(page, "play_completion_sound", {{"sound", "bell"}});
  player->tell();
  EXPECT_EQ(bell->outcome().rejected, "提示音未播放，请检查系统音量并点击试听。");
  // The rejection must settle the call exactly once, even though the request and the player's
  // report come at different times.
  EXPECT_EQ(bell->outcome().answers, 1);
  EXPECT_EQ(shell.page_call(page, "play_completion_sound", {{"sound", "Bell"}})->outcome().rejected, "提示音选项无效");
}

// A toast request for which no thread can be created answers at once, as when the line is full;
// the line is not left busy, so the next request is made.
TEST_F(AttentionCommandTable, AToastWithoutAThreadIsRefusedAndTheNextOneIsMade) {
  auto page = main_window();
  shell.registry().manage(std::make_shared<AttentionServices>(
      AttentionServices{.identifier = "com.tarnwey.desktop", .sound = std::make_shared<testing::FakeSoundPlayer>()}));
  const nlohmann::json args = {{"target", key}, {"kind", "approval"}, {"count", 1}};
  // From here no thread can be created for a waiting command, until the flag is cleared.
  waiting_threads.failing = true;
  // This text differs from the toast step's own failure below, which shows that the command's body
  // did not run.
  EXPECT_EQ(finish_task_call(shell.page_call(page, "notify_attention", args)).rejected, "通知状态暂时不可用");
  EXPECT_EQ(waiting_threads.failed, 1);
  waiting_threads.failing = false;
  // No activator in this desktop: a request that runs reaches the toast step and fails there.
  EXPECT_EQ(finish_task_call(shell.page_call(page, "notify_attention", args)).rejected,
            "Windows 通知暂不可用，请检查应用安装和系统通知设置");
}

}  // namespace
}  // namespace tarnwey
