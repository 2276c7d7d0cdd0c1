#pragma once
// An in-memory pipe: what one end writes, the other reads, with the blocking and end-of-stream
// behaviour of a real one.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace tarnwey::fakes {

struct PipeState {
  std::mutex mutex;
  std::condition_variable changed;
  std::string bytes;
  bool writer_closed = false;
  bool reader_closed = false;
  std::size_t total_read = 0;
};

class FakePipeReader final : public platform::ByteReader {
 public:
  explicit FakePipeReader(std::shared_ptr<PipeState> state) : state_(std::move(state)) {}
  ~FakePipeReader() override;
  std::expected<std::size_t, std::error_code> read(std::span<char> buffer) override;

 private:
  std::shared_ptr<PipeState> state_;
};

class FakePipeWriter final : public platform::ByteWriter {
 public:
  explicit FakePipeWriter(std::shared_ptr<PipeState> state) : state_(std::move(state)) {}
  ~FakePipeWriter() override;
  std::expected<std::size_t, std::error_code> write(std::span<const char> bytes) override;

 private:
  std::shared_ptr<PipeState> state_;
};

// Both ends, plus the shared state for tests that look inside.
struct FakePipe {
  std::shared_ptr<PipeState> state = std::make_shared<PipeState>();
  std::unique_ptr<FakePipeReader> reader() { return std::make_unique<FakePipeReader>(state); }
  std::unique_ptr<FakePipeWriter> writer() { return std::make_unique<FakePipeWriter>(state); }
  // Waits until the reader has taken every byte written so far, or has gone.
  bool wait_drained(std::chrono::milliseconds limit);
  bool reader_closed();
};

// Writes all of `bytes`; false when the reader has gone.
bool write_text(platform::ByteWriter& writer, std::string_view bytes);

}  // namespace tarnwey::fakes
