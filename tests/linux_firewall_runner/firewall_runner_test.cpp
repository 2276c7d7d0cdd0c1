// The runner against the fake Windows PowerShell, which checks the arguments, the encoded
// command, the config line and the script, logs the run and plays the scenario beside the
// program.
#include "lan_firewall/firewall_runner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "fakes/fake_firewall_host.h"
#include "support/installation.h"
#include "support/test_support.h"

namespace tarnwey::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The real facility, noting the id of every child it starts.
class RecordingProcesses final : public platform::ChildProcesses {
 public:
  std::expected<platform::StartedChild, std::error_code> start(const platform::ChildLaunch& launch) override {
    auto started = real_->start(launch);
    if (started) {
      std::lock_guard lock(mutex_);
      ids_.push_back(static_cast<pid_t>(started->process->id()));
    }
    return started;
  }
  std::string executable_file_name(std::string_view stem) const override { return real_->executable_file_name(stem); }
  std::span<const std::string_view> system_environment_names() const override {
    return real_->system_environment_names();
  }
  std::expected<std::string, std::string> search_path_with_first(
      const fs::path& first, const std::optional<std::string>& inherited) const override {
    return real_->search_path_with_first(first, inherited);
  }
  std::vector<pid_t> ids() const {
    std::lock_guard lock(mutex_);
    return ids_;
  }

 private:
  std::unique_ptr<platform::ChildProcesses> real_ = platform::make_child_processes({});
  mutable std::mutex mutex_;
  std::vector<pid_t> ids_;
};

// Whether `pid` has ended within a short while (a kill takes a moment to land).
bool ends_soon(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (!process_runs(pid)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class FirewallRunnerTest : public ::testing::Test {
 protected:
  FirewallRunnerTest() {
    write_file(program, "");
    host->folder = fs::path(TARNWEY_FAKE_SYSTEM_FOLDER);
    host->processes = processes.get();
  }

  FirewallRunner runner(InspectionLimits limits = {}) { return FirewallRunner(host, processes, std::move(limits)); }
  InspectionLimits short_deadline() {
    InspectionLimits limits;
    limits.deadline = 1500ms;
    return limits;
  }
  void play(const nlohmann::json& scenario) { write_file(folder / "fake-powershell.json", scenario.dump()); }
  std::vector<nlohmann::json> runs() const {
    std::vector<nlohmann::json> lines;
    if (!fs::exists(folder / "fake-powershell.log")) return lines;
    const std::string text = read_file(folder / "fake-powershell.log");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    return lines;
  }
  pid_t grandchild() const { return std::stoi(read_file(folder / "grandchild.pid")); }

  TempDir folder;
  fs::path program = folder / "node.exe";
  std::shared_ptr<RecordingProcesses> processes = std::make_shared<RecordingProcesses>();
  std::shared_ptr<FakeFirewallHost> host = std::make_shared<FakeFirewallHost>();
};

TEST_F(FirewallRunnerTest, TheReportComesBackParsedWithItsKeysSorted) {
  const auto report = runner().inspect_firewall(program, 49200, 4321);
  ASSERT_TRUE(report) << to_string(report.error());
  EXPECT_EQ(report->dump(), R"({"checkedAt":"2026-01-01T00:00:00.0000000Z","listener":"unknown","managedRuleCount":0,)"
                            R"("port":49200,"processId":4321,"program":")" + program.string() + "\"}");
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0]["action"], "inspect");
  EXPECT_EQ(runs()[0]["allowPublic"], false);
  ASSERT_EQ(processes->ids().size(), 1u);
  EXPECT_FALSE(process_runs(processes->ids()[0]));
}

