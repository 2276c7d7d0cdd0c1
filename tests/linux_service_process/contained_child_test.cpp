// Contained children and their supervisor: what a supervisor that does not report, or does not
// end, leaves behind; where the supervisor is looked for; and the tree's end when the program
// itself is killed. The fake supervisors are shell scripts that speak the supervisor's protocol
// (supervisor_protocol.h) as far as each test needs.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/linux/pinned_process.h"
#include "platform/linux/supervisor_protocol.h"
#include "support/installation.h"

extern char** environ;

namespace tarnwey::platform {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A folder holding `script` as the supervisor.
void install_fake_supervisor(const std::filesystem::path& folder, const std::string& script) {
  std::filesystem::create_directories(folder);
  const auto file = folder / supervisor::helper_file_name;
  testing::write_file(file, "#!/bin/sh\n" + script);
  std::filesystem::permissions(file, std::filesystem::perms(0755));
}

// The id a script wrote into `file` once the line is whole.
std::optional<pid_t> written_pid(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  const auto text = testing::read_file(file);
  if (!text.ends_with('\n')) return std::nullopt;
  return static_cast<pid_t>(std::stoi(text));
}

// Whether the process `pid` (not necessarily our child) ends within the hang guard.
bool ends(pid_t pid) {
  const auto process = pin_process(pid);
  return !process || wait_until_ended(*process, testing::program_hang_limit);
}

// Leaves nothing running after a failed test.
void kill_if_running(std::optional<pid_t> pid) {
  if (pid && testing::process_runs(*pid)) ::kill(*pid, SIGKILL);
}

ChildLaunch quiet_launch(const std::filesystem::path& program, std::vector<std::string> arguments) {
  ChildLaunch launch;
  launch.program = program;
  launch.arguments = std::move(arguments);
  launch.environment = {{"PATH", "/usr/bin:/bin"}};
  launch.input = ChildStream::null_device;
  launch.error = ChildStream::null_device;
  return launch;
}

ChildLaunch sleeper_in(const std::filesystem::path& folder) {
  auto launch = quiet_launch("/bin/sleep", {"300"});
  launch.working_directory = folder;
  launch.contain_tree = true;
  return launch;
}

// A supervisor that started its child but never reports is asked to end, so it ends the child
// too, and it is reaped. The report's deadline passes only once the child runs its own program
// (a shell's forked child that has not yet started it would take the signal for its parent's
// trap) and the supervisor knows its id.
TEST(ContainedChild, ASupervisorThatNeverReportsEndsWithItsChild) {
  TempDir dir;
  install_fake_supervisor(dir / "program", R"sh(trap 'kill "$child"; exit 0' TERM
cd "$1" && mkfifo started
sh -c 'echo $$ > started; exec sleep 300' & child=$!
read running < started
echo "$child" > child.tmp && mv child.tmp child.pid
while :; do wait; done
)sh");
  const auto child_file = dir / "child.pid";
  ContainmentTimings timings;
  timings.report_limit = 1000ms;
  timings.end_limit = testing::program_hang_limit;
  timings.recheck = 10ms;
  timings.now = [&] {
    const auto start = std::chrono::steady_clock::time_point();
    return written_pid(child_file) ? start + 1h : start;
  };
  auto processes = make_child_processes(dir / "program", timings);

  auto started = processes->start(sleeper_in(dir.path()));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), std::errc::timed_out);
  const auto child = written_pid(child_file);
  ASSERT_TRUE(child);
  EXPECT_TRUE(ends(*child)) << "the supervisor's child outlived the failed start";
  EXPECT_EQ(testing::zombie_children(), 0);
  kill_if_running(child);
}

// A supervisor that ignores both the closed socket and SIGTERM is forced once its time to end
// (the real one) has passed, and reaped: neither it nor its zombie stays behind.
TEST(ContainedChild, ASupervisorThatDoesNotEndIsForcedAndReaped) {
  TempDir dir;
  // Reports itself as the child: little-endian { started = 1, value = its id }.
  install_fake_supervisor(dir / "program", R"sh(trap '' TERM INT HUP
p=$$
printf "$(printf '\\001\\000\\000\\000\\%03o\\%03o\\%03o\\%03o' $((p & 255)) $((p >> 8 & 255)) $((p >> 16 & 255)) $((p >> 24 & 255)))" >&3
exec sleep 300
)sh");
  auto processes = make_child_processes(dir / "program");
  auto started = processes->start(sleeper_in(dir.path()));
  ASSERT_TRUE(started) << started.error().message();
  const auto supervisor = static_cast<pid_t>(started->process->id());
  ASSERT_TRUE(testing::process_runs(supervisor));

  started->process.reset();
  // Reaped: the id names nothing of ours any more.
  EXPECT_NE(::kill(supervisor, 0), 0) << "the supervisor was left running or as a zombie";
  EXPECT_EQ(testing::zombie_children(), 0);
  kill_if_running(supervisor);
}

