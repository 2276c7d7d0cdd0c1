// The executable itself: exit codes, what reaches standard output, and which scripts ran. The
// test build runs the real firewall runner against the fake Windows PowerShell, which plays the
// scenario in the runtime folder beside the executable and logs every run there.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarnwey {
namespace {

namespace fs = std::filesystem;

// How the child's standard output is set up. `pipe` collects what it prints, `absent` starts it
// with descriptor 1 closed, and `reader_gone` gives it a pipe that nobody can read, so that a
// write fails.
enum class Output { pipe, absent, reader_gone };

// What one run left behind. `exit_code` stays -1 until the child is reaped, and an end by a signal
// is kept apart from real exit codes by adding 1000, so signal 13 reads as 1013.
struct ProgramRun {
  int exit_code = -1;
  std::string printed;
  std::vector<nlohmann::json> scripts;  // the fake PowerShell's log: one entry per run
};

// A copy of `program` as "Tarnwey" in a folder of its own with a "runtime" folder, removed at
// the end. The copy lives beside the build, so that a hard link usually does.
class ProgramFolder {
 public:
  // mkdtemp fills in the X's in place, which is why the pattern is a writable string and not a
  // constant. Each object gets its own folder, so runs never see one another's scenario or log.
  explicit ProgramFolder(const fs::path& program) {
    std::string pattern = (fs::path(program).parent_path() / "firewall-program-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(runtime());
    std::error_code error;
    fs::create_hard_link(program, executable(), error);
    // A hard link can be refused, for example across file systems; only then is the file copied,
    // and a copy that fails as well throws.
    if (error) fs::copy_file(program, executable());
  }
  ~ProgramFolder() {
    // The overload with an error code keeps the destructor from throwing when the folder cannot be
    // removed.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path executable() const { return root_ / "Tarnwey"; }
  fs::path runtime() const { return root_ / "runtime"; }

 private:
  fs::path root_;
};

// Writes the scenario, starts the copy, collects its output, reaps it and only then reads the log,
// which is complete once the child has ended. The folder is removed on return, so everything a
// test needs has to be in the result.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const nlohmann::json& scenario, Output output = Output::pipe) {
  ProgramFolder folder(program);
  testing::write_file(folder.runtime() / "fake-powershell.json", scenario.dump());

  int pipe_fds[2];
  // O_CLOEXEC closes both original ends in the child at execv. The copy that dup2 makes on
  // descriptor 1 does not carry the flag, so it is the one pipe end the program keeps.
  EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  // Closed before the fork, so that the child does not inherit a read end that would keep its own
  // pipe readable.
  if (output == Output::reader_gone) close(pipe_fds[0]);

  // All the text must be in place before the pointers are taken, because a vector that grows moves
  // its strings and would leave the pointers in `argv` dangling.
  std::vector<std::string> argv_text = {folder.executable().string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (output == Output::absent) {
      close(STDOUT_FILENO);
    } else {
      dup2(pipe_fds[1], STDOUT_FILENO);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  // The parent's write end has to go before the loop below: while it is open, read would wait for
  // more data instead of reporting the end.
  close(pipe_fds[1]);
  ProgramRun run;
  // The pipe is drained before waitpid, since a child that prints more than the pipe holds would
  // block while the parent waits for its exit.
  if (output != Output::reader_gone) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.printed.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  const fs::path log = folder.runtime() / "fake-powershell.log";
  // No log means that no script ran, and `scripts` stays empty.
  if (fs::exists(log)) {
    const std::string text = testing::read_file(log);
    std::size_t start = 0;
    // Takes one JSON value per line, up to each newline; text after the last newline is not
    // parsed.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      run.scripts.push_back(nlohmann::json::parse(text.substr(start, end - start)));
  }
  return run;
}

std::vector<std::string> actions_of(const ProgramRun& run) {
  std::vector<std::string> actions;
  for (const auto& script : run.scripts) actions.push_back(script["action"]);
  return actions;
}

// Takes any JSON value rather than an int, so that a test can also report -1, 2.0 or "2".
nlohmann::json with_count(const nlohmann::json& count) { return {{"managedRuleCount", count}}; }

const std::string probe = TARNWEY_FIREWALL_PROBE;

TEST(ProgramExitCodes, FollowTheTable) {
  struct Case {
    std::vector<std::string> arguments;
    nlohmann::json scenario;
    int exit_code;
    std::vector<std::string> actions;  // the scripts that ran, in order
  };
  const std::string inspect = "--lan-firewall-inspect";
  const std::string maintain = "--lan-firewall-maintain";
  const std::string remove = "--lan-firewall-remove";
  // Maintain fails at one managed rule but passes at none or two. Remove goes on to its second
  // script only when rules were counted and `--silent` is absent: a count of 2 gives inspect and
  // remove, while with `--silent` it stops after inspect with 20. Arguments that are not accepted,
  // such as `--SILENT` or a repeated `--silent`, give 2 before any script runs.
  const Case cases[] = {
      {{maintain}, with_count(1), 20, {"inspect"}},
      {{maintain}, with_count(0), 0, {"inspect"}},
      {{maintain, "--silent"}, with_count(2), 0, {"inspect"}},
      {{remove}, with_count(0), 0, {"inspect"}},
      {{remove, "--silent"}, with_count(0), 0, {"inspect"}},
      {{remove, "--silent"}, with_count(2), 20, {"inspect"}},
      {{remove}, with_count(2), 0, {"inspect", "remove"}},
      {{remove}, {{"managedRuleCount", 1}, {"repairExit", 12}}, 20, {"inspect", "remove"}},
      {{inspect, "--SILENT"}, with_count(0), 2, {}},
      {{maintain, "again"}, with_count(0), 2, {}},
      {{remove, "--silent", "--silent"}, with_count(0), 2, {}},
      {{maintain}, {{"exit", 1}}, 20, {"inspect"}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_program(probe, c.arguments, c.scenario);
    const std::string label = ::testing::PrintToString(c.arguments) + " " + c.scenario.dump();
    EXPECT_EQ(run.exit_code, c.exit_code) << label;
    EXPECT_EQ(run.printed, "") << label;
    EXPECT_EQ(actions_of(run), c.actions) << label;
  }
}

TEST(ProgramExitCodes, RemoveRunsTheRepairScriptToRemoveWithoutPublic) {
  const ProgramRun run = run_program(probe, {"--lan-firewall-remove"}, with_count(2));
  EXPECT_EQ(run.exit_code, 0);
  // Stops the test here if a run is missing, since the lines below index the second entry; the
  // first is the inspection that counted the rules.
  ASSERT_EQ(run.scripts.size(), 2u);
  EXPECT_EQ(run.scripts[1]["action"], "remove");
  EXPECT_EQ(run.scripts[1]["allowPublic"], false);
  EXPECT_EQ(run.scripts[1]["port"], 0);
  EXPECT_EQ(run.scripts[1]["processId"], 0);
}

TEST(ProgramExitCodes, ABadRuleCountFailsMaintainAndRemoveButInspectStillPrints) {
  // The first report has no count at all. The third is written out as 2.0, so it arrives as a
  // floating-point number and is refused although its value is whole.
  const nlohmann::json reports[] = {
      {{"output", R"({"other":1})"}},
      with_count(-1),
      with_count(2.0),
      with_count("2"),
  };
  for (const auto& scenario : reports) {
    EXPECT_EQ(run_program(probe, {"--lan-firewall-maintain"}, scenario).exit_code, 20) << scenario;
    const ProgramRun removed = run_program(probe, {"--lan-firewall-remove"}, scenario);
    EXPECT_EQ(removed.exit_code, 20) << scenario;
    EXPECT_EQ(removed.scripts.size(), 1u) << "no elevation for " << scenario;
    const ProgramRun inspected = run_program(probe, {"--lan-firewall-inspect"}, scenario);
    EXPECT_EQ(inspected.exit_code, 0) << scenario;
    // One newline in all, together with the ending checked next, means that exactly one line was
    // printed.
    EXPECT_EQ(std::count(inspected.printed.begin(), inspected.printed.end(), '\n'), 1) << inspected.printed;
    EXPECT_TRUE(inspected.printed.ends_with("}\n")) << inspected.printed;
  }
}

TEST(ProgramExitCodes, InspectPrintsTheReportForTheRuntimeAsOneSortedLine) {
  const ProgramRun run = run_program(probe, {"--lan-firewall-inspect", "--silent"}, with_count(2));
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.scripts.size(), 1u);
  // The folder name is random, so the expected path comes from the log and only its end is fixed.
  const std::string runtime = run.scripts[0]["program"];
  EXPECT_TRUE(runtime.ends_with("/runtime/node")) << runtime;
  EXPECT_EQ(run.printed, R"({"checkedAt":"2026-01-01T00:00:00.0000000Z","listener":"unknown","managedRuleCount":2,)"
                         R"("port":0,"processId":0,"program":")" + runtime + "\"}\n");
}

// Closing the output altogether is accepted, but a report that cannot be delivered to an existing
// output is a failure.
TEST(ProgramExitCodes, TheReportNeedsAReaderOnlyWhenThereIsAnOutput) {
  EXPECT_EQ(run_program(probe, {"--lan-firewall-inspect"}, with_count(0), Output::absent).exit_code, 0);
  EXPECT_EQ(run_program(probe, {"--lan-firewall-inspect"}, with_count(0), Output::reader_gone).exit_code, 20);
}

// The shipped program has no Windows PowerShell on this system: every mode fails, silently, and
// never runs the fake one.
TEST(ProgramExitCodes, TheShippedProgramReportsTheFirewallUnavailable) {
  const std::string shipped = TARNWEY_SHIPPED_EXECUTABLE;
  if (shipped.empty()) GTEST_SKIP() << "the program is not part of this build";
  for (const char* mode : {"--lan-firewall-inspect", "--lan-firewall-maintain", "--lan-firewall-remove"}) {
    // With two managed rules the fake would let all three modes end with 0, as the table above
    // shows, so 20 also proves that it was not reached.
    const ProgramRun run = run_program(shipped, {mode}, with_count(2));
    EXPECT_EQ(run.exit_code, 20) << mode;
    EXPECT_EQ(run.printed, "") << mode;
    EXPECT_TRUE(run.scripts.empty()) << "the shipped program must not find the fake PowerShell";
  }
  // The arguments are checked before PowerShell is looked for, so the answer is 2 and not 20.
  EXPECT_EQ(run_program(shipped, {"--lan-firewall-inspect", "-x"}, {}).exit_code, 2);
}

}  // namespace
}  // namespace tarnwey
