// The built executable's desktop start, run under the test's display with private copies of the
// installation: its start failures, its runtime record and that no service outlives it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "app/identity.gen.h"
#include "support/installation.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::InstalledProgram;
using testing::TestInstallation;

// The ids of visible windows of `pid` with exactly this title.
std::vector<std::string> windows_titled(pid_t pid, const std::string& title) {
  const std::string command = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                              title + "$' 2>/dev/null";
  std::vector<std::string> ids;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) ids.emplace_back(std::string(line).substr(0, std::strcspn(line, "\n")));
    ::pclose(pipe);
  }
  return ids;
}

// Answers the focused dialog of `window` with its default button.
void press_return_in(const std::string& window) {
  const std::string command = "xdotool windowfocus --sync " + window + " key Return >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

bool wait_for_window(pid_t pid, const std::string& title, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!windows_titled(pid, title).empty()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST(DesktopExecutable, ADataDirectoryThatIsNotAbsoluteEndsWith101WithoutDialogOrService) {
  for (const char* value : {"data", ""}) {
    TestInstallation installation(true);
    const auto errors = installation.root() / "standard-error.txt";
    InstalledProgram program(installation, value, {}, errors);
    ASSERT_GT(program.pid(), 0);
    // A dialog would hold the program open; it must end by itself.
    EXPECT_EQ(program.wait(testing::program_hang_limit), 101) << '"' << value << '"';
    // No dialog told the user, so standard error does.
    EXPECT_NE(testing::read_file(errors).find("TARNWEY_DATA_DIR 必须是绝对路径\n"), std::string::npos)
        << '"' << value << '"';
    EXPECT_FALSE(std::filesystem::exists(installation.root() / "data")) << '"' << value << '"';
    EXPECT_TRUE(installation.service_processes().empty());
  }
}

TEST(DesktopExecutable, StartFailuresShowTheDialogWithNoServiceLeft) {
  struct Case {
    const char* name;
    nlohmann::json faults;
    bool blocked_data_dir;
  } cases[] = {
      {"a file blocks the data directory", nlohmann::json::object(), true},
      {"the service exits at once", {{"exitAtOnce", 1}}, false},
  };
  for (const auto& c : cases) {
    TestInstallation installation(true);
    installation.set_process_faults(c.faults);
    auto data_dir = installation.data_dir();
    if (c.blocked_data_dir) {
      testing::write_file(installation.root() / "blocker", "x");
      data_dir = installation.root() / "blocker" / "data";
    }
    InstalledProgram program(installation, data_dir.string());
    ASSERT_GT(program.pid(), 0);
    // The failure is known at once; the limit only keeps a hang from stalling the suite.
    ASSERT_TRUE(wait_for_window(program.pid(), "启动失败", testing::program_hang_limit)) << c.name;
    EXPECT_FALSE(program.wait(0ms)) << c.name << ": the dialog holds the program until it is closed";
    EXPECT_TRUE(installation.service_processes().empty()) << c.name;
    press_return_in(windows_titled(program.pid(), "启动失败").front());
    EXPECT_EQ(program.wait(testing::program_hang_limit), 101) << c.name;
  }
}

TEST(DesktopExecutable, ARunningProgramRecordsThePairAndLeavesNothingBehindAtExit) {
  TestInstallation installation(true);
  InstalledProgram program(installation, installation.data_dir().string());
  ASSERT_GT(program.pid(), 0);
  const auto record_path = installation.data_dir() / "desktop-runtime.json";
  auto record = testing::wait_for_runtime_record(program, installation.data_dir());
  ASSERT_TRUE(record) << "no runtime record";
  const auto text = testing::read_file(record_path);
  EXPECT_EQ(text, "{\n  \"backendPID\": " + (*record)["backendPID"].dump() + ",\n  \"desktopPID\": " +
                      std::to_string(program.pid()) + ",\n  \"url\": " + (*record)["url"].dump() +
                      ",\n  \"version\": \"" + std::string(identity::version) + "\"\n}");
  EXPECT_EQ(installation.service_processes(), std::vector<pid_t>{(*record)["backendPID"].get<pid_t>()});

  ::kill(program.pid(), SIGTERM);  // the system asks the program to end: an ordinary exit
  EXPECT_EQ(program.wait(testing::program_hang_limit), 0);
  EXPECT_FALSE(std::filesystem::exists(record_path));
  EXPECT_TRUE(installation.service_processes().empty());
}

// Windows starts the program with "-ToastActivated" for a click on a toast; switches in other
// letter case are no switches. Each starts the desktop, which writes its runtime record. One
// start per test: four full starts in a row outlast ctest's limit on a loaded machine.
class ArgumentsThatAreNoExactSwitch : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ArgumentsThatAreNoExactSwitch, StartTheDesktop) {
  TestInstallation installation(true);
  InstalledProgram program(installation, installation.data_dir().string(), GetParam());
  ASSERT_GT(program.pid(), 0);
  EXPECT_TRUE(testing::wait_for_runtime_record(program, installation.data_dir()));
  ::kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.wait(testing::program_hang_limit), 0);
}

INSTANTIATE_TEST_SUITE_P(DesktopExecutable, ArgumentsThatAreNoExactSwitch,
                         ::testing::Values(std::vector<std::string>{"-ToastActivated"},
                                           std::vector<std::string>{"--LAN-FIREWALL-INSPECT"},
                                           std::vector<std::string>{"--lan-firewall-Remove", "--silent"},
                                           std::vector<std::string>{"--help", "x"}));

}  // namespace
}  // namespace tarnwey