TEST_F(FirewallRunnerTest, OnlyOneCleanJsonValueOfAtMostTheCapIsAccepted) {
  struct Case {
    const char* name;
    nlohmann::json scenario;
    bool accepted;
  };
  const Case cases[] = {
      {"exactly 65,536 bytes", {{"size", 65536}}, true},
      {"one byte more", {{"size", 65537}}, false},
      {"far more", {{"size", 1 << 20}}, false},
      {"trailing CR LF", {{"trailer", "\r\n"}}, true},
      {"trailing spaces, tabs and line ends", {{"trailer", " \t\r\n\n "}}, true},
      {"no output", {{"output", ""}}, false},
      {"a byte-order mark", {{"output", "\xEF\xBB\xBF{\"a\":1}"}}, false},
      {"text after the value", {{"output", "{\"a\":1}\r\nWARNING"}}, false},
      {"two values", {{"output", "{\"a\":1}{\"b\":2}"}}, false},
      {"a form feed after the value", {{"output", "{\"a\":1}\f"}}, false},
      {"escapes", {{"output", "{\"a\":\"\\u00ff\"}"}}, true},
      {"any JSON value", {{"output", "[1,2]"}}, true},
      {"exit 1 with a good report", {{"exit", 1}}, false},
  };
  for (const Case& c : cases) {
    play(c.scenario);
    const auto report = runner().inspect_firewall(program, 0, 0);
    EXPECT_EQ(report.has_value(), c.accepted) << c.name;
    if (!report) {
      EXPECT_EQ(report.error(), FirewallError::inspection_failed) << c.name;
    }
  }
}

// Past the deadline the child and whatever it started in its group are ended and reaped; the
// reader, not waited for, ends once the pipe breaks.
TEST_F(FirewallRunnerTest, AnInspectionPastTheDeadlineIsEndedWithEverythingItStarted) {
  play({{"sleepMs", 600000}, {"grandchild", true}});
  // The clock stands still until the grandchild exists, so that a slow start cannot let the
  // deadline pass before there is a grandchild to end; it notes when the deadline passed.
  const auto started = Clock::now();
  auto passed_at = std::make_shared<std::optional<Clock::time_point>>();
  InspectionLimits limits = short_deadline();
  limits.now = [started, passed_at, pid_file = folder / "grandchild.pid"] {
    if (!fs::exists(pid_file)) return started;
    const auto now = Clock::now();
    if (!*passed_at && now >= started + 1500ms) *passed_at = now;
    return now;
  };
  const auto report = runner(std::move(limits)).inspect_firewall(program, 0, 0);
  const auto returned = Clock::now();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), FirewallError::inspection_failed);
  ASSERT_TRUE(passed_at->has_value());
  // The child would sleep ten minutes: any return well short of that shows the deadline ended it,
  // and the margin leaves room for a loaded machine ending and reaping the group.
  EXPECT_LT(returned - **passed_at, 15s) << "shortly after the deadline";
  EXPECT_TRUE(ends_soon(grandchild()));
  ASSERT_EQ(processes->ids().size(), 1u);
  EXPECT_FALSE(process_runs(processes->ids()[0]));
}

// A child that exits while something it left behind holds the pipe: the deadline still holds
// for the output. (The clock stands still, so only the wait for the output can run out.)
TEST_F(FirewallRunnerTest, OutputHeldOpenAfterTheExitIsBoundByTheDeadline) {
  play({{"grandchild", true}});
  InspectionLimits limits = short_deadline();
  limits.now = [still = Clock::now()] { return still; };
  const auto report = runner(std::move(limits)).inspect_firewall(program, 0, 0);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), FirewallError::inspection_failed);
  EXPECT_EQ(runs().size(), 1u) << "the child ran to its end";
  EXPECT_TRUE(ends_soon(grandchild()));
}

// Without a reader nothing drains the pipe: the child is ended and reaped before the answer.
TEST_F(FirewallRunnerTest, AReaderThatCannotStartLeavesNoChildBehind) {
  play({{"sleepMs", 600000}});
  InspectionLimits limits;
  limits.start_thread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  const auto report = runner(std::move(limits)).inspect_firewall(program, 0, 0);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), FirewallError::inspection_failed);
  ASSERT_EQ(processes->ids().size(), 1u);
  EXPECT_FALSE(process_runs(processes->ids()[0]));
}

