#pragma once
// The one reader of small files: regular files only (never a FIFO, socket or device, which could
// block or have effects), a size cap, and optionally a UTF-8 check.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace tarnwey {

enum class LinkPolicy {
  follow,  // a link to a regular file is read as that file
  refuse,  // a link where the file belongs is refused
};

enum class ReadFailure {
  missing,      // no such file, or its metadata could not be read
  link,         // a link, under LinkPolicy::refuse
  not_regular,  // a directory, FIFO, socket or device
  too_large,    // more than max_bytes
  io,           // opening or reading failed
  not_utf8,     // the bytes are not valid UTF-8, under require_utf8
};

struct BoundedRead {
  std::size_t max_bytes;
  LinkPolicy links = LinkPolicy::follow;
  bool require_utf8 = true;
};

std::expected<std::string, ReadFailure> read_bounded_file(const std::filesystem::path& path,
                                                          const BoundedRead& rules);

// Link-free metadata: the size of a regular file that is not a link. A link, FIFO, socket or
// device is refused like a file that is not there.
std::expected<std::uintmax_t, ReadFailure> regular_file_size(const std::filesystem::path& path,
                                                             LinkPolicy links);

}  // namespace tarnwey
