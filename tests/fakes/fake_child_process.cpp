/*
 * Plays child processes inside the test program, with one thread per start in place of a real
 * process. Starting a child records it, hands the caller its ends of the pipes and lets the thread
 * act out the script on the other ends. Both sides meet in the shared child object, whose exit
 * status is set once and wakes whoever waits for it. Destruction ends each child before it joins
 * the threads.
 */
#include "fakes/fake_child_process.h"

#include <array>

#include "platform/search_path.h"

namespace tarnwey::fakes {

std::expected<std::optional<platform::ExitStatus>, std::error_code> FakeChild::wait_for(
    std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate ignores spurious wake-ups; if the limit passes first, the empty status returned
  // means the child is still running.
  changed_.wait_for(lock, limit, [&] { return status_.has_value(); });
  return status_;
}

std::error_code FakeChild::kill_tree() {
  {
    std::lock_guard lock(mutex_);
    // Counts each call, even on a child that has already ended.
    ++kills_;
    // The first status stays: a child that ended with 0 keeps 0, while a running one gets 137, the
    // shell's value for SIGKILL.
    if (!status_) status_ = 128 + 9;
  }
  changed_.notify_all();
  return {};
}

void FakeChild::end(int status) {
  {
    std::lock_guard lock(mutex_);
    if (!status_) status_ = status;
  }
  changed_.notify_all();
}

bool FakeChild::ended() {
  std::lock_guard lock(mutex_);
  return status_.has_value();
}

int FakeChild::kill_count() {
  std::lock_guard lock(mutex_);
  return kills_;
}

bool FakeChild::wait_ended(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return status_.has_value(); });
}

FakeChildProcesses::FakeChildProcesses() = default;

FakeChildProcesses::~FakeChildProcesses() {
  // Walks a copy of the list, so mutex_ is not held here. Ending the children must come before the
  // join, which would otherwise wait for scripts still blocked on their input or on a kill.
  for (auto& start : starts()) {
    start->child->kill_tree();
    // A killed child reads no more: end its input as a real kill would.
    {
      std::lock_guard lock(start->input.state->mutex);
      start->input.state->writer_closed = true;
    }
    start->input.state->changed.notify_all();
  }
  for (auto& thread : scripts_) thread.join();
}

namespace {

// The child's side: writes its output, then waits for the request on its input.
void play(std::shared_ptr<FakeStart> start, FakeServiceScript script, std::unique_ptr<FakePipeReader> input,
          std::unique_ptr<FakePipeWriter> output, std::unique_ptr<FakePipeWriter> error) {
  if (output) write_text(*output, script.output);
  if (error) write_text(*error, script.error_output);
  if (script.exits_at_once) {
    start->child->end(script.exit_code);
    return;
  }
  if (script.honours_shutdown) {
    std::array<char, 64> buffer{};
    while (true) {
      auto got = input->read(buffer);
      if (!got || *got == 0) break;
      start->received_input.append(buffer.data(), *got);
      // Searches all input so far, since "shutdown\n" may arrive split over two reads.
      if (start->received_input.find("shutdown\n") != std::string::npos) break;
    }
    // Also reached when the input ends without a request; after a kill the status stays 137.
    start->child->end(script.exit_code);
    return;
  }
  // Ignores everything until it is killed.
  start->child->wait_ended(std::chrono::hours(1));
}

}  // namespace

std::expected<platform::StartedChild, std::error_code> FakeChildProcesses::start(const platform::ChildLaunch& launch) {
  // A refused start is not recorded and uses up no id.
  if (script.start_error) return std::unexpected(*script.start_error);
  auto start = std::make_shared<FakeStart>();
  start->launch = launch;
  std::lock_guard lock(mutex_);
  start->child = std::make_shared<FakeChild>(next_id_++);
  starts_.push_back(start);

  platform::StartedChild started;
  // The child object handed out shares the fake's state, so tests can watch it after the move.
  struct SharedChild final : platform::ChildProcess {
    explicit SharedChild(std::shared_ptr<FakeChild> child) : child(std::move(child)) {}
    std::uint32_t id() const override { return child->id(); }
    std::expected<std::optional<platform::ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) override {
      return child->wait_for(limit);
    }
    std::error_code kill_tree() override { return child->kill_tree(); }
    std::shared_ptr<FakeChild> child;
  };
  // The caller owns only this wrapper; destroying it neither ends the child nor invalidates the
  // recorded start.
  started.process = std::make_unique<SharedChild>(start->child);
  started.input = start->input.writer();
  if (script.gives_output_pipe) started.output = start->output.reader();
  if (script.gives_error_pipe) started.error = start->error.reader();
  // The thread gets its own copy of the script, so later changes affect only later starts.
  scripts_.emplace_back(play, start, script, start->input.reader(),
                        script.gives_output_pipe ? start->output.writer() : nullptr,
                        script.gives_error_pipe ? start->error.writer() : nullptr);
  return started;
}

std::expected<std::string, std::string> FakeChildProcesses::search_path_with_first(
    const std::filesystem::path& first, const std::optional<std::string>& inherited) const {
  return platform::join_search_path_posix(first, inherited);
}

std::vector<std::shared_ptr<FakeStart>> FakeChildProcesses::starts() {
  std::lock_guard lock(mutex_);
  return starts_;
}

std::shared_ptr<FakeStart> FakeChildProcesses::last_start() {
  std::lock_guard lock(mutex_);
  // Null before the first successful start.
  return starts_.empty() ? nullptr : starts_.back();
}

}  // namespace tarnwey::fakes
