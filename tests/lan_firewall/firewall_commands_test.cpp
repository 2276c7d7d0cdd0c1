// The two firewall commands on the fake platform, through the command table: one at a time, the
// flag clear on every way out and before the answer, the caller check first.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "desktop/command_table.h"
#include "desktop/desktop_state.h"
#include "fakes/fake_firewall.h"
#include "lan_firewall/firewall_commands.h"
#include "fakes/fake_native_dialogs.h"
#include "fakes/fake_shell_launch.h"
#include "fakes/fake_window_shell.h"
#include "native_async/async_runtime.h"
#include "support/test_support.h"

namespace tarnwey::testing {
namespace {

using namespace std::chrono_literals;

// The origin that the state records for the service and that the main window loads; the caller
// check compares against it, port included.
constexpr const char* service_origin = "http://127.0.0.1:50123";

// Set up as the desktop's set-up leaves things, with `node` as the runtime's program (an existing
// file unless a test removes it) and the service record holding no process.
class FirewallCommands : public ::testing::Test {
 protected:
  // Everything the commands look up is registered before the first page call. The registry
  // receives a copy of `flag`, while the tests read and set the busy value through the fixture's
  // own, so both copies must lead to the same value.
  FirewallCommands() {
    write_file(node, "");
    state = std::make_shared<DesktopState>(std::string("no toasts here"), node, service_origin, data.path(),
                                           make_notification_target_slot(), ServiceProcess());
    shell.registry().manage(state);
    shell.registry().manage<FirewallOperations>(firewall);
    shell.registry().manage(std::make_shared<FirewallBusyFlag>(flag));
    shell.set_page_call_handler(make_page_call_handler(builtin_permission_tables(), make_command_dispatcher(environment)));
    page = shell.add_window("main", std::string(service_origin) + "/");
  }

  // Sends the call from the main window unless another one is given.
  std::shared_ptr<FakeReplySink> call(const std::string& command, const nlohmann::json& args,
                                      const platform::WindowRef* from = nullptr) {
    return shell.page_call(from ? *from : page, command, args);
  }
  std::shared_ptr<FakeReplySink> inspect() { return call("inspect_lan_firewall", {{"port", 49200}}); }
  std::shared_ptr<FakeReplySink> repair() { return call("repair_lan_firewall", {{"allowPublic", true}}); }

  // Serves the caller checks on this (the main) thread until the call is answered.
  CallOutcome finish(const std::shared_ptr<FakeReplySink>& sink) {
    // A call that is never answered ends the wait after 20 seconds and comes back unsettled, so
    // the test fails instead of hanging.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!sink->outcome().settled() && std::chrono::steady_clock::now() < give_up) {
      // The wait is short because the answer may come from another thread without anything being
      // posted here; the loop then looks at the outcome again.
      if (shell.wait_for_posted(20ms)) shell.run_posted();
    }
    return sink->outcome();
  }

  // The next firewall call stops inside the fake until `let_go`, as a repair at the prompt does.
  void hold_next_call() {
    // Fresh promises for each hold, since a promise can be set only once. The callback keeps its
    // own shared pointers, so it stays valid if these members are replaced.
    entered_ = std::make_shared<std::promise<void>>();
    released_ = std::make_shared<std::promise<void>>();
    firewall->on_call = [entered = entered_, released = released_](const std::string&) {
      entered->set_value();
      released->get_future().wait();
    };
  }
  bool wait_until_held() {
    // A promise hands out its future once, so this may be called once per hold.
    auto entered = entered_->get_future();
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < give_up) {
      if (entered.wait_for(0ms) == std::future_status::ready) return true;
      // The held call cannot reach the fake before its caller check has run on this thread, so
      // waiting without serving posted work would run into the time limit.
      if (shell.wait_for_posted(10ms)) shell.run_posted();
    }
    return false;
  }
  void let_go() { released_->set_value(); }

  TempDir data;
  // Built from `data`, which therefore has to be declared first.
  std::filesystem::path node = data / "node.exe";
  FakeWindowShell shell;
  FakeNativeDialogs dialogs;
  AsyncRuntime runtime;
  FakeShellLaunch launch;
  // Takes the four members above, so it must stay below them: members are built in the order of
  // declaration and destroyed in reverse.
  CommandEnvironment environment{shell, dialogs, runtime, launch};
  std::shared_ptr<DesktopState> state;
  std::shared_ptr<FakeFirewall> firewall = std::make_shared<FakeFirewall>();
  FirewallBusyFlag flag;
  platform::WindowRef page;

 private:
  std::shared_ptr<std::promise<void>> entered_;
  std::shared_ptr<std::promise<void>> released_;
};

TEST_F(FirewallCommands, InspectionAnswersTheReportWithSortedKeysForTheServiceProgram) {
  // The keys are out of order at both levels, so the answer shows that nested objects are sorted
  // too.
  firewall->report = nlohmann::json::parse(R"({"program":"x","checkedAt":"t","profiles":[{"udp":"a","name":"Public"}]})");
  const auto outcome = finish(inspect());
  ASSERT_TRUE(outcome.resolved) << outcome.rejected.value_or("");
  EXPECT_EQ(*outcome.resolved, R"({"checkedAt":"t","profiles":[{"name":"Public","udp":"a"}],"program":"x"})");
  // The port is the caller's 49200; the 0 is the process id, as the service record holds no
  // process.
  EXPECT_EQ(firewall->calls(), std::vector<std::string>{"inspect " + node.string() + " 49200 0"});
  EXPECT_FALSE(flag.busy->load());
}

