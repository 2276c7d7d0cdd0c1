#include "desktop_update/package_transfer.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarnwey::update {
namespace {

// The body is written once, front to back, into memory never touched before: with 4 KiB pages
// that is one page fault every 4 KiB, which cost more than the copy itself (a 150 MB package
// spent most of its receiving time faulting). Large pages take one fault per 2 MiB. Only a hint:
// the kernel may decline, and the buffer works the same either way.
void prefer_large_pages([[maybe_unused]] std::uint8_t* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
  if (end > start) (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace

PackageTransfer::PackageTransfer(std::uint64_t capacity) : capacity_(static_cast<std::size_t>(capacity)) {
  buffer_.reserve(capacity_);
  base_ = buffer_.data();
  prefer_large_pages(buffer_.data(), capacity_);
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
