#pragma once
// The service's output after its start: the reader that finds the ready line and keeps
// draining, the drain of its error stream, and the one-way channel by which the address
// reaches the waiting set-up.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace tarnwey {

inline constexpr std::string_view ready_prefix = "TARNWEY_DESKTOP_READY ";
inline constexpr std::size_t longest_service_line = 64 * 1024;
inline constexpr std::string_view service_did_not_start =
    "本地服务未能启动。请确认没有其他实例占用数据目录，且安装文件完整。";

namespace detail {
struct ReadyChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> queued;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

// The sending end, held by the reader. Releasing it tells the receiver that nothing more comes.
class ReadySender {
 public:
  explicit ReadySender(std::shared_ptr<detail::ReadyChannelState> state) : state_(std::move(state)) {}
  ReadySender(ReadySender&&) noexcept = default;
  ReadySender& operator=(ReadySender&&) noexcept = delete;
  ~ReadySender();
  // Queues `address`; dropped when the receiver is gone. Answers whether it was queued.
  bool send(std::string address);
  bool receiver_gone() const;

 private:
  std::shared_ptr<detail::ReadyChannelState> state_;
};

enum class ReadyWaitFailure { timed_out, reader_stopped };

// The receiving end, held by the set-up. Releasing it drops what is queued and what comes later.
class ReadyReceiver {
 public:
  explicit ReadyReceiver(std::shared_ptr<detail::ReadyChannelState> state) : state_(std::move(state)) {}
  ReadyReceiver(ReadyReceiver&&) noexcept = default;
  ReadyReceiver& operator=(ReadyReceiver&&) noexcept = delete;
  ~ReadyReceiver();
  // The first queued address, waiting at most `limit`; fails at once when the sender is gone.
  std::expected<std::string, ReadyWaitFailure> receive(std::chrono::milliseconds limit);

 private:
  std::shared_ptr<detail::ReadyChannelState> state_;
};

struct ReadyChannel {
  ReadySender sender;
  ReadyReceiver receiver;
};
ReadyChannel make_ready_channel();

// Reads the service's output line by line and sends every ready line's address. Stops at the
// end of the output or when a read fails. A line that is not UTF-8 stops it too while no ready
// line has come, since such a service cannot be trusted to announce itself; after a ready line
// such lines are dropped and reading goes on, so the service never writes into a dead pipe.
// No line is held beyond `longest_service_line`: a longer one is dropped whole.
void service_ready_reader_thread(ReadySender sender, std::unique_ptr<platform::ByteReader> output);

// Reads and discards the service's error stream until it ends or a read fails.
void service_pipe_drain_thread(std::unique_ptr<platform::ByteReader> error);

// Starts both threads, detached. Fails with the system's text when a thread cannot start.
std::expected<void, std::string> start_service_output_threads(ReadySender sender,
                                                              std::unique_ptr<platform::ByteReader> output,
                                                              std::unique_ptr<platform::ByteReader> error);

// Waits for the first ready address; fails with the "did not start" text.
std::expected<std::string, std::string> wait_for_ready_address(ReadyReceiver& receiver,
                                                               std::chrono::milliseconds limit);

}  // namespace tarnwey