TEST_F(FirewallRunnerTest, NoSystemFolderOrNoPowerShellIsUnavailable) {
  host->folder.reset();
  EXPECT_EQ(runner().inspect_firewall(program, 0, 0).error(), FirewallError::unavailable);
  host->folder = folder.path();  // holds no WindowsPowerShell
  EXPECT_EQ(runner().inspect_firewall(program, 0, 0).error(), FirewallError::unavailable);
  EXPECT_TRUE(processes->ids().empty());
}

TEST_F(FirewallRunnerTest, ElevatedStartsThatFailMeanWhatTheyMean) {
  struct Case {
    platform::ElevatedRunFailure failure;
    FirewallError error;
  };
  const Case cases[] = {
      {platform::ElevatedRunFailure::cancelled, FirewallError::cancelled},
      {platform::ElevatedRunFailure::start_failed, FirewallError::elevation_failed},
      {platform::ElevatedRunFailure::no_process, FirewallError::result_unknown},
      {platform::ElevatedRunFailure::wait_failed, FirewallError::result_unknown},
  };
  for (const Case& c : cases) {
    host->elevated_failure = c.failure;
    const auto outcome = runner().run_firewall_elevated(program, "repair", false);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), c.error);
  }
  EXPECT_TRUE(runs().empty()) << "no script ran";
  const auto starts = host->elevated_starts();
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts[0].first, fs::path(TARNWEY_FAKE_SYSTEM_FOLDER) / "WindowsPowerShell/v1.0/powershell.exe");
  EXPECT_TRUE(starts[0].second.starts_with("-NoLogo -NoProfile -NonInteractive -EncodedCommand "));
}

TEST_F(FirewallRunnerTest, TheRepairScriptsExitCodeIsTheOutcome) {
  struct Case {
    int exit_code;
    std::optional<FirewallError> error;
  };
  const Case cases[] = {
      {0, std::nullopt},
      {12, FirewallError::rule_conflict},
      {13, FirewallError::runtime_missing},
      {14, FirewallError::repair_failed},
      {1, FirewallError::repair_failed},
  };
  for (const Case& c : cases) {
    play({{"repairExit", c.exit_code}});
    const auto outcome = runner().run_firewall_elevated(program, "repair", true);
    EXPECT_EQ(outcome ? std::nullopt : std::optional(outcome.error()), c.error) << c.exit_code;
  }
  const auto last = runs().back();
  EXPECT_EQ(last["action"], "repair");
  EXPECT_EQ(last["allowPublic"], true);
  EXPECT_EQ(last["port"], 0);
  EXPECT_EQ(last["processId"], 0);
}

// An action that is neither "repair" nor "remove" still gets the repair script, which refuses it.
TEST_F(FirewallRunnerTest, AnUnknownActionRunsTheRepairScript) {
  const auto outcome = runner().run_firewall_elevated(program, "delete", false);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), FirewallError::runtime_missing);
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0]["action"], "delete");
  EXPECT_TRUE(runner().run_firewall_elevated(program, "remove", false).has_value());
}

TEST_F(FirewallRunnerTest, TheRealDeadlineIsThirtyFiveSeconds) {
  play({{"sleepMs", 600000}});
  const auto started = Clock::now();
  const auto report = runner().inspect_firewall(program, 0, 0);
  const auto took = Clock::now() - started;
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), FirewallError::inspection_failed);
  EXPECT_GE(took, 35s);
  EXPECT_LT(took, 90s) << "ended by the deadline, not by the ten-minute child";
  ASSERT_EQ(processes->ids().size(), 1u);
  EXPECT_FALSE(process_runs(processes->ids()[0]));
}

}  // namespace
}  // namespace tarnwey::testing
