#pragma once
// One package download in flight, shared by the thread that receives it and the task that
// publishes its progress. The body goes into one buffer reserved once at the size the release
// record states; bytes past it are counted but not kept, so a server cannot make it grow. The
// task takes the received pieces and the end in batches, so progress, the periodic check and
// the end are handled on the task alone.
#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/https_client.h"

namespace tarnwey::update {

class PackageTransfer final : public platform::HttpsSink {
 public:
  explicit PackageTransfer(std::uint64_t capacity);

  struct Piece {
    std::size_t offset = 0;  // where its kept bytes start in the buffer
    std::size_t kept = 0;
    std::uint64_t length = 0;  // as received
    std::optional<std::uint64_t> announced;
  };
  using End = std::expected<long, platform::HttpsFailure>;
  struct Batch {
    std::vector<Piece> pieces;
    std::optional<End> end;
  };

  // Receiving side.
  void on_announced_length(std::optional<std::uint64_t> length) override { announced_ = length; }
  bool on_body(std::span<const std::uint8_t> bytes) override;
  bool keep_going() override { return !abandoned_.load(std::memory_order_acquire); }
  void finish(End end);

  // Task side.
  Batch take();
  void abandon() { abandoned_.store(true, std::memory_order_release); }
  // Kept bytes of a piece already taken; they never move.
  std::span<const std::uint8_t> kept(const Piece& piece) const { return {base_ + piece.offset, piece.kept}; }
  // After the end has been taken: whether bytes were dropped, and the body itself.
  bool overflowed() const { return overflowed_; }
  std::vector<std::uint8_t> take_body() { return std::move(buffer_); }

 private:
  std::vector<std::uint8_t> buffer_;
  const std::uint8_t* base_;
  std::size_t capacity_;
  std::optional<std::uint64_t> announced_;
  bool overflowed_ = false;
  std::atomic<bool> abandoned_{false};
  std::mutex mutex_;
  Batch pending_;
};

}  // namespace tarnwey::update
