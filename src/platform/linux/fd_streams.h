#pragma once
// Pipes for a child's standard streams, and their ends as the platform's byte streams.
#include <expected>
#include <system_error>

#include "common/unique_fd.h"
#include "platform/child_process.h"

namespace tarnwey::platform {

struct Pipe {
  UniqueFd read_end, write_end;
};

// Both ends close-on-exec; a child gets its end through a file action.
std::expected<Pipe, std::error_code> make_pipe();

class FdReader final : public ByteReader {
 public:
  explicit FdReader(UniqueFd fd) : fd_(std::move(fd)) {}
  std::expected<std::size_t, std::error_code> read(std::span<char> buffer) override;

 private:
  UniqueFd fd_;
};

class FdWriter final : public ByteWriter {
 public:
  explicit FdWriter(UniqueFd fd) : fd_(std::move(fd)) {}
  std::expected<std::size_t, std::error_code> write(std::span<const char> bytes) override;

 private:
  UniqueFd fd_;
};

}  // namespace tarnwey::platform
