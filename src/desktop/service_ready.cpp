/*
 * Carries the address that the service prints from a reader thread to the caller waiting for it.
 * Blocks from the output pipe are cut into lines, a line with the ready prefix is sent, and
 * `receive` takes it from a queue that both ends share under one mutex. Each end marks its own
 * departure there, which is how the other learns of it. A second thread empties the error pipe.
 */
#include "desktop/service_ready.h"

#include <array>
#include <system_error>
#include <thread>

#include "common/text.h"

namespace tarnwey {

ReadySender::~ReadySender() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  // Wakes a waiting `receive` at once; otherwise a reader that ended without an address would cost
  // the whole limit.
  state_->changed.notify_all();
}

bool ReadySender::send(std::string address) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return false;
    state_->queued.push_back(std::move(address));
  }
  state_->changed.notify_all();
  return true;
}

bool ReadySender::receiver_gone() const {
  std::lock_guard lock(state_->mutex);
  return state_->receiver_gone;
}

ReadyReceiver::~ReadyReceiver() {
  if (!state_) return;
  // Nothing is notified: the sending end never waits, it only looks at the flag.
  std::lock_guard lock(state_->mutex);
  state_->receiver_gone = true;
  state_->queued.clear();
}

std::expected<std::string, ReadyWaitFailure> ReadyReceiver::receive(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  const bool arrived =
      state_->changed.wait_for(lock, limit, [&] { return !state_->queued.empty() || state_->sender_gone; });
  // The queue comes first, so an address sent just before the sender went is still delivered.
  // `arrived` only tells apart the two ways of having none.
  if (!state_->queued.empty()) {
    auto address = std::move(state_->queued.front());
    state_->queued.pop_front();
    return address;
  }
  return std::unexpected(arrived ? ReadyWaitFailure::reader_stopped : ReadyWaitFailure::timed_out);
}

ReadyChannel make_ready_channel() {
  auto state = std::make_shared<detail::ReadyChannelState>();
  return ReadyChannel{ReadySender(state), ReadyReceiver(state)};
}

namespace {

// Assembles lines from the blocks the pipe delivers and hands each complete one on.
class LineSplitter {
 public:
  // Answers false when the reader must stop.
  template <class OnLine>
  bool feed(std::string_view block, OnLine&& on_line) {
    // Blocks "ab" and "c\nd" give the line "abc"; "d" stays in `line_` for the next block.
    while (!block.empty()) {
      const auto end = block.find('\n');
      const auto piece = block.substr(0, end);
      if (!overlong_) {
        // Tested before appending, so `line_` never exceeds the limit. A '\r' before the line feed
        // counts, as it is removed only later.
        if (line_.size() + piece.size() > longest_service_line) {
          overlong_ = true;  // dropped whole; its remaining bytes are skipped up to its end
          line_.clear();
        } else {
          line_.append(piece);
        }
      }
      if (end == std::string_view::npos) return true;
      block.remove_prefix(end + 1);
      if (!finish(on_line, true)) return false;
    }
    return true;
  }

  template <class OnLine>
  bool end_of_stream(OnLine&& on_line) {
    // A last line without a line feed is handed on as well.
    if (line_.empty() && !overlong_) return true;
    return finish(on_line, false);
  }

 private:
  template <class OnLine>
  bool finish(OnLine&& on_line, bool ended_by_line_feed) {
    const bool dropped = std::exchange(overlong_, false);
    std::string line = std::move(line_);
    line_.clear();
    if (dropped) return true;
    if (ended_by_line_feed && !line.empty() && line.back() == '\r') line.pop_back();
    return on_line(std::move(line));
  }

  std::string line_;
  bool overlong_ = false;
};

}  // namespace

void service_ready_reader_thread(ReadySender sender, std::unique_ptr<platform::ByteReader> output) {
  try {
    bool announced = false;
    auto on_line = [&](std::string line) {
      // Text that is not UTF-8 ends the reading before the address was announced, but is skipped
      // afterwards.
      if (!is_valid_utf8(line)) return announced;
      if (line.starts_with(ready_prefix)) {
        sender.send(line.substr(ready_prefix.size()));
        announced = true;
      }
      // Reading goes on after the announcement, even if `send` found no receiver, because a full
      // pipe would block the service's writes.
      return true;
    };
    LineSplitter lines;
    std::array<char, 8192> buffer{};
    while (true) {
      auto got = output->read(buffer);
      if (!got) break;
      if (*got == 0) {
        lines.end_of_stream(on_line);
        break;
      }
      if (!lines.feed(std::string_view(buffer.data(), *got), on_line)) break;
    }
  } catch (...) {
    // A reader that cannot go on simply stops; the waiting set-up sees the channel close.
  }
  output.reset();
}

// The text is discarded; it is read so that the pipe does not fill up.
void service_pipe_drain_thread(std::unique_ptr<platform::ByteReader> error) {
  try {
    std::array<char, 4096> buffer{};
    while (true) {
      auto got = error->read(buffer);
      if (!got || *got == 0) break;
    }
  } catch (...) {
  }
  error.reset();
}

std::expected<void, std::string> start_service_output_threads(ReadySender sender,
                                                              std::unique_ptr<platform::ByteReader> output,
                                                              std::unique_ptr<platform::ByteReader> error) {
  try {
    // The thread owns all it uses, so it can be detached. If it cannot start, the moved sender is
    // destroyed and the channel closes.
    std::thread(service_ready_reader_thread, std::move(sender), std::move(output)).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(std::string(failure.code().message()));
  }
  try {
    std::thread(service_pipe_drain_thread, std::move(error)).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(std::string(failure.code().message()));
  }
  return {};
}

std::expected<std::string, std::string> wait_for_ready_address(ReadyReceiver& receiver,
                                                               std::chrono::milliseconds limit) {
  auto address = receiver.receive(limit);
  // A time-out and a stopped reader give the same text.
  if (!address) return std::unexpected(std::string(service_did_not_start));
  return std::move(*address);
}

}  // namespace tarnwey
