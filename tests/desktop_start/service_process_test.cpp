/*
 * Tests the life of the background service: the environment it receives, its start and its stop.
 * settings_with gives fixed folders and short limits, and the fake processes record the launch,
 * the input received and the kills, from which the tests read the outcome. A stop first asks
 * whether the child has ended, then sends one shutdown line, polls through the grace period and
 * kills the child if it is still there. Later tests put the child on a simulated clock to play out
 * the real limits. Destroying a ServiceProcess also stops its child, so the inner scopes in these
 * tests are part of what they check.
 */
#include "desktop/service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "fakes/fake_child_process.h"
#include "fakes/fake_pipe.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;

// The map moves into the returned function, which therefore depends on nothing of the caller's. An
// unset name gives nullopt, distinct from a variable set to an empty text, and names are compared
// with their case. std::less<> lets find take the string_view without building a string.
std::function<std::optional<std::string>(std::string_view)> environment_of(
    std::map<std::string, std::string, std::less<>> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The short limits keep the tests quick: a child that ignores the shutdown line costs about 200 ms
// before the kill instead of the default 8 s.
ServiceLaunchSettings settings_with(std::map<std::string, std::string, std::less<>> variables, bool preview = false) {
  ServiceLaunchSettings settings;
  settings.runtime_folder = "/opt/tarnwey/runtime";
  settings.data_dir = "/home/u/data";
  settings.preview = preview;
  settings.environment_variable = environment_of(std::move(variables));
  settings.stop_timings.grace = 200ms;
  settings.stop_timings.poll = 10ms;
  settings.stop_timings.after_kill = 1s;
  return settings;
}

TEST(ServiceEnvironment, HoldsOnlyTheAllowedNamesInOrderWithTheRuntimeFirstOnPath) {
  fakes::FakeChildProcesses processes;
  auto environment = service_environment(
      processes, settings_with({{"HTTP_PROXY", "http://proxy:3128"},
                                {"TEMP", "/tmp/t"},
                                {"HOME", "/home/u"},
                                {"PATH", "/usr/bin::/bin"},
                                {"SECRET_TOKEN", "no"},
                                {"TARNWEY_DISCOVERY_PORT", "5353"},
                                {"http_proxy", "lower case is another name"}}));
  ASSERT_TRUE(environment);
  // The order is not the map's, which would put HOME first and TEMP last of these four.
  // SECRET_TOKEN is not an allowed name, the discovery port belongs to the preview build, and
  // http_proxy differs in case. The empty entry in "/usr/bin::/bin" disappears; on POSIX it would
  // mean the current directory.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"TEMP", "/tmp/t"},
      {"HTTP_PROXY", "http://proxy:3128"},
      {"HOME", "/home/u"},
      {"PATH", "/opt/tarnwey/runtime:/usr/bin:/bin"},
      {"PORT", "0"},
      {"TARNWEY_DESKTOP", "1"},
      {"TARNWEY_DATA_DIR", "/home/u/data"},
  };
  EXPECT_EQ(*environment, expected);
}

TEST(ServiceEnvironment, ThePreviewBuildAlsoPassesTheDiscoverySettings) {
  fakes::FakeChildProcesses processes;
  auto environment = service_environment(
      processes, settings_with({{"TARNWEY_DISCOVERY_FALLBACK", "1"}, {"TARNWEY_DISCOVERY_PORT", "5353"}}, true));
  ASSERT_TRUE(environment);
  ASSERT_GE(environment->size(), 2u);
  using Variable = std::pair<std::string, std::string>;
  // The port comes before the fallback, although the map holds them the other way round.
  EXPECT_EQ((*environment)[0], Variable("TARNWEY_DISCOVERY_PORT", "5353"));
  EXPECT_EQ((*environment)[1], Variable("TARNWEY_DISCOVERY_FALLBACK", "1"));
  EXPECT_EQ((*environment)[2].first, "PATH");
  EXPECT_EQ((*environment)[2].second, "/opt/tarnwey/runtime");  // no PATH of ours: the runtime alone
}

