// The installer hand-off on Linux: done in a forked copy of the test, which it ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/process_control.h"
#include "support/test_support.h"

namespace tarnwey::platform {
namespace {

using tarnwey::testing::TempDir;
namespace fs = std::filesystem;

constexpr int leaked_descriptor = 57;

// Waits for the detached installer's report; it runs on its own, so only its file tells.
std::string wait_for_report(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.ends_with("end\n")) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

TEST(HandOff, StartsTheInstallerDetachedAndEndsTheProcess) {
  TempDir dir;
  const fs::path updates = dir / ".updates";
  fs::create_directories(updates);
  const fs::path report = dir / "report.txt";
  // The installer tells where it runs from, its argument count, whether it leads its own session,
  // what its input is and whether our descriptor reached it.
  const std::string script = "#!/bin/sh\n"
                             "set -- \"$0\" \"$#\" $(cat /proc/$$/stat)\n"
                             "{ echo \"$1\"; echo \"$2\"; [ \"$8\" = \"$$\" ] && echo session; readlink /proc/$$/fd/0;"
                             " [ -e /proc/$$/fd/" + std::to_string(leaked_descriptor) + " ] && echo leaked; echo end; } > '" +
                             report.string() + ".tmp' && mv '" + report.string() + ".tmp' '" + report.string() + "'\n";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened without close-on-exec, as a library might.
    ::dup2(::open("/dev/null", O_RDONLY), leaked_descriptor);
    const std::string failure = make_process_control()->hand_off(
        {reinterpret_cast<const std::uint8_t*>(script.data()), script.size()}, updates);
    ::_exit(failure.empty() ? 3 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string text = wait_for_report(report);
  ASSERT_FALSE(text.empty());
  std::istringstream lines(text);
  std::string program, count;
  std::getline(lines, program);
  std::getline(lines, count);
  const fs::path folder = fs::path(program).parent_path();
  EXPECT_EQ(folder.parent_path(), updates);
  EXPECT_TRUE(folder.filename().string().starts_with(installer_folder_prefix));
  EXPECT_EQ(fs::path(program).filename(), "installer");
  EXPECT_EQ(count, "0");
  EXPECT_EQ(text.substr(program.size() + count.size() + 2), "session\n/dev/null\nend\n");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(HandOff, AFailedStartComesBack) {
  TempDir dir;
  fs::create_directories(dir / ".updates");
  const std::string not_a_program = "\x7f" "ELF but not really";
  const auto failure = make_process_control()->hand_off(
      {reinterpret_cast<const std::uint8_t*>(not_a_program.data()), not_a_program.size()}, dir / ".updates");
  EXPECT_FALSE(failure.empty());
  EXPECT_EQ(make_process_control()->hand_off({}, dir / "missing").empty(), false);
}

}  // namespace
}  // namespace tarnwey::platform
