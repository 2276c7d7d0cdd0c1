// The local service's start: from the spawn call to the parsed ready address, through the
// program's own path (the start, the reader thread, the ready channel) beside a minimal program
// that spawns the same stand-in with the same pipes and reads its first line. The ratio of the
// two medians is printed last. When a display is available it also reports the whole
// program's time from exec to a written "desktop-runtime.json".
//
// Uses the installation laid out in the build folder (../installation from this executable).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "desktop/service_address.h"
#include "desktop/service_process.h"
#include "desktop/service_ready.h"
#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Measures how long the service takes to announce its address, once through the program's own
// start functions and once through a bare spawn and read. Both use the same runtime folder and
// scratch data directory. CollectingReporter gathers the repetition times by benchmark name, and
// main takes the medians once the runs are over. The whole-program measurement comes after them,
// as it changes this process's environment, and the scratch folder is removed last.
fs::path installation() {
  if (const char* configured = std::getenv("TARNWEY_BENCH_INSTALLATION")) return configured;
  // From build/bench/program the two parent steps lead to build, which gives build/installation.
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "installation";
}

fs::path scratch_data_dir() {
  // The folder is made on the first call and later calls return the same path; the process id in
  // its name keeps simultaneous runs apart.
  static const fs::path dir = [] {
    auto made = fs::temp_directory_path() / ("tarnwey-spawn-bench-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  return dir;
}

std::optional<std::string> variable(std::string_view name) {
  // The copy supplies the terminating null that getenv needs and a string_view does not promise.
  // An unset variable gives nullopt, a set but empty one an empty string.
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void BM_ProgramServiceStart(benchmark::State& state) {
  auto processes = tarnwey::platform::make_child_processes(installation());
  tarnwey::ServiceLaunchSettings settings;
  settings.runtime_folder = installation() / "runtime";
  settings.data_dir = scratch_data_dir();
  settings.environment_variable = variable;
  for (auto _ : state) {
    auto started = tarnwey::start_service(*processes, settings);
    if (!started) {
      state.SkipWithError(started.error().c_str());
      return;
    }
    // Each iteration needs a new channel, because its sender is moved into the output threads.
    auto channel = tarnwey::make_ready_channel();
    (void)tarnwey::start_service_output_threads(std::move(channel.sender), std::move(started->output),
                                                std::move(started->error));
    auto address = tarnwey::wait_for_ready_address(channel.receiver, 35s);
    const bool valid = address && tarnwey::check_service_address(*address).has_value();
    // The clock stops before the service is shut down, so only the start is measured. A failed
    // iteration also stops its service before it returns.
    state.PauseTiming();
    if (!valid) state.SkipWithError("no valid ready address");
    (void)tarnwey::stop_runtime(started->service);
    state.ResumeTiming();
    if (!valid) return;
  }
}

// The baseline: what any program must do to get the same line.
void BM_MinimalSpawnAndReadLine(benchmark::State& state) {
  const auto runtime = installation() / "runtime";
  const std::string program = (runtime / "node").string();
  // The child gets just these five variables, not this process's environment, with the runtime
  // folder first in PATH.
  std::vector<std::string> environment_texts{"PATH=" + runtime.string() + ":" + variable("PATH").value_or(""),
                                             "HOME=" + variable("HOME").value_or("/"), "PORT=0", "TARNWEY_DESKTOP=1",
                                             "TARNWEY_DATA_DIR=" + scratch_data_dir().string()};
  std::vector<char*> environment;
  for (auto& text : environment_texts) environment.push_back(text.data());
  environment.push_back(nullptr);
  std::string script = "server/desktop-entry.mjs";
  std::string program_copy = program;
  char* arguments[] = {program_copy.data(), script.data(), nullptr};

  for (auto _ : state) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the child, while the copies made by dup2
    // below stay open as 0, 1 and 2. If the child inherited in[1], closing it here would not end
    // the child's input.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
      state.SkipWithError("pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The script path is relative, so the child must start in the runtime folder; this process's
    // own directory does not change.
    posix_spawn_file_actions_addchdir_np(&actions, runtime.c_str());
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (failed) {
      state.SkipWithError("spawn");
      return;
    }
    std::string line;
    char buffer[8192];
    // A pipe may deliver the line in pieces, so reading goes on until a newline, the end of the
    // output or an error.
    while (line.find('\n') == std::string::npos) {
      const auto got = ::read(out[0], buffer, sizeof buffer);
      if (got <= 0) break;
      line.append(buffer, static_cast<std::size_t>(got));
    }
    // The test looks at the very start of the output, so any other line printed first makes the
    // run fail.
    const bool ready = line.starts_with("TARNWEY_DESKTOP_READY ");
    state.PauseTiming();
    (void)!::write(in[1], "shutdown\n", 9);
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    ::waitpid(pid, nullptr, 0);
    if (!ready) state.SkipWithError("no ready line");
    state.ResumeTiming();
    if (!ready) return;
  }
}

// Each repetition reports the mean of 5 starts, so the median is taken over 6 such means, not over
// 30 single starts.
BENCHMARK(BM_ProgramServiceStart)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(6)->UseRealTime();
BENCHMARK(BM_MinimalSpawnAndReadLine)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(6)->UseRealTime();

// Keeps each repetition's time so that the ratio uses the medians of one run.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Aggregate rows such as the mean and the median are left out, as they would otherwise be
      // counted as further samples.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> times;
};

// Sorts its own copy, so the caller's order stays. For an even count it takes the upper middle
// value: 6 values give index 3, the fourth smallest. An empty list gives 0, which main treats as
// no result.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The whole program: exec to the runtime record, which is written once the address is checked.
std::optional<double> program_exec_to_ready() {
  if (!std::getenv("DISPLAY")) return std::nullopt;
  const auto executable = installation() / "Tarnwey";
  if (!fs::exists(executable)) return std::nullopt;
  std::vector<double> samples;
  // A single-instance name of its own, so that a program the developer runs is not disturbed.
  const auto runtime_dir = scratch_data_dir() / "xdg-runtime";
  fs::create_directories(runtime_dir);
  // The directory is limited to its owner (mode 0700), as XDG_RUNTIME_DIR requires.
  fs::permissions(runtime_dir, fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
  for (int round = 0; round < 5; ++round) {
    // Each round has a new data directory, since a record left by an earlier round would end the
    // wait at once.
    const auto data = scratch_data_dir() / ("program-" + std::to_string(round));
    fs::create_directories(data);
    const auto record = data / "desktop-runtime.json";
    std::string program = executable.string();
    char* arguments[] = {program.data(), nullptr};
    ::setenv("TARNWEY_DATA_DIR", data.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return std::nullopt;
    bool ended = false;
    while (!fs::exists(record) && std::chrono::steady_clock::now() - start < 60s) {
      // WNOHANG makes this a check without waiting. A match means the child has exited and is now
      // reaped, so the loop need not run out its 60 seconds.
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
    // The loop also ends on a timeout or an early exit, so the record is looked for again and a
    // round without one adds no sample.
    if (fs::exists(record))
      samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // A child already reaped must not be signalled or waited for again, because its process id may
    // have been reused.
    if (!ended) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  ::unsetenv("TARNWEY_DATA_DIR");
  if (samples.empty()) return std::nullopt;
  return median(samples);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  // The flag goes right after the program name, ahead of the caller's flags. Interleaving mixes
  // the repetitions of both benchmarks, so a slow spell of the machine does not fall on one alone.
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (auto whole = program_exec_to_ready())
    std::printf("whole program, exec to desktop-runtime.json (median of 5): %.1f ms\n", *whole);
  // A name with no recorded times yields an empty list here and so a median of 0, which the check
  // below uses to leave out the ratio.
  const double ours = median(reporter.times["BM_ProgramServiceStart"]);
  const double baseline = median(reporter.times["BM_MinimalSpawnAndReadLine"]);
  if (ours > 0 && baseline > 0)
    std::printf("spawn to ready address, ours / minimal (medians): %.1f ms / %.1f ms = ratio %.3f (target <= 1.05)\n",
                ours, baseline, ours / baseline);
  std::error_code ignored;
  // With the error code passed in, a failed removal neither throws nor changes the exit status.
  fs::remove_all(scratch_data_dir(), ignored);
  return 0;
}
