// The restart in place on Linux, watched from outside: a probe program restarts itself as the
// desktop does, and the test reads its children from /proc.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/process_tree.h"
#include "support/test_support.h"

namespace tarnwey::platform {
namespace {

using tarnwey::testing::TempDir;
using tarnwey::testing::eventually;

// The probe, ended and reaped when the test ends however it ends.
class Probe {
 public:
  explicit Probe(const std::filesystem::path& report) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(TARNWEY_RESTART_PROBE, TARNWEY_RESTART_PROBE, report.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~Probe() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

std::string report_of(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(Restart, TheNewImageReapsTheChildrenTheOldOneLeftAndOnlyThose) {
  TempDir dir;
  const auto report = dir / "report.txt";
  Probe probe(report);
  ASSERT_GT(probe.pid(), 0);

  std::string first;
  ASSERT_TRUE(eventually([&] { return (first = report_of(report)).starts_with("children "); }, std::chrono::seconds(30)))
      << first;
  std::istringstream words(first.substr(9));
  pid_t ended = 0, waiting = 0;
  ASSERT_TRUE(words >> ended >> waiting);

  std::string restarted;
  ASSERT_TRUE(eventually([&] { return (restarted = report_of(report)).starts_with("restarted "); },
                         std::chrono::seconds(30)))
      << restarted;
  // The child the new image started and waited for itself still gave it its status, and the
  // marker of the restart reached none of the new image's children.
  EXPECT_EQ(restarted, "restarted own-child 7 marker gone\n");

  // Both children of the old image ended; the new image reaped them: none is left as a zombie.
  EXPECT_TRUE(eventually([&] { return children_of(probe.pid()).empty(); }, std::chrono::seconds(30)))
      << "children left: " << children_of(probe.pid()).size() << " (the old image's were " << ended << ", " << waiting
      << ")";
}

}  // namespace
}  // namespace tarnwey::platform
