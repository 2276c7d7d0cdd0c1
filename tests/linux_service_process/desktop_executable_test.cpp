// The built executable's desktop start, run under the test's display with private copies of the
// installation: its start failures, its runtime record and that no service outlives it.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>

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
    ASSERT_TRUE(testing::wait_for_window(program.pid(), "启动失败")) << c.name;
    EXPECT_FALSE(program.wait(0ms)) << c.name << ": the dialog holds the program until it is closed";
    EXPECT_TRUE(installation.service_processes().empty()) << c.name;
    testing::press_return_in(testing::windows_titled(program.pid(), "启动失败").front());
    EXPECT_EQ(program.wait(testing::program_hang_limit), 101) << c.name;
  }
}

// The user's own data folder made read-only: the dialog names that, before any service is
// started on it, not another instance or a broken installation. The folder holds what an
// earlier start left there.
TEST(DesktopExecutable, AReadOnlyDataFolderIsNamedAsTheCause) {
  TestInstallation installation(true);
  const auto data_dir = installation.data_dir();
  std::filesystem::create_directory(data_dir);
  testing::write_file(data_dir / "desktop-instance.lock", "");
  testing::write_file(data_dir / "ui-language.txt", "zh-CN");
  std::filesystem::permissions(data_dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  const auto errors = installation.root() / "standard-error.txt";
  // Started as an ordinary user runs it: without root's power to write past a folder's
  // permissions. The bounding set belongs to the thread, and the program's powers come from it.
  std::optional<InstalledProgram> program;
  std::thread([&] {
    ASSERT_TRUE(::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 || errno == EPERM);
    program.emplace(installation, data_dir.string(), std::vector<std::string>{}, errors);
  }).join();
  ASSERT_TRUE(program);
  ASSERT_GT(program->pid(), 0);
  bool service_ran = false;
  const bool shown = testing::wait_for_window(program->pid(), "启动失败", [&] {
    service_ran = service_ran || !installation.service_processes().empty();
    return program->wait(0ms).has_value();
  });
  std::filesystem::permissions(data_dir, std::filesystem::perms::owner_all);
  ASSERT_TRUE(shown) << testing::read_file(errors);
  EXPECT_FALSE(service_ran) << "a service was started on a folder it cannot write in";
  testing::press_return_in(testing::windows_titled(program->pid(), "启动失败").front());
  EXPECT_EQ(program->wait(testing::program_hang_limit), 101);
  EXPECT_NE(testing::read_file(errors).find("无法写入数据目录 " + data_dir.string() + "：" + std::strerror(EACCES)),
            std::string::npos)
      << testing::read_file(errors);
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
