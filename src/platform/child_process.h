#pragma once
// Child processes with three pipes, a controlled environment and a process group of their own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tarnwey::platform {

// The reading end of a pipe. `read` blocks until bytes arrive, answers 0 at the end of the
// stream, and retries interrupted reads itself.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual std::expected<std::size_t, std::error_code> read(std::span<char> buffer) = 0;
};

// The writing end of a pipe. `write` may write fewer bytes than given; it retries interrupted
// writes itself and never raises a signal (a closed reader gives an error).
class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  virtual std::expected<std::size_t, std::error_code> write(std::span<const char> bytes) = 0;
};

using ExitStatus = int;  // the exit code, or 128 + the signal number that ended the child

// A started child. Its exit status, once seen, is kept: every later question answers it.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual std::uint32_t id() const = 0;
  // Waits at most `limit` (zero: just asks) for the child to end; none while it still runs.
  virtual std::expected<std::optional<ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) = 0;
  // Ends the child and everything in its process group (or tree) at once; never waits. For a
  // child started with `contain_tree`, the end also reaches what left its group or lost its
  // parent, and the child counts as ended only once all of that has ended too.
  virtual std::error_code kill_tree() = 0;
};

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// Waits until the child has ended or `deadline` has passed on `now`; none while it still runs.
// It wakes as soon as the child ends. `now` is read again at least every `recheck`, so a clock
// that a test moves is followed.
std::expected<std::optional<ExitStatus>, std::error_code> wait_until(
    ChildProcess& child, std::chrono::steady_clock::time_point deadline,
    const SteadyClock& now = std::chrono::steady_clock::now, std::chrono::milliseconds recheck = std::chrono::milliseconds(100));

// Where a standard stream of the child goes.
enum class ChildStream { pipe, null_device };

struct ChildLaunch {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // without the program itself
  std::filesystem::path working_directory;  // empty: this process's own
  // The whole environment of the child: it inherits nothing else, unless `inherit_environment`
  // gives it this process's environment instead.
  std::vector<std::pair<std::string, std::string>> environment;
  bool inherit_environment = false;
  ChildStream input = ChildStream::pipe;
  ChildStream error = ChildStream::pipe;
  // Everything the child starts, at any depth and in any session, ends with it (when it exits,
  // at `kill_tree`, or when this process ends). Only the child's own tree is touched: nothing
  // else this process starts is adopted or ended with it.
  bool contain_tree = false;
};

struct StartedChild {
  std::unique_ptr<ChildProcess> process;
  std::unique_ptr<ByteWriter> input;   // null when it is not a pipe
  std::unique_ptr<ByteReader> output;  // null when the system gave no pipe
  std::unique_ptr<ByteReader> error;   // null when it is not a pipe, or the system gave none
};

class ChildProcesses {
 public:
  virtual ~ChildProcesses() = default;

  // Starts the child in a process group of its own, without a console, with a new pipe for its
  // standard output and, unless the launch sends them to the null device, for its standard input
  // and error. Fails with the system's error.
  virtual std::expected<StartedChild, std::error_code> start(const ChildLaunch& launch) = 0;

  // The file name of an executable called `stem` on this system ("node" here, "node.exe" on
  // Windows).
  virtual std::string executable_file_name(std::string_view stem) const = 0;

  // Variables that this system itself needs in a child's otherwise cleared environment, copied
  // from ours when present (on Linux "HOME" and "TMPDIR").
  virtual std::span<const std::string_view> system_environment_names() const = 0;

  // The search path for a child: `first`, then the entries of `inherited` (absent: no entries),
  // joined in this system's manner. Fails with a text when an entry cannot be joined.
  virtual std::expected<std::string, std::string> search_path_with_first(
      const std::filesystem::path& first, const std::optional<std::string>& inherited) const = 0;
};

// Where the system starts a contained child through a helper of its own: how long the helper may
// take to report the child's start, and to end once asked before it is forced. The report's
// deadline follows `now`, read again at least every `recheck`, so that a test can move it.
struct ContainmentTimings {
  std::chrono::milliseconds report_limit{10000};
  std::chrono::milliseconds end_limit{2000};
  SteadyClock now = std::chrono::steady_clock::now;
  std::chrono::milliseconds recheck{100};
};

// `program_folder`: the folder of the installed program, where the system's helpers for
// contained children are found; without one (not absolute) contained children cannot start.
std::unique_ptr<ChildProcesses> make_child_processes(const std::filesystem::path& program_folder,
                                                     ContainmentTimings timings = {});

}  // namespace tarnwey::platform
