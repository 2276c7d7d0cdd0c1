#include "desktop_update/package_transfer.h"

#include <algorithm>

namespace tarnwey::update {

PackageTransfer::PackageTransfer(std::uint64_t capacity) : capacity_(static_cast<std::size_t>(capacity)) {
  buffer_.reserve(capacity_);
  base_ = buffer_.data();
}

bool PackageTransfer::on_body(std::span<const std::uint8_t> bytes) {
  const std::size_t offset = buffer_.size();
  const std::size_t kept = std::min(bytes.size(), capacity_ - offset);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  if (kept < bytes.size()) overflowed_ = true;
  {
    std::lock_guard lock(mutex_);
    pending_.pieces.push_back(Piece{offset, kept, bytes.size(), announced_});
  }
  return keep_going();
}

void PackageTransfer::finish(End end) {
  std::lock_guard lock(mutex_);
  pending_.end = std::move(end);
}

PackageTransfer::Batch PackageTransfer::take() {
  std::lock_guard lock(mutex_);
  Batch batch = std::move(pending_);
  pending_ = Batch{};
  return batch;
}

}  // namespace tarnwey::update
