// The executable itself, with the fake firewall linked in: exit codes, what reaches standard
// output, and which firewall calls were made.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarnwey {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

enum class Output { pipe, absent, reader_gone };

struct ProgramRun {
  int exit_code = -1;
  std::string printed;
  std::vector<std::string> calls;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& scenario_json, Output output = Output::pipe) {
  TempDir folder;
  const fs::path log = folder / "calls.log";
  const fs::path scenario = folder / "scenario.json";
  std::string with_log = scenario_json;
  with_log.insert(with_log.rfind('}'), std::string(scenario_json.size() > 2 ? "," : "") + "\"log\":\"" + log.string() + "\"");
  testing::write_file(scenario, with_log);

  int pipe_fds[2];
  EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  if (output == Output::reader_gone) close(pipe_fds[0]);

  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string variable = "TARNWEY_PROBE_FIREWALL=" + scenario.string();

  const pid_t child = fork();
  if (child == 0) {
    if (output == Output::absent) {
      close(STDOUT_FILENO);
    } else {
      dup2(pipe_fds[1], STDOUT_FILENO);
    }
    putenv(const_cast<char*>(variable.c_str()));
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  ProgramRun run;
  if (output != Output::reader_gone) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.printed.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  if (fs::exists(log)) run.calls = lines_of(testing::read_file(log));
  return run;
}

std::string with_count(const std::string& count) { return R"({"report":{"managedRuleCount":)" + count + "}}"; }

const std::string probe = TARNWEY_FIREWALL_PROBE;

TEST(ProgramExitCodes, FollowTheTable) {
  struct Case {
    std::vector<std::string> arguments;
    std::string scenario;
    int exit_code;
    std::vector<std::string> call_kinds;  // first word of each firewall call
  };
  const std::string inspect = "--lan-firewall-inspect";
  const std::string maintain = "--lan-firewall-maintain";
  const std::string remove = "--lan-firewall-remove";
  const Case cases[] = {
      {{maintain}, with_count("1"), 20, {"inspect"}},
      {{maintain}, with_count("0"), 0, {"inspect"}},
      {{maintain, "--silent"}, with_count("2"), 0, {"inspect"}},
      {{remove}, with_count("0"), 0, {"inspect"}},
      {{remove, "--silent"}, with_count("0"), 0, {"inspect"}},
      {{remove, "--silent"}, with_count("2"), 20, {"inspect"}},
      {{remove}, with_count("2"), 0, {"inspect", "elevated"}},
      {{remove}, R"({"report":{"managedRuleCount":1},"elevatedError":"firewall_cancelled"})", 20,
       {"inspect", "elevated"}},
      {{inspect, "--SILENT"}, with_count("0"), 2, {}},
      {{maintain, "again"}, with_count("0"), 2, {}},
      {{remove, "--silent", "--silent"}, with_count("0"), 2, {}},
      {{maintain}, R"({"inspectError":"firewall_inspection_failed"})", 20, {"inspect"}},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_program(probe, c.arguments, c.scenario);
    const std::string label = ::testing::PrintToString(c.arguments) + " " + c.scenario;
    EXPECT_EQ(run.exit_code, c.exit_code) << label;
    EXPECT_EQ(run.printed, "") << label;
    std::vector<std::string> kinds;
    for (const std::string& call : run.calls) kinds.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(kinds, c.call_kinds) << label;
  }
}

TEST(ProgramExitCodes, ABadRuleCountFailsMaintainAndRemoveButInspectStillPrints) {
  for (const std::string count : {"", "-1", "2.0", "\"2\""}) {
    const std::string scenario = count.empty() ? R"({"report":{"other":1}})" : with_count(count);
    EXPECT_EQ(run_program(probe, {"--lan-firewall-maintain"}, scenario).exit_code, 20) << count;
    const ProgramRun removed = run_program(probe, {"--lan-firewall-remove"}, scenario);
    EXPECT_EQ(removed.exit_code, 20) << count;
    EXPECT_EQ(removed.calls.size(), 1u) << "no elevation for " << count;
    const ProgramRun inspected = run_program(probe, {"--lan-firewall-inspect"}, scenario);
    EXPECT_EQ(inspected.exit_code, 0) << count;
    EXPECT_EQ(lines_of(inspected.printed).size(), 1u) << inspected.printed;
    EXPECT_TRUE(inspected.printed.ends_with("}\n")) << inspected.printed;
  }
}

TEST(ProgramExitCodes, InspectPrintsExactlyOneSortedLine) {
  const ProgramRun run = run_program(
      probe, {"--lan-firewall-inspect", "--silent"},
      R"({"report":{"rules":[{"name":"b","enabled":true}],"managedRuleCount":2,"listener":"unknown"}})");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.printed, "{\"listener\":\"unknown\",\"managedRuleCount\":2,\"rules\":[{\"enabled\":true,\"name\":\"b\"}]}\n");
  ASSERT_EQ(run.calls.size(), 1u);
  const fs::path runtime = fs::path(probe).parent_path() / "runtime" / "node";
  EXPECT_EQ(run.calls[0], "inspect " + runtime.string() + " 0 0");
}

TEST(ProgramExitCodes, TheReportNeedsAReaderOnlyWhenThereIsAnOutput) {
  const std::string scenario = with_count("0");
  EXPECT_EQ(run_program(probe, {"--lan-firewall-inspect"}, scenario, Output::absent).exit_code, 0);
  EXPECT_EQ(run_program(probe, {"--lan-firewall-inspect"}, scenario, Output::reader_gone).exit_code, 20);
}

// The shipped program has no firewall on this system: every mode fails, silently.
TEST(ProgramExitCodes, TheShippedProgramReportsTheFirewallUnavailable) {
  const std::string shipped = TARNWEY_SHIPPED_EXECUTABLE;
  if (shipped.empty()) GTEST_SKIP() << "the program is not part of this build";
  for (const char* mode : {"--lan-firewall-inspect", "--lan-firewall-maintain", "--lan-firewall-remove"}) {
    const ProgramRun run = run_program(shipped, {mode}, with_count("0"));
    EXPECT_EQ(run.exit_code, 20) << mode;
    EXPECT_EQ(run.printed, "") << mode;
    EXPECT_TRUE(run.calls.empty()) << "the shipped program must not use the test firewall";
  }
  EXPECT_EQ(run_program(shipped, {"--lan-firewall-inspect", "-x"}, "{}").exit_code, 2);
}

}  // namespace
}  // namespace tarnwey
