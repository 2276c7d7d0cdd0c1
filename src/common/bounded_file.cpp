#include "common/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "common/text.h"
#include "common/try.h"
#include "common/unique_fd.h"

namespace tarnwey {
namespace {

// The object's own metadata (a link's, under LinkPolicy::refuse); links are refused, and so is
// anything but a plain file, and a folder where `folders` allows it.
std::expected<struct stat, ReadFailure> stat_plain(const std::filesystem::path& path, LinkPolicy links, bool folders) {
  struct stat info {};
  const int rc = links == LinkPolicy::follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (rc != 0) return std::unexpected(errno == ENOENT || errno == ENOTDIR ? ReadFailure::missing : ReadFailure::io);
  if (S_ISLNK(info.st_mode)) return std::unexpected(ReadFailure::link);
  if (!S_ISREG(info.st_mode) && !(folders && S_ISDIR(info.st_mode))) return std::unexpected(ReadFailure::not_regular);
  return info;
}

}  // namespace

std::expected<FileMetadata, ReadFailure> link_free_metadata(const std::filesystem::path& path) {
  const auto info = TRY(stat_plain(path, LinkPolicy::refuse, true));
  FileMetadata metadata;
  metadata.size = static_cast<std::uintmax_t>(info.st_size);
  metadata.is_directory = S_ISDIR(info.st_mode);
  const auto since_epoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  metadata.last_write_time = std::filesystem::file_time_type::clock::from_sys(
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch)));
  return metadata;
}

std::expected<std::string, ReadFailure> read_bounded_file(const std::filesystem::path& path,
                                                          const BoundedRead& rules) {
  // Look before opening, so a FIFO or device is never opened at all.
  auto before = TRY(stat_plain(path, rules.links, false));
  if (static_cast<std::uintmax_t>(before.st_size) > rules.max_bytes) return std::unexpected(ReadFailure::too_large);

  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (rules.links == LinkPolicy::refuse) flags |= O_NOFOLLOW;
  UniqueFd fd(::open(path.c_str(), flags));
  if (!fd) return std::unexpected(errno == ELOOP ? ReadFailure::link : ReadFailure::io);

  // The path may have been swapped between the look and the open: check what was opened.
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return std::unexpected(ReadFailure::io);
  if (!S_ISREG(opened.st_mode)) return std::unexpected(ReadFailure::not_regular);
  if (static_cast<std::uintmax_t>(opened.st_size) > rules.max_bytes) return std::unexpected(ReadFailure::too_large);

  // The buffer starts at the size seen and grows only if the file does; the read goes on to the
  // end of the file, up to one byte past the cap, so a file that grew meanwhile is refused rather
  // than cut short.
  const std::size_t limit = rules.max_bytes + 1;
  std::string bytes(static_cast<std::size_t>(opened.st_size) + 1, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2));
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadFailure::io);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > rules.max_bytes) return std::unexpected(ReadFailure::too_large);
  bytes.resize(filled);
  if (rules.require_utf8 && !is_valid_utf8(bytes)) return std::unexpected(ReadFailure::not_utf8);
  return bytes;
}

}  // namespace tarnwey
