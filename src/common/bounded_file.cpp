#include "common/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "common/text.h"
#include "common/try.h"
#include "common/link_free_tree.h"
#include "common/sha256.h"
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

namespace {

ReadFailure failure_of(int error) {
  if (error == ENOENT || error == ENOTDIR) return ReadFailure::missing;
  if (error == ELOOP) return ReadFailure::link;
  return ReadFailure::io;
}

// The opened file, checked again (the path may have been swapped between the look and the open)
// and read to its end, up to one byte past the cap, so a file that grew meanwhile is refused
// rather than cut short.
std::expected<std::string, ReadFailure> read_opened(const UniqueFd& fd, const BoundedRead& rules) {
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return std::unexpected(ReadFailure::io);
  if (!S_ISREG(opened.st_mode)) return std::unexpected(ReadFailure::not_regular);
  if (static_cast<std::uintmax_t>(opened.st_size) > rules.max_bytes) return std::unexpected(ReadFailure::too_large);

  // The buffer starts at the size seen and grows only if the file does.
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

constexpr int file_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

std::expected<std::string, ReadFailure> read_bounded_file(const std::filesystem::path& path,
                                                          const BoundedRead& rules) {
  // Look before opening, so a FIFO or device is never opened at all.
  auto before = TRY(stat_plain(path, rules.links, false));
  if (static_cast<std::uintmax_t>(before.st_size) > rules.max_bytes) return std::unexpected(ReadFailure::too_large);
  UniqueFd fd(::open(path.c_str(), file_flags | (rules.links == LinkPolicy::refuse ? O_NOFOLLOW : 0)));
  if (!fd) return std::unexpected(errno == ELOOP ? ReadFailure::link : ReadFailure::io);
  return read_opened(fd, rules);
}

std::expected<std::string, ReadFailure> read_bounded_file_below(const std::filesystem::path& root,
                                                                const std::filesystem::path& relative,
                                                                const BoundedRead& rules) {
  auto folder = open_parent_link_free(root, relative);
  if (!folder) return std::unexpected(failure_of(folder.error()));
  const std::string name = relative.filename().string();
  struct stat before {};
  if (::fstatat(folder->get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(failure_of(errno));
  if (S_ISLNK(before.st_mode)) return std::unexpected(ReadFailure::link);
  if (!S_ISREG(before.st_mode)) return std::unexpected(ReadFailure::not_regular);
  if (static_cast<std::uintmax_t>(before.st_size) > rules.max_bytes) return std::unexpected(ReadFailure::too_large);
  UniqueFd fd(::openat(folder->get(), name.c_str(), file_flags | O_NOFOLLOW));
  if (!fd) return std::unexpected(failure_of(errno));
  return read_opened(fd, rules);
}

std::optional<UnchangedFile> read_unchanged_file(const std::filesystem::path& path, std::span<std::uint8_t> buffer,
                                                 const UnchangedFileSteps& steps) {
  const auto before = link_free_metadata(path);
  if (!before || before->is_directory || before->size > steps.max_bytes) return std::nullopt;
  UniqueFd file(::open(path.c_str(), file_flags | O_NOFOLLOW));
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return std::nullopt;
  if (steps.opened && !steps.opened(opened.st_mode & 0777)) return std::nullopt;
  Sha256Stream digest;
  UnchangedFile read;
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const std::span<const std::uint8_t> piece(buffer.data(), static_cast<std::size_t>(got));
    read.bytes += piece.size();
    // Growing past its measured size is a change already, and a file that kept growing would
    // keep the read going for ever.
    if (read.bytes > before->size || !digest.update(piece)) return std::nullopt;
    if (steps.piece && !steps.piece(piece)) return std::nullopt;
  }
  const auto after = link_free_metadata(path);
  if (!after || read.bytes != before->size || after->size != before->size ||
      after->last_write_time != before->last_write_time)
    return std::nullopt;
  read.sha256 = digest.finish_hex();
  if (read.sha256.empty()) return std::nullopt;
  return read;
}

}  // namespace tarnwey