TEST(ServiceStart, RunsTheEntryScriptOnTheRuntimesNodeInTheRuntimeFolder) {
  fakes::FakeChildProcesses processes;
  auto started = start_service(processes, settings_with({}));
  ASSERT_TRUE(started);
  const auto& launch = processes.last_start()->launch;
  EXPECT_EQ(launch.program, std::filesystem::path("/opt/tarnwey/runtime/node"));
  // A relative path, which finds the script only because the working directory is the runtime
  // folder.
  EXPECT_EQ(launch.arguments, std::vector<std::string>{"server/desktop-entry.mjs"});
  EXPECT_EQ(launch.working_directory, std::filesystem::path("/opt/tarnwey/runtime"));
  EXPECT_TRUE(started->output);
  EXPECT_TRUE(started->error);
  EXPECT_EQ(started->service.id(), processes.last_start()->child->id());
}

// With a program that cannot be run there is no child to stop. With a missing pipe the child is
// already running when the fault is noticed, and must be ended before the error is returned.
TEST(ServiceStart, FailuresGiveTheirTextsAndStopAChildThatStarted) {
  struct Case {
    const char* name;
    std::function<void(fakes::FakeServiceScript&)> arrange;
    std::string text;
    bool child_started;
  } cases[] = {
      {"no program",
       [](auto& script) { script.start_error = std::make_error_code(std::errc::no_such_file_or_directory); },
       std::make_error_code(std::errc::no_such_file_or_directory).message(), false},
      {"no output pipe", [](auto& script) { script.gives_output_pipe = false; }, "后台输出不可用", true},
      {"no error pipe", [](auto& script) { script.gives_error_pipe = false; }, "后台错误流不可用", true},
  };
  for (auto& c : cases) {
    fakes::FakeChildProcesses processes;
    c.arrange(processes.script);
    auto started = start_service(processes, settings_with({}));
    ASSERT_FALSE(started) << c.name;
    EXPECT_EQ(started.error(), c.text) << c.name;
    // last_start is null when no process came into being, so this check also guards the
    // dereferences below.
    ASSERT_EQ(processes.last_start() != nullptr, c.child_started) << c.name;
    if (c.child_started) {
      EXPECT_TRUE(processes.last_start()->child->ended()) << c.name;
      // A failed start ends its child with the usual shutdown line.
      EXPECT_EQ(processes.last_start()->received_input, "shutdown\n") << c.name;
    }
  }
}

TEST(ServiceStart, APathThatCannotBeJoinedFailsBeforeAnythingStarts) {
  fakes::FakeChildProcesses processes;
  auto settings = settings_with({});
  // A colon separates the entries of PATH, so this folder would be read as two. The environment is
  // built before the launch, which is why no process has been recorded.
  settings.runtime_folder = "/opt/a:b/runtime";
  auto started = start_service(processes, settings);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "path segment contains separator `:`");
  EXPECT_EQ(processes.last_start(), nullptr);
}

TEST(StopRuntime, AServiceThatHasEndedIsAskedNothing) {
  fakes::FakeChildProcesses processes;
  processes.script.exits_at_once = true;
  processes.script.exit_code = 3;
  auto started = start_service(processes, settings_with({}));
  ASSERT_TRUE(started);
  // The child must be over before the stop begins; otherwise the stop could still find it running
  // and send the line.
  ASSERT_TRUE(processes.last_start()->child->wait_ended(5s));
  EXPECT_EQ(stop_runtime(started->service).value(), 3);
  EXPECT_TRUE(started->service.has_input());  // nothing was taken or written
  EXPECT_EQ(processes.last_start()->child->kill_count(), 0);
}

TEST(StopRuntime, ACooperativeServiceGetsOneShutdownLineAndIsNeverKilled) {
  fakes::FakeChildProcesses processes;
  auto started = start_service(processes, settings_with({}));
  ASSERT_TRUE(started);
  EXPECT_EQ(stop_runtime(started->service).value(), 0);
  EXPECT_EQ(processes.last_start()->received_input, "shutdown\n");
  // The stop takes the input away to write the line, so a repeated stop has nothing left to write
  // to.
  EXPECT_FALSE(started->service.has_input());
  EXPECT_EQ(processes.last_start()->child->kill_count(), 0);
  // A second stop finds the service ended and returns its status again.
  EXPECT_EQ(stop_runtime(started->service).value(), 0);
}

TEST(StopRuntime, AServiceThatIgnoresTheRequestIsKilledAfterTheGracePeriod) {
  fakes::FakeChildProcesses processes;
  processes.script.honours_shutdown = false;
  auto started = start_service(processes, settings_with({}));
  ASSERT_TRUE(started);
  // 128 plus the signal number, as shells report it: SIGKILL is 9, which gives 137.
  EXPECT_EQ(stop_runtime(started->service).value(), 128 + 9);
  EXPECT_EQ(processes.last_start()->child->kill_count(), 1);
}

