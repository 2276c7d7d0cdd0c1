#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "desktop_update/update_state.h"

namespace tarnwey::testing {
namespace {

constexpr const char* foreign_window = "拒绝来自非应用窗口的原生操作";

class CommandTable : public DesktopFixture {};

TEST_F(CommandTable, RefusesMistypedArgumentsBeforeTheCallerCheck) {
  // The page is on another port: the capability set admits it, the caller check would not, so
  // any argument refusal seen here came first.
  auto stranger = main_window("http://127.0.0.1:50999/");
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"set_desktop_language", {{"locale", 5}}, "locale"},
      {"set_desktop_theme", nlohmann::json::object(), "theme"},
      {"reveal_task_file", {{"path", nullptr}}, "path"},
      {"open_task_file_with", {{"path", "/tmp/a"}, {"application", false}}, "application"},
      {"inspect_lan_firewall", {{"port", 65536}}, "port"},
      {"inspect_lan_firewall", {{"port", "80"}}, "port"},
      {"repair_lan_firewall", {{"allowPublic", 1}}, "allowPublic"},
      {"notify_attention", {{"target", "attention"}, {"kind", "done"}, {"count", 3.0}}, "count"},
      {"notify_attention", {{"target", "attention"}, {"kind", "done"}, {"count", -1}}, "count"},
      {"notify_attention", {{"target", "attention"}, {"kind", "done"}, {"count", 1}, {"silent", "no"}}, "silent"},
      {"notify_attention", {{"target", 7}, {"kind", "done"}, {"count", 1}}, "target"},
      {"play_completion_sound", nlohmann::json::array(), "sound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    auto outcome = finish_task_call(shell.page_call(stranger, c.command, c.args));
    ASSERT_TRUE(outcome.rejected.has_value());
    EXPECT_TRUE(outcome.rejected->starts_with("invalid args")) << *outcome.rejected;
    EXPECT_NE(outcome.rejected->find("`" + c.key + "`"), std::string::npos) << *outcome.rejected;
    EXPECT_NE(outcome.rejected->find("`" + c.command + "`"), std::string::npos) << *outcome.rejected;
    EXPECT_EQ(outcome.answers, 1);
  }
  auto missing = shell.page_call(stranger, "set_desktop_theme", nlohmann::json::object())->outcome();
  EXPECT_TRUE(missing.rejected->ends_with("missing required key theme")) << *missing.rejected;
}

TEST_F(CommandTable, AcceptsWellTypedArgumentsAndIgnoresExtraKeys) {
  auto stranger = main_window("http://127.0.0.1:50999/");
  const nlohmann::json base = {{"target", "attention"}, {"kind", "done"}};
  std::vector<nlohmann::json> accepted;
  for (const nlohmann::json& extra :
       {nlohmann::json{{"count", 0}}, nlohmann::json{{"count", 20000}, {"silent", nullptr}},
        nlohmann::json{{"count", 4294967295ULL}, {"silent", true}},
        nlohmann::json{{"count", 1}, {"silent", false}, {"unexpected", {1, 2}}}}) {
    auto args = base;
    args.update(extra);
    accepted.push_back(args);
  }
  for (const auto& args : accepted) {
    SCOPED_TRACE(args.dump());
    // Reaching the caller check shows that the layer took the arguments.
    EXPECT_EQ(finish_task_call(shell.page_call(stranger, "notify_attention", args)).rejected, foreign_window);
  }
  EXPECT_EQ(shell.page_call(stranger, "set_desktop_language", {{"locale", "en"}, {"extra", 1}})->outcome().rejected,
            foreign_window);
}

TEST_F(CommandTable, UpdateCommandsWithoutAnUpdateStateRefuseAsUnavailable) {
  auto page = main_window();
  const std::vector<std::pair<std::string, nlohmann::json>> calls = {
      {"desktop_update_snapshot", {}},
      {"check_desktop_update", {}},
      {"skip_desktop_update", {}},
      {"download_desktop_update", {}},
      {"cancel_desktop_update", {}},
      {"install_desktop_update", {}},
      {"confirm_desktop_startup", {}},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command);
    auto outcome = finish_task_call(shell.page_call(page, command, args.is_null() ? nlohmann::json::object() : args));
    EXPECT_EQ(outcome.rejected, "not available in this build");
    EXPECT_EQ(outcome.answers, 1);
  }
}

