// The local service's start, ready line and stop against the real stand-in service.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include <signal.h>

#include "common/strict_json.h"
#include "common/try.h"
#include "desktop/service_address.h"
#include "desktop/service_process.h"
#include "desktop/service_ready.h"
#include "desktop/setup_desktop.h"
#include "fakes/fake_known_folders.h"
#include "fakes/fake_window_shell.h"
#include "platform/child_process.h"
#include "platform/folder_lock.h"
#include "platform/shell_launch.h"
#include "support/installation.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::TestInstallation;

using Environment = std::map<std::string, std::string, std::less<>>;

// The map is moved into the returned function, so the lookup stays valid after the caller's
// environment is gone. The transparent comparator of Environment lets a string_view be looked up
// without building a string.
std::function<std::optional<std::string>(std::string_view)> lookup_in(Environment environment) {
  return [environment = std::move(environment)](std::string_view name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

// HOME needs a fallback because getenv may give null, from which no std::string can be made.
Environment ordinary_environment() {
  return {{"HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root"}, {"PATH", "/usr/local/bin:/usr/bin:/bin"}};
}

// The wait after the forced end only guards against a hang here: how soon a killed tree is gone
// is the machine's business, not what these tests check.
StopTimings hang_guarded(StopTimings timings) {
  timings.after_kill = testing::program_hang_limit;
  return timings;
}

// Shortens just the grace period, so that tests of a service that ignores the request reach the
// forced end after 300 ms.
StopTimings short_stop() {
  StopTimings timings;
  timings.grace = 300ms;
  return hang_guarded(timings);
}

// Looks for the file before the deadline, so a file already there counts even with a limit of
// zero. It tells that the file exists, not that its content is complete.
bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// One service started the way set-up starts it, its output threads running.
struct LiveService {
  // Members are destroyed in reverse order: the receiver and the service go before the process
  // facility that started them, and the installation they use goes last.
  TestInstallation installation;
  std::unique_ptr<platform::ChildProcesses> processes = platform::make_child_processes(testing::built_program_folder());
  std::optional<ServiceProcess> service;
  std::optional<ReadyReceiver> receiver;

  // Throws when a step fails, because GoogleTest's fatal assertions cannot be used in a
  // constructor; the framework reports the exception as the test's failure. A test body therefore
  // begins with a started service, though not yet a ready one.
  explicit LiveService(const nlohmann::json& faults, StopTimings timings = short_stop(),
                       Environment environment = ordinary_environment()) {
    // Set before start_service, since the service may already be running when that returns.
    installation.set_process_faults(faults);
    ServiceLaunchSettings settings;
    settings.runtime_folder = installation.runtime();
    settings.data_dir = installation.data_dir();
    settings.environment_variable = lookup_in(std::move(environment));
    settings.stop_timings = std::move(timings);
    auto started = start_service(*processes, settings);
    if (!started) throw std::runtime_error(started.error());
    auto channel = make_ready_channel();
    // The sender and both streams move to the output threads and the receiver stays here. This is
    // what lets ready() learn that reading has stopped as well as get an address.
    if (!start_service_output_threads(std::move(channel.sender), std::move(started->output), std::move(started->error)))
      throw std::runtime_error("no output threads");
    service.emplace(std::move(started->service));
    receiver.emplace(std::move(channel.receiver));
  }
  std::expected<std::string, ReadyWaitFailure> ready(std::chrono::milliseconds limit = 30s) {
    return receiver->receive(limit);
  }
  // A wait of zero is a poll: value() throws if the wait itself failed, and an empty result inside
  // it means the process has not ended.
  bool runs() { return !service->process()->wait_for(0ms).value(); }
};

TEST(LiveServiceProcess, TheReadyLineGivesTheAddressWithoutItsLineEnd) {
  for (const char* line_end : {"\n", "\r\n"}) {
    LiveService live(nlohmann::json{{"lineEnd", line_end}});
    auto address = live.ready();
    ASSERT_TRUE(address);
    EXPECT_TRUE(check_service_address(*address)) << *address;
    // Checks that the stop succeeds, not with which status: under the short grace a slow machine
    // may turn it into a forced end.
    EXPECT_TRUE(stop_runtime(*live.service));
  }
}

TEST(LiveServiceProcess, AServiceWithoutAReadyLineIsWaitedForUntilTheLimit) {
  // The space after the marker word is missing, so this is no ready line. The service runs on with
  // its output open, which is why the wait ends by time and not with reader_stopped.
  LiveService live(nlohmann::json{{"readyLine", "TARNWEY_DESKTOP_READY{url}"}});
  EXPECT_EQ(live.ready(1500ms).error(), ReadyWaitFailure::timed_out);
  EXPECT_TRUE(live.runs());
}

TEST(LiveServiceProcess, OnlyTheFirstReadyLineCounts) {
  // The second line names a fixed address, so taking the last line instead of the first would show
  // as port 50000.
  LiveService live(nlohmann::json{{"secondReadyLine", "TARNWEY_DESKTOP_READY http://127.0.0.1:50000"},
                                  {"longLineBytes", 200000}});
  auto address = live.ready();
  ASSERT_TRUE(address);
  EXPECT_NE(*address, "http://127.0.0.1:50000");
  EXPECT_TRUE(check_service_address(*address));
}

TEST(LiveServiceProcess, TheWaitEndsAtOnceWhenTheReaderStops) {
  // Neither a service that exits nor one whose output is not UTF-8 is waited for until the limit.
  for (const auto& faults : {nlohmann::json{{"exitAtOnce", 3}}, nlohmann::json{{"invalidUtf8", "before"}}}) {
    LiveService live(faults);
    // The error tells the two ends apart: a wait that ran through its 60 s would give timed_out
    // instead.
    EXPECT_EQ(live.ready(60s).error(), ReadyWaitFailure::reader_stopped) << faults.dump();
  }
}

TEST(LiveServiceProcess, OutputAfterTheReadyLineIsDrainedEvenWhenItIsNotUtf8) {
  // 1 << 20 is 1,048,576 bytes, sixteen times the usual 64 KiB of a Linux pipe. Bytes that are not
  // UTF-8 stop the reader when they come before the ready line; after it they must not stop the
  // draining.
  LiveService live(nlohmann::json{{"invalidUtf8", "after"}, {"outputAfterReady", 1 << 20}});
  ASSERT_TRUE(live.ready());
  // A megabyte on each stream fills the pipes many times over: only drained pipes let it finish.
  EXPECT_TRUE(wait_for_file(live.installation.data_dir() / "output-written", 20s));
  EXPECT_TRUE(live.runs());
  EXPECT_EQ(stop_runtime(*live.service).value(), 0);
}

TEST(LiveServiceProcess, TheServiceSeesOnlyTheAllowedEnvironment) {
  auto environment = ordinary_environment();
  // Has an empty entry at the start, in the middle and at the end. An empty PATH entry means the
  // current folder, so the service's PATH must not keep them.
  environment["PATH"] = ":/usr/bin::/bin:";
  environment["HTTP_PROXY"] = "http://proxy.invalid:3128";
  environment["SECRET_TOKEN"] = "must not pass";
  environment["DISPLAY"] = ":99";
  LiveService live(nlohmann::json{{"environmentFile", "environment.json"}}, short_stop(), environment);
  ASSERT_TRUE(live.ready());
  auto seen = nlohmann::json::parse(testing::read_file(live.installation.data_dir() / "environment.json"));
  // Compared as a whole object, so one variable too many fails as surely as a missing one.
  // HTTP_PROXY passes, SECRET_TOKEN and DISPLAY do not, and the runtime folder comes first in
  // PATH, ahead of /usr/bin and /bin.
  const nlohmann::json expected = {
      {"HOME", environment["HOME"]},
      {"HTTP_PROXY", "http://proxy.invalid:3128"},
      {"PATH", live.installation.runtime().string() + ":/usr/bin:/bin"},
      {"PORT", "0"},
      {"TARNWEY_DATA_DIR", live.installation.data_dir().string()},
      {"TARNWEY_DESKTOP", "1"},
  };
  EXPECT_EQ(seen, expected);
}

TEST(LiveServiceProcess, TheTokenFileIsPrivate) {
  LiveService live(nlohmann::json::object());
  ASSERT_TRUE(live.ready());
  const auto token = live.installation.data_dir() / "desktop-auth-token.txt";
  const auto permissions = std::filesystem::status(token).permissions();
  // The mask keeps the nine permission bits, so this asks for exactly 0600: read and write for the
  // owner, nothing for group or others.
  EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_GE(testing::read_file(token).size(), 32u);
}

TEST(LiveServiceProcess, AMissingRuntimeFailsWithTheSystemsText) {
  TestInstallation installation;
  // Removing the program makes the start itself fail, so the error comes from start_service and
  // not from a later wait for the ready line.
  std::filesystem::remove(installation.runtime() / "node");
  auto processes = platform::make_child_processes(testing::built_program_folder());
  ServiceLaunchSettings settings;
  settings.runtime_folder = installation.runtime();
  settings.data_dir = installation.data_dir();
  settings.environment_variable = lookup_in(ordinary_environment());
  auto started = start_service(*processes, settings);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST(LiveStopRuntime, ACooperativeServiceEndsOnTheRequestWithoutBeingKilled) {
  // Uses the default timings rather than short_stop, so that a loaded machine does not turn an
  // ordinary end into a kill after 300 ms.
  LiveService live(nlohmann::json::object(), StopTimings{});
  ASSERT_TRUE(live.ready());
  EXPECT_EQ(stop_runtime(*live.service).value(), 0);
  EXPECT_TRUE(live.installation.service_processes().empty());
  EXPECT_EQ(stop_runtime(*live.service).value(), 0);  // asked again: the kept status
}

TEST(LiveStopRuntime, AServiceThatHasEndedIsAskedNothing) {
  LiveService live(nlohmann::json{{"exitAtOnce", 3}});
  ASSERT_FALSE(live.ready());
  // The reader can stop before the process has ended, so its end is awaited here; otherwise
  // stop_runtime might still find it running and send the request.
  ASSERT_TRUE(live.service->process()->wait_for(10s).value());
  EXPECT_EQ(stop_runtime(*live.service).value(), 3);
  // The input is still held, which shows that stop_runtime returned the status 3 without using it
  // for a request.
  EXPECT_TRUE(live.service->has_input());
}

TEST(LiveStopRuntime, AServiceThatIgnoresTheRequestIsKilledWithWhatItStarted) {
  struct Case {
    const char* name;
    nlohmann::json grandchild;
  } cases[] = {
      {"a child in its process group", true},
      {"a child that called setsid", "setsid"},
      {"a child in its own session whose parent has ended", "orphan"},
  };
  // The cases get harder to reach. A signal to the process group would find the first child; the
  // second has left the group and session; the third has also lost the parent through which it
  // could be found.
  for (const auto& c : cases) {
    LiveService live(nlohmann::json{{"ignoreShutdown", true}, {"grandchild", c.grandchild}});
    ASSERT_TRUE(live.ready()) << c.name;
    // Read right after the ready line without waiting, so the service must have written the file
    // before it reports ready.
    const auto grandchild = std::stoi(testing::read_file(live.installation.data_dir() / "grandchild.pid"));
    ASSERT_TRUE(testing::process_runs(grandchild)) << c.name;
    // A process ended by a signal is reported as 128 plus the signal's number, as shells do:
    // SIGKILL is 9, so 137.
    EXPECT_EQ(stop_runtime(*live.service).value(), 128 + SIGKILL) << c.name;
    // The kill reaches the whole tree at once; the grandchild may take a moment to go.
    for (int i = 0; i < 100 && testing::process_runs(grandchild); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(testing::process_runs(grandchild)) << c.name;
    // Gone for good: nothing handed to this process is left as a zombie.
    for (int i = 0; i < 100 && ::kill(grandchild, 0) == 0; ++i) std::this_thread::sleep_for(20ms);
    // Signal 0 sends nothing and checks that the id exists. It still succeeds for a zombie, so its
    // failure shows that the process was reaped and not just ended.
    EXPECT_NE(::kill(grandchild, 0), 0) << c.name << ": left unreaped";
    EXPECT_TRUE(live.installation.service_processes().empty()) << c.name;
  }
}

TEST(LiveStopRuntime, TheRealGracePeriodEndsWithTheKill) {
  // Keeps the default grace, which is the thing measured, and lengthens just the wait after the
  // kill.
  LiveService live(nlohmann::json{{"ignoreShutdown", true}}, hang_guarded(StopTimings{}));
  ASSERT_TRUE(live.ready());
  // Taken before the call, so the measured time includes the whole grace. It is checked as a lower
  // bound, since a loaded machine may add to it.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(stop_runtime(*live.service).value(), 128 + SIGKILL);
  // The service had its whole grace period before the kill.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, StopTimings{}.grace);
}

// What the desktop opens for the user lives beside the service, never below it: the service's
// forced end leaves it running, and once it ends nothing of it stays behind as our zombie.
TEST(LiveStopRuntime, ProgramsStartedForTheUserOutliveTheServicesForcedEnd) {
  // The orphan has its own session and no living parent in the service's tree, so it is the
  // hardest process to tell from the user's program: the stop must end one and spare the other.
  LiveService live(nlohmann::json{{"ignoreShutdown", true}, {"grandchild", "orphan"}});
  ASSERT_TRUE(live.ready());
  const auto grandchild = std::stoi(testing::read_file(live.installation.data_dir() / "grandchild.pid"));

  testing::FakeWindowShell shell;
  auto launch = platform::make_shell_launch(shell);
  const auto browser = live.installation.root() / "browser";
  const auto pid_file = live.installation.root() / "browser.pid";
  const std::string pid_text = pid_file.string();
  // The id is written to a temporary file and then renamed, so once browser.pid exists it is
  // complete. The exec keeps the shell's id, so the number goes on naming the sleeping program,
  // and the 120 s bound what a failed test leaves running.
  testing::write_file(browser, "#!/bin/sh\necho $$ > '" + pid_text + ".tmp'\nmv '" + pid_text + ".tmp' '" + pid_text +
                                   "'\nexec sleep 120\n");
  std::filesystem::permissions(browser, std::filesystem::perms(0755));
  ASSERT_TRUE(launch->start_program(browser, "https://example.invalid/"));
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(pid_file); }));
  const auto program = std::stoi(testing::read_file(pid_file));

  EXPECT_EQ(stop_runtime(*live.service).value(), 128 + SIGKILL);
  // The service's tree, what escaped its session included, has ended and has been reaped...
  EXPECT_NE(::kill(grandchild, 0), 0);
  EXPECT_TRUE(live.installation.service_processes().empty());
  // ...while the user's program runs on.
  EXPECT_TRUE(testing::process_runs(program));

  ::kill(program, SIGTERM);
  // As long as the ended program is a zombie, signal 0 still finds it, so this waits for the
  // reaping and not merely for the end.
  EXPECT_TRUE(testing::eventually([&] { return ::kill(program, 0) != 0; })) << "the ended program was never reaped";
  EXPECT_EQ(testing::zombie_children(), 0);
}

// The whole set-up on the real process facility, with the installation and the dialog faked.
struct LiveSetup {
  // The registry, which holds the started service after a successful run, is declared after the
  // process facility and the installation and so is destroyed before them.
  TestInstallation installation;
  std::unique_ptr<platform::ChildProcesses> processes = platform::make_child_processes(testing::built_program_folder());
  fakes::FakeKnownFolders folders;
  StateRegistry registry;
  std::vector<std::string> dialogs;
  // Kept as a member so that the lock lasts beyond setup_desktop, for as long as this object
  // lives.
  std::unique_ptr<platform::FolderLock> data_lock;

  std::expected<void, std::string> run(const nlohmann::json& faults) {
    installation.set_process_faults(faults);
    folders.executable = installation.executable();
    auto environment = ordinary_environment();
    // The data directory reaches set-up through the environment lookup, the same way a user's
    // setting would; SetupSettings is given none here.
    environment["TARNWEY_DATA_DIR"] = installation.data_dir().string();
    // The callbacks left empty are steps these tests do without;
    // ASuccessfulStartRecordsTheRunningPair relies on set-up succeeding when they are absent.
    SetupServices services{
        .processes = *processes,
        .folders = folders,
        .registry = registry,
        .environment_variable = lookup_in(environment),
        .show_startup_failure = [this](const std::string&, const std::string& message) { dialogs.push_back(message); },
        .start_notification_activator = {},
        .register_update_state = {},
        .lock_data_directory = [this](const std::filesystem::path& folder)
            -> std::expected<void, platform::FolderLockFailure> {
          // On failure TRY returns the lock's error from the lambda and data_lock stays as it was;
          // on success the lock is kept here and the caller learns just that it worked.
          data_lock = TRY(platform::lock_folder(folder));
          return {};
        },
        .create_main_window = {},
        .start_update_check_loop = {},
        .prepare_main_window = {},
    };
    SetupSettings settings;
    settings.identifier = "com.tarnwey.desktop";
    settings.version = "0.1.35";
    settings.ready_wait = 20s;
    settings.stop_timings = short_stop();
    return setup_desktop(services, settings);
  }
};

TEST(LiveSetupDesktop, RefusedAddressesStopTheServiceAndShowTheCheckText) {
  const char* refused[] = {"https://127.0.0.1:50123", "http://127.0.0.2:50123", "http://127.0.0.1:49151",
                           "http://127.0.0.1:8080",   "{url}/",                 "{url}/app"};
  for (const char* address : refused) {
    LiveSetup setup;
    auto outcome = setup.run({{"readyLine", std::string("TARNWEY_DESKTOP_READY ") + address}});
    ASSERT_FALSE(outcome) << address;
    EXPECT_EQ(outcome.error(), service_address_refused) << address;
    // Compares the whole list, so a second dialog for the same failure would fail the test too.
    EXPECT_EQ(setup.dialogs, std::vector<std::string>{"Tarnwey 无法启动：本地服务地址校验失败"}) << address;
    EXPECT_TRUE(setup.installation.service_processes().empty()) << address;
  }
}

TEST(LiveSetupDesktop, AnEmptyAddressGivesTheParsersText) {
  LiveSetup setup;
  // The space after the marker is there, so this is a ready line with an empty address. The wait
  // succeeds and the failure comes from parsing, hence a text other than service_address_refused.
  auto outcome = setup.run({{"readyLine", "TARNWEY_DESKTOP_READY "}});
  ASSERT_FALSE(outcome);
  EXPECT_NE(outcome.error(), service_address_refused);
  EXPECT_FALSE(outcome.error().empty());
  EXPECT_TRUE(setup.installation.service_processes().empty());
}

TEST(LiveSetupDesktop, ASuccessfulStartRecordsTheRunningPair) {
  LiveSetup setup;
  ASSERT_TRUE(setup.run(nlohmann::json::object()));
  auto desktop = setup.registry.try_get<DesktopState>();
  ASSERT_TRUE(desktop);
  const auto text = testing::read_file(setup.installation.data_dir() / "desktop-runtime.json");
  auto record = parse_strict_json(text);
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["url"], desktop->app_origin);
  EXPECT_EQ((*record)["backendPID"], desktop->service.lock()->id());
  EXPECT_EQ((*record)["desktopPID"], ::getpid());
  EXPECT_EQ((*record)["version"], "0.1.35");
  // The parsed record hides order and layout, so the raw text is checked: the brace, the line end,
  // two spaces, the quoted name of twelve characters and the colon make 17.
  EXPECT_EQ(text.substr(0, 17), "{\n  \"backendPID\":");
  EXPECT_FALSE(text.ends_with('\n'));
  // The list must hold exactly the recorded service, so a second one left by the start would fail
  // here.
  EXPECT_EQ(setup.installation.service_processes(),
            std::vector<pid_t>{static_cast<pid_t>(desktop->service.lock()->id())});
  // Only that it stops: how (within the grace or ended) depends on the machine's load and is
  // the stop tests' concern.
  EXPECT_TRUE(stop_runtime(*desktop->service.lock()));
}

}  // namespace
}  // namespace tarnwey