// Without the program's folder a contained child does not start, and no file that happens to
// carry the supervisor's name in the working folder is run in its place.
TEST(ContainedChild, WithoutTheProgramsFolderNoSupervisorIsLookedFor) {
  TempDir dir;
  const auto marker = dir / "started-from-the-working-folder";
  const std::string script = "touch '" + marker.string() + "'\n";
  install_fake_supervisor(dir.path(), script);
  install_fake_supervisor(dir / "relative", script);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const char* folder : {"", "relative"}) {
    auto started = make_child_processes(folder)->start(sleeper_in(dir.path()));
    ASSERT_FALSE(started) << folder;
    EXPECT_EQ(started.error(), std::errc::no_such_file_or_directory) << folder;
    EXPECT_FALSE(std::filesystem::exists(marker)) << folder;
  }
  std::filesystem::current_path(previous);
}

// The program killed outright: the service's whole tree ends, what left its session included.
TEST(ContainedChild, TheWholeTreeEndsWhenTheProgramIsKilled) {
  TempDir dir;
  const std::string script =
      "sleep 300 & echo $! > grouped.pid\n"
      "setsid sh -c 'echo $$ > escaped.pid; exec sleep 301' &\n"
      "echo $$ > main.pid\n"
      "exec sleep 302\n";
  std::string probe = TARNWEY_CONTAINED_TREE_PROBE;
  std::string program_folder = testing::built_program_folder().string();
  std::string folder = dir.path().string();
  std::string script_text = script;
  char* argv[] = {probe.data(), program_folder.data(), folder.data(), script_text.data(), nullptr};
  pid_t program = 0;
  ASSERT_EQ(::posix_spawn(&program, probe.c_str(), nullptr, nullptr, argv, environ), 0);

  const char* names[] = {"grouped.pid", "escaped.pid", "main.pid"};
  const auto all_written = [&] {
    if (!std::filesystem::exists(dir / "started")) return false;
    for (const char* name : names) {
      if (!written_pid(dir / name)) return false;
    }
    return true;
  };
  const bool written = testing::eventually(all_written, testing::program_hang_limit);
  ::kill(program, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  ASSERT_TRUE(written);

  for (const char* name : names) {
    const auto pid = written_pid(dir / name);
    EXPECT_TRUE(ends(*pid)) << name;
    kill_if_running(pid);
  }
}

std::string everything_from(ByteReader& reader) {
  std::string text;
  char buffer[4096];
  while (true) {
    const auto got = reader.read(buffer);
    if (!got || *got == 0) return text;
    text.append(buffer, *got);
  }
}

// A mask line of "/proc/<pid>/status": bit n - 1 stands for signal n. All bits set when absent.
std::uint64_t signal_mask(const std::string& status, const std::string& name) {
  const auto line = status.find("\n" + name + ":\t");
  if (line == std::string::npos) return ~0ull;
  return std::stoull(status.substr(line + name.size() + 3, 16), nullptr, 16);
}

// glibc's own signals (32 and 33): posix_spawn leaves them ignored in every child, and the
// child's glibc takes them back at its start.
constexpr std::uint64_t glibc_internal_signals = (1ull << 31) | (1ull << 32);

// What this program ignores (here: SIGALRM) or blocks is never passed on: a plain child and a
// contained one (started by the real supervisor) both start with every signal at its default.
TEST(ChildProcesses, ChildrenStartWithNoSignalIgnoredOrBlocked) {
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGALRM, &ignore, &previous), 0);
  auto processes = make_child_processes(testing::built_program_folder());
  for (const bool contained : {false, true}) {
    auto launch = quiet_launch("/bin/cat", {"/proc/self/status"});
    launch.contain_tree = contained;
    auto started = processes->start(launch);
    ASSERT_TRUE(started) << started.error().message();
    const auto status = everything_from(*started->output);
    EXPECT_EQ(signal_mask(status, "SigIgn") & ~glibc_internal_signals, 0u) << contained << status;
    EXPECT_EQ(signal_mask(status, "SigBlk"), 0u) << contained << status;
    EXPECT_EQ(started->process->wait_for(testing::program_hang_limit).value(), 0) << contained;
  }
  ::sigaction(SIGALRM, &previous, nullptr);
}

}  // namespace
}  // namespace tarnwey::platform