// A build without a release host: every operation is refused, the snapshot and the cancel
// answer, and there is nothing to confirm.
TEST_F(CommandTable, UpdateCommandsAnswerFromTheUpdateState) {
  shell.registry().manage(update::load_update_state(data.path(), "com.tarnwey.desktop", "0.1.35", ""));
  auto page = main_window();
  for (const std::string command :
       {"check_desktop_update", "skip_desktop_update", "download_desktop_update", "install_desktop_update"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(finish_task_call(shell.page_call(page, command, nlohmann::json::object())).rejected, "update_disabled");
  }
  const auto snapshot = finish_task_call(shell.page_call(page, "desktop_update_snapshot", nlohmann::json::object()));
  ASSERT_TRUE(snapshot.resolved.has_value());
  EXPECT_EQ(nlohmann::json::parse(*snapshot.resolved)["phase"], "disabled");
  EXPECT_EQ(nlohmann::json::parse(*snapshot.resolved)["currentVersion"], "0.1.35");
  const auto cancelled = finish_task_call(shell.page_call(page, "cancel_desktop_update", nlohmann::json::object()));
  EXPECT_EQ(nlohmann::json::parse(*cancelled.resolved)["revision"], 1);
  EXPECT_EQ(finish_task_call(shell.page_call(page, "confirm_desktop_startup", nlohmann::json::object())).resolved, "true");
}

TEST_F(CommandTable, AConfirmationOverlappingAnotherUpdateOperationIsBusy) {
  const auto state = update::load_update_state(data.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
  shell.registry().manage(state);
  auto page = main_window();
  auto slot = update::begin_update_operation(*state);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(finish_task_call(shell.page_call(page, "confirm_desktop_startup", nlohmann::json::object())).rejected,
            "update_busy");
  // A confirmed start answers true at once, without the slot (still held here).
  state->startup_confirmed.store(true);
  EXPECT_EQ(finish_task_call(shell.page_call(page, "confirm_desktop_startup", nlohmann::json::object())).resolved,
            "true");
}

TEST_F(CommandTable, TaskCommandsCheckTheCallerThroughTheEventLoop) {
  auto page = main_window();
  auto inline_call = shell.page_call(page, "desktop_info");
  EXPECT_TRUE(inline_call->outcome().settled()) << "a main-thread command answers before the table returns";

  auto task_call = shell.page_call(page, "confirm_desktop_startup");
  ASSERT_TRUE(shell.wait_for_posted()) << "the task asks the loop for the page's address";
  EXPECT_FALSE(task_call->outcome().settled());
  EXPECT_EQ(shell.run_posted(), 1);
  ASSERT_TRUE(task_call->wait());
  EXPECT_EQ(task_call->outcome().rejected, "not available in this build");
}

TEST_F(CommandTable, ATaskThatCannotStartIsStillAnswered) {
  auto page = main_window();
  runtime.stop();  // no task can start any more
  auto call = shell.page_call(page, "confirm_desktop_startup");
  ASSERT_TRUE(call->outcome().settled()) << "the call was left without an answer";
  EXPECT_EQ(call->outcome().rejected, "the async runtime has stopped");
  EXPECT_EQ(call->outcome().answers, 1);
}

TEST_F(CommandTable, OnlyExactNamesAreCommands) {
  auto page = main_window();
  for (const char* name : {"Desktop_info", "desktop_info ", "desktop_inf", "DESKTOP_INFO", ""}) {
    SCOPED_TRACE(name);
    auto sink = std::make_shared<FakeReplySink>();
    NativeCall call{name, nlohmann::json::object(), page, platform::Reply(sink), {}};
    EXPECT_FALSE(dispatch_native_command(environment, call));
    EXPECT_FALSE(call.reply.answered()) << "a call handed back stays the shell's to answer";
  }
}

TEST_F(CommandTable, CallWithoutWindowOrStateIsRefused) {
  auto sink = std::make_shared<FakeReplySink>();
  NativeCall windowless{"desktop_info", nlohmann::json::object(), std::nullopt, platform::Reply(sink), {}};
  EXPECT_TRUE(dispatch_native_command(environment, windowless));
  ASSERT_TRUE(sink->outcome().rejected.has_value());

  FakeWindowShell bare;  // nothing registered yet
  CommandEnvironment bare_environment{bare, dialogs, runtime, launch};
  auto page = bare.add_window("main", std::string(service_origin) + "/");
  auto bare_sink = std::make_shared<FakeReplySink>();
  NativeCall early{"set_desktop_theme", {{"theme", "dark"}}, page, platform::Reply(bare_sink), {}};
  EXPECT_TRUE(dispatch_native_command(bare_environment, early));
  ASSERT_TRUE(bare_sink->outcome().rejected.has_value());
  EXPECT_FALSE(std::filesystem::exists(data.path() / "ui-theme.txt"));
}

}  // namespace
}  // namespace tarnwey::testing