TEST(StopRuntime, TheGracePeriodIsMeasuredOnTheInjectedClock) {
  fakes::FakeChildProcesses processes;
  processes.script.honours_shutdown = false;
  auto settings = settings_with({});
  // A clock that has already run past the deadline at its second reading: no wait at all.
  auto readings = std::make_shared<int>(0);
  settings.stop_timings.grace = 1h;
  // Reading n gives n times 2 h. The first, 0 h, puts the deadline at 1 h; the second, 2 h, is
  // past it. A stop on the real clock would wait the whole hour. The counter is shared so that
  // copies of the function go on counting together.
  settings.stop_timings.now = [readings] {
    return std::chrono::steady_clock::time_point{} + (*readings)++ * std::chrono::hours(2);
  };
  auto started = start_service(processes, settings);
  ASSERT_TRUE(started);
  EXPECT_EQ(stop_runtime(started->service).value(), 128 + 9);
}

// A child that never ends on its own and lives on a simulated clock: each wait moves the clock on
// by the time waited, so the real grace period is played out without real waiting.
class ChildOnASimulatedClock final : public platform::ChildProcess {
 public:
  // How far the clock moves on a wait of `limit`: all of it, or less when a wait wakes early.
  explicit ChildOnASimulatedClock(std::function<std::chrono::steady_clock::duration(std::chrono::milliseconds)> advance,
                                  bool dies_on_kill = true)
      : advance_(std::move(advance)), dies_on_kill_(dies_on_kill) {}

  std::chrono::steady_clock::time_point now() const { return clock_; }
  std::uint32_t id() const override { return 77; }
  // Logs the limit, moves the clock, then answers. The end is reported only after a kill, and not
  // even then if dies_on_kill is false; nullopt means still running.
  std::expected<std::optional<platform::ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) override {
    waits.push_back(limit);
    clock_ += advance_(limit);
    return killed_at && dies_on_kill_ ? std::optional<platform::ExitStatus>(128 + 9) : std::nullopt;
  }
  std::error_code kill_tree() override {
    // Keeps the moment of the first kill, while the counter below takes in repeated ones.
    if (!killed_at) killed_at = clock_;
    ++kills;
    return {};
  }

  // The limits asked for, in order: the first question, the polls, then the wait after the kill.
  std::vector<std::chrono::milliseconds> waits;
  std::optional<std::chrono::steady_clock::time_point> killed_at;
  int kills = 0;

 private:
  std::function<std::chrono::steady_clock::duration(std::chrono::milliseconds)> advance_;
  bool dies_on_kill_;
  // The starting point does not matter, as the tests compare differences.
  std::chrono::steady_clock::time_point clock_{std::chrono::hours(1)};
};

