#pragma once
// A scripted stand-in for child processes: each start plays a `FakeServiceScript` on a thread of
// its own, writing its output and answering (or ignoring) the "shutdown" request.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_pipe.h"
#include "platform/child_process.h"

namespace tarnwey::fakes {

struct FakeServiceScript {
  std::optional<std::error_code> start_error;  // the start itself fails
  bool gives_output_pipe = true;
  bool gives_error_pipe = true;
  std::string output;  // written to standard output at once
  std::string error_output;
  bool exits_at_once = false;  // ends right after writing, closing its pipes
  bool honours_shutdown = true;  // ends on "shutdown" or the end of its input
  int exit_code = 0;
};

class FakeChild final : public platform::ChildProcess {
 public:
  explicit FakeChild(std::uint32_t id) : id_(id) {}
  std::uint32_t id() const override { return id_; }
  std::expected<std::optional<platform::ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) override;
  std::error_code kill_tree() override;

  void end(int status);
  bool ended();
  int kill_count();
  // Waits until the child has ended (or `limit` passes).
  bool wait_ended(std::chrono::milliseconds limit);

 private:
  const std::uint32_t id_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> status_;
  int kills_ = 0;
};

// A started child as the test sees it.
struct FakeStart {
  platform::ChildLaunch launch;
  std::shared_ptr<FakeChild> child;
  FakePipe input, output, error;
  std::string received_input;  // what the child read from its input before it ended
};

class FakeChildProcesses final : public platform::ChildProcesses {
 public:
  FakeChildProcesses();
  ~FakeChildProcesses() override;

  FakeServiceScript script;  // used by every following start
  std::vector<std::string_view> environment_names{"HOME", "TMPDIR"};

  std::expected<platform::StartedChild, std::error_code> start(const platform::ChildLaunch& launch) override;
  std::string executable_file_name(std::string_view stem) const override { return std::string(stem); }
  std::span<const std::string_view> system_environment_names() const override { return environment_names; }
  std::expected<std::string, std::string> search_path_with_first(
      const std::filesystem::path& first, const std::optional<std::string>& inherited) const override;

  // The starts so far (shared with the script threads; read them once the child has ended).
  std::vector<std::shared_ptr<FakeStart>> starts();
  std::shared_ptr<FakeStart> last_start();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<FakeStart>> starts_;
  std::vector<std::thread> scripts_;
  std::uint32_t next_id_ = 4100;
};

}  // namespace tarnwey::fakes
