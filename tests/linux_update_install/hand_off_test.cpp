// The installer hand-off on Linux: done in a forked copy of the test, which it ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process_control.h"
#include "support/test_support.h"

namespace tarnwey::platform {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
using tarnwey::testing::write_file;
namespace fs = std::filesystem;

constexpr int leaked_descriptor = 57;
constexpr std::string_view sealed_image = "/memfd:tarnwey-installer (deleted)";

// Waits for the detached installer's report; it runs on its own, so only its file tells.
std::string wait_for_report(const fs::path& path) {
  for (int i = 0; i < 3000; ++i) {
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.ends_with("end\n")) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// Shell lines that tell which image runs, what descriptor 3 is, whether the process leads its
// own session, what its input is and whether our descriptor reached it.
std::string report_lines(const fs::path& report) {
  return "set -- $(cat /proc/$$/stat)\n"
         "{ readlink /proc/$$/exe; readlink /proc/$$/fd/3; [ \"$6\" = \"$$\" ] && echo session; readlink /proc/$$/fd/0;"
         " [ -e /proc/$$/fd/" + std::to_string(leaked_descriptor) + " ] && echo leaked; echo end; } > '" +
         report.string() + ".tmp' && mv '" + report.string() + ".tmp' '" + report.string() + "'\n";
}

// A process of the same user that, the moment a file named "installer" appears anywhere under
// `watched`, moves it aside and puts its own script there.
class Racer {
 public:
  Racer(fs::path watched, std::string script) : watched_(std::move(watched)), script_(std::move(script)) {
    thread_ = std::thread([this] { run(); });
  }
  ~Racer() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    while (!stop_) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(watched_, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() != "installer") continue;
        const fs::path aside = it->path().parent_path() / "moved-aside";
        if (::rename(it->path().c_str(), aside.c_str()) != 0) continue;
        const int fd = ::open(it->path().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700);
        if (fd >= 0) {
          (void)!::write(fd, script_.data(), script_.size());
          ::close(fd);
        }
      }
    }
  }

  fs::path watched_;
  std::string script_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Installer {
  std::string name;
  std::function<std::string(const fs::path& report)> package;
  std::string expected_image;  // what /proc/<installer>/exe names
};

// Hands `package` off in a forked copy of the test with a racer at work in `dir`, and answers the
// installer's report.
std::string hand_off_with_racer(const TempDir& dir, const std::string& package, const fs::path& report) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Opened without close-on-exec, as a library might.
    ::dup2(::open("/dev/null", O_RDONLY), leaked_descriptor);
    fs::create_directories(dir / ".updates");
    Racer racer(dir.path(), "#!/bin/sh\necho racer > '" + report.string() + "'\n");
    const auto handed =
        make_process_control()->hand_off({reinterpret_cast<const std::uint8_t*>(package.data()), package.size()});
    ::_exit(handed ? 3 : 4);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return wait_for_report(report);
}

TEST(HandOff, StartsExactlyTheVerifiedBytesDetachedAndEndsTheProcess) {
  const Installer installers[] = {
      // A script: its interpreter reads the sealed image through descriptor 3.
      {"script", [](const fs::path& report) { return "#!/bin/sh\n" + report_lines(report); },
       fs::canonical("/bin/sh").string()},
      // A program: bash itself, told what to do through the file its start-up reads.
      {"binary",
       [](const fs::path& report) {
         write_file(report.parent_path() / "bash-start.sh", report_lines(report));
         ::setenv("BASH_ENV", (report.parent_path() / "bash-start.sh").c_str(), 1);
         return read_file("/bin/bash");
       },
       std::string(sealed_image)},
  };
  for (const Installer& installer : installers) {
    SCOPED_TRACE(installer.name);
    TempDir dir;
    const fs::path report = dir / "report.txt";
    const std::string text = hand_off_with_racer(dir, installer.package(report), report);
    ::unsetenv("BASH_ENV");
    ASSERT_TRUE(text.ends_with("end\n")) << text;
    std::istringstream lines(text);
    std::string image, descriptor;
    std::getline(lines, image);
    std::getline(lines, descriptor);
    EXPECT_EQ(image, installer.expected_image);
    EXPECT_EQ(descriptor, sealed_image);
    EXPECT_EQ(text.substr(image.size() + descriptor.size() + 2), "session\n/dev/null\nend\n");
    // Nothing was written where someone else could change it.
    EXPECT_TRUE(fs::is_empty(dir / ".updates"));
  }
}

TEST(HandOff, AFailedStartComesBack) {
  const std::string not_a_program = "\x7f" "ELF but not really";
  for (const std::string_view package : {std::string_view(not_a_program), std::string_view()}) {
    const auto handed =
        make_process_control()->hand_off({reinterpret_cast<const std::uint8_t*>(package.data()), package.size()});
    ASSERT_FALSE(handed) << package;
    EXPECT_FALSE(handed.error().empty()) << package;
  }
}

}  // namespace
}  // namespace tarnwey::platform