TEST(StopRuntime, TheKillComesExactlyWhenTheRealGracePeriodHasPassedOnTheClock) {
  struct Case {
    const char* name;
    // With 30 ms per wait, 266 waits reach 7980 ms; with 70 ms, 114 waits reach the same. In both
    // cases the last poll must be cut to the 20 ms that remain, or the clock could pass 8000 ms
    // before the kill.
    std::function<std::chrono::steady_clock::duration(std::chrono::milliseconds)> advance;
  } cases[] = {
      {"every wait runs its full length", [](std::chrono::milliseconds limit) { return limit; }},
      {"waits wake early", [](std::chrono::milliseconds limit) { return std::min(limit, 30ms); }},
      {"waits wake at odd moments", [](std::chrono::milliseconds limit) { return std::min(limit, 70ms); }},
      // Part of a millisecond is left at the last poll: still time to wait, not a passed limit.
      {"waits wake half a millisecond early",
       [](std::chrono::milliseconds limit) {
         // 80 waits of 100 ms move the clock 7960 ms, and the next, cut to 40 ms, brings it to
         // 7999.5 ms. The half millisecond left must be rounded up to a wait of 1 ms, which moves
         // the clock to 8000 ms exactly. A limit of 0 is handled apart, since subtracting from it
         // would turn the clock back.
         return limit > 0ms ? std::chrono::steady_clock::duration(limit - 500us) : std::chrono::steady_clock::duration(0);
       }},
  };
  for (auto& c : cases) {
    auto owned = std::make_unique<ChildOnASimulatedClock>(c.advance);
    // Stays valid after the move below: the service owns the child until the end of the iteration.
    // The clock function reads the same child.
    auto* child = owned.get();
    fakes::FakePipe input;
    StopTimings timings;  // the real limits: 8 s of grace, polled every 100 ms
    ASSERT_EQ(timings.grace, 8000ms);
    ASSERT_EQ(timings.poll, 100ms);
    timings.now = [child] { return child->now(); };
    ServiceProcess service(std::move(owned), input.writer(), timings);
    // The first question waits 0 ms and leaves the clock alone, so the grace period counts from
    // this moment.
    const auto asked_at = child->now();

    EXPECT_EQ(stop_runtime(service).value(), 128 + 9) << c.name;
    ASSERT_TRUE(child->killed_at) << c.name;
    EXPECT_EQ(child->kills, 1) << c.name;
    // Not a moment early, and no later than the poll that reaches the limit.
    EXPECT_EQ(*child->killed_at - asked_at, 8000ms) << c.name;
    // At least the first question, one poll and the wait after the kill; the loop below looks at
    // what lies between the first and the last.
    ASSERT_GE(child->waits.size(), 3u) << c.name;
    EXPECT_EQ(child->waits.front(), 0ms) << c.name;  // the first question only asks
    // Every wait inside the grace period is at most one poll long.
    for (std::size_t i = 1; i + 1 < child->waits.size(); ++i) {
      EXPECT_GT(child->waits[i], 0ms) << c.name << " wait " << i;
      EXPECT_LE(child->waits[i], 100ms) << c.name << " wait " << i;
    }
    EXPECT_EQ(child->waits.back(), timings.after_kill) << c.name;  // the bounded wait after the kill
  }
}

// Hands every question to a child the test keeps, so it can be read after the record is gone.
class ChildSharedWithTheTest final : public platform::ChildProcess {
 public:
  explicit ChildSharedWithTheTest(std::shared_ptr<ChildOnASimulatedClock> inner) : inner_(std::move(inner)) {}
  std::uint32_t id() const override { return inner_->id(); }
  std::expected<std::optional<platform::ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) override {
    return inner_->wait_for(limit);
  }
  std::error_code kill_tree() override { return inner_->kill_tree(); }

 private:
  std::shared_ptr<ChildOnASimulatedClock> inner_;
};

TEST(StopRuntime, AProcessThatOutlivesItsForcedEndIsGivenUpNotStoppedAgain) {
  auto child = std::make_shared<ChildOnASimulatedClock>([](std::chrono::milliseconds limit) { return limit; },
                                                        /*dies_on_kill=*/false);
  fakes::FakePipe input;
  StopTimings timings;
  timings.now = [child] { return child->now(); };
  std::size_t waits_of_the_stop = 0;
  {
    ServiceProcess service(std::make_unique<ChildSharedWithTheTest>(child), input.writer(), timings);
    // The bounded wait after the kill ran out as well, so there is no exit status to give, only an
    // error.
    EXPECT_EQ(stop_runtime(service).error(), std::make_error_code(std::errc::timed_out));
    EXPECT_FALSE(service.holds_process());
    // Counted before the closing brace, where the destructor runs; a second stop there would add
    // waits to the child's log.
    waits_of_the_stop = child->waits.size();
  }
  // Releasing the record spent no second grace period and no second kill on it.
  EXPECT_EQ(child->kills, 1);
  EXPECT_EQ(child->waits.size(), waits_of_the_stop);
}

TEST(StopRuntime, ReleasingTheRecordStopsTheService) {
  fakes::FakeChildProcesses processes;
  {
    // Owns the service, so leaving this scope releases it without a call to stop_runtime. The fake
    // keeps the child for the checks that follow.
    auto started = start_service(processes, settings_with({}));
    ASSERT_TRUE(started);
  }
  EXPECT_TRUE(processes.last_start()->child->ended());
  EXPECT_EQ(processes.last_start()->received_input, "shutdown\n");
}

TEST(StopRuntime, ARecordWithoutAProcessAnswersAnError) {
  ServiceProcess empty;
  EXPECT_FALSE(stop_runtime(empty));
  EXPECT_EQ(empty.id(), 0u);
}

}  // namespace
}  // namespace tarnwey
