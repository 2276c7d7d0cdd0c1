/*
 * Moves bytes through one shared string that grows as needed, so a write does not wait for the
 * reader, while a read waits for bytes or the end. Each end marks itself closed when destroyed and
 * wakes the waiters, which is how the other side learns of it.
 */
#include "fakes/fake_pipe.h"

#include <algorithm>
#include <cstring>

namespace tarnwey::fakes {

FakePipeReader::~FakePipeReader() {
  {
    std::lock_guard lock(state_->mutex);
    state_->reader_closed = true;
  }
  state_->changed.notify_all();
}

std::expected<std::size_t, std::error_code> FakePipeReader::read(std::span<char> buffer) {
  std::unique_lock lock(state_->mutex);
  // Bytes left by a closed writer are still delivered; 0 for a non-empty buffer means the end of
  // the stream.
  state_->changed.wait(lock, [&] { return !state_->bytes.empty() || state_->writer_closed; });
  // With 10 bytes waiting and a buffer of 4, this takes 4 and leaves 6 for the next read.
  const auto count = std::min(buffer.size(), state_->bytes.size());
  std::memcpy(buffer.data(), state_->bytes.data(), count);
  state_->bytes.erase(0, count);
  state_->total_read += count;
  state_->changed.notify_all();
  return count;
}

FakePipeWriter::~FakePipeWriter() {
  {
    std::lock_guard lock(state_->mutex);
    state_->writer_closed = true;
  }
  state_->changed.notify_all();
}

std::expected<std::size_t, std::error_code> FakePipeWriter::write(std::span<const char> bytes) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->reader_closed) return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    state_->bytes.append(bytes.data(), bytes.size());
  }
  state_->changed.notify_all();
  return bytes.size();
}

bool FakePipe::wait_drained(std::chrono::milliseconds limit) {
  std::unique_lock lock(state->mutex);
  return state->changed.wait_for(lock, limit, [&] { return state->bytes.empty() || state->reader_closed; });
}

bool FakePipe::reader_closed() {
  std::lock_guard lock(state->mutex);
  return state->reader_closed;
}

bool write_text(platform::ByteWriter& writer, std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = writer.write(std::span<const char>(bytes.data(), bytes.size()));
    if (!written) return false;
    // A writer may take fewer bytes than offered: if it takes 4 of 10, the loop offers the other
    // 6.
    bytes.remove_prefix(*written);
  }
  return true;
}

}  // namespace tarnwey::fakes