TEST_F(FirewallCommands, RepairAsksForRepairWithTheUsersConsent) {
  const auto outcome = finish(repair());
  // The answer is JSON text, so a repair without a result resolves to the word null and not to an
  // absent value.
  EXPECT_EQ(outcome.resolved, "null");
  EXPECT_EQ(firewall->calls(), std::vector<std::string>{"elevated repair " + node.string() + " public=true"});
  firewall->elevated_outcome = std::unexpected(FirewallError::cancelled);
  EXPECT_EQ(finish(call("repair_lan_firewall", {{"allowPublic", false}})).rejected, "firewall_cancelled");
  EXPECT_EQ(firewall->calls().back(), "elevated repair " + node.string() + " public=false");
}

TEST_F(FirewallCommands, OneAtATimeAndTheNextCallAfterAnAnswerIsAdmitted) {
  // Either command may be the one in progress, and in both orders it has to keep out both an
  // inspection and a repair.
  for (const bool repair_first : {false, true}) {
    SCOPED_TRACE(repair_first ? "a repair waits at the prompt" : "an inspection runs");
    hold_next_call();
    const auto first = repair_first ? repair() : inspect();
    ASSERT_TRUE(wait_until_held());
    // The first call is still inside the fake here. These two are answered all the same, which
    // shows that a busy call is turned away rather than queued.
    EXPECT_EQ(finish(inspect()).rejected, "firewall_busy");
    EXPECT_EQ(finish(repair()).rejected, "firewall_busy");
    EXPECT_FALSE(first->outcome().settled()) << "the running call goes on undisturbed";
    let_go();
    const auto answered = finish(first);
    EXPECT_TRUE(answered.resolved) << answered.rejected.value_or("");
    EXPECT_FALSE(flag.busy->load()) << "clear by the time the answer arrives";
    // The callback has to go before the next call: its promise is already set, and setting it a
    // second time would throw inside the fake.
    firewall->on_call = nullptr;
    EXPECT_TRUE(finish(repair_first ? inspect() : repair()).resolved);
  }
}

TEST_F(FirewallCommands, AMissingProgramIsRefusedBeforeAnyPrompt) {
  std::filesystem::remove(node);
  EXPECT_EQ(finish(repair()).rejected, "firewall_runtime_missing");
  std::filesystem::create_directory(node);  // a folder is no program either
  EXPECT_EQ(finish(repair()).rejected, "firewall_runtime_missing");
  // The fake records elevated starts as well, so an empty list means that neither attempt reached
  // the prompt.
  EXPECT_TRUE(firewall->calls().empty());
  EXPECT_FALSE(flag.busy->load());
}

TEST_F(FirewallCommands, ARefusedCallerLeavesTheFlagAlone) {
  // The capability set admits any loopback port; the caller check admits only the service's.
  const platform::WindowRef other = shell.add_window("main", "http://127.0.0.1:50999/");
  // With the flag set, the rejection must still be the caller's and not `firewall_busy`, which
  // shows that the caller is checked first. The flag must also stay set, or a refused window could
  // end another call's turn.
  flag.busy->store(true);  // as if a call of the main window ran
  EXPECT_EQ(finish(call("inspect_lan_firewall", {{"port", 1}}, &other)).rejected, "拒绝来自非应用窗口的原生操作");
  EXPECT_TRUE(flag.busy->load());
  // The same with the flag clear: a refused call must not leave it set, as that would block the
  // main window's calls.
  flag.busy->store(false);
  EXPECT_EQ(finish(call("repair_lan_firewall", {{"allowPublic", true}}, &other)).rejected,
            "拒绝来自非应用窗口的原生操作");
  EXPECT_FALSE(flag.busy->load());
  EXPECT_TRUE(firewall->calls().empty());
}

TEST_F(FirewallCommands, APoisonedServiceLockMakesTheInspectionUnavailable) {
  // The guard lives only for this statement, so the lock is free again but poisoned when the
  // inspection takes it to read the process id.
  state->service.lock().mark_poisoned();
  EXPECT_EQ(finish(inspect()).rejected, "firewall_unavailable");
  EXPECT_FALSE(flag.busy->load());
  EXPECT_TRUE(firewall->calls().empty());
  // The repair does not read the process id.
  EXPECT_EQ(finish(repair()).resolved, "null");
}

TEST_F(FirewallCommands, WorkThatEndsAbnormallyHasItsOwnCode) {
  // The exception leaves the work without a result. An inspection then answers
  // `firewall_inspection_failed` and a repair `firewall_result_unknown`, and the flag has to be
  // cleared on this way out too.
  firewall->on_call = [](const std::string&) { throw std::runtime_error("ended abnormally"); };
  EXPECT_EQ(finish(inspect()).rejected, "firewall_inspection_failed");
  EXPECT_FALSE(flag.busy->load());
  // The callback still throws here. Had the inspection left the flag set, this would be
  // `firewall_busy`.
  EXPECT_EQ(finish(repair()).rejected, "firewall_result_unknown");
  EXPECT_FALSE(flag.busy->load());
}

TEST_F(FirewallCommands, ErrorsOfTheOperationsAreTheRejection) {
  firewall->report = std::unexpected(FirewallError::inspection_failed);
  EXPECT_EQ(finish(inspect()).rejected, "firewall_inspection_failed");
  // The expected text comes from to_string, so the page receives the same code that the error type
  // defines.
  for (const FirewallError error : {FirewallError::rule_conflict, FirewallError::elevation_failed,
                                    FirewallError::result_unknown, FirewallError::unavailable}) {
    firewall->elevated_outcome = std::unexpected(error);
    EXPECT_EQ(finish(repair()).rejected, to_string(error));
  }
}

}  // namespace
}  // namespace tarnwey::testing
