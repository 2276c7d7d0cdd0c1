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
  missing,      // no such file (or a parent that is no folder)
  link,         // a link, under LinkPolicy::refuse
  not_regular,  // a directory, FIFO, socket or device
  too_large,    // more than max_bytes
  io,           // the metadata could not be read, or opening or reading failed
  not_utf8,     // the bytes are not valid UTF-8, under require_utf8
};

struct BoundedRead {
  std::size_t max_bytes;
  LinkPolicy links = LinkPolicy::follow;
  bool require_utf8 = true;
};

std::expected<std::string, ReadFailure> read_bounded_file(const std::filesystem::path& path,
                                                          const BoundedRead& rules);

struct FileMetadata {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type last_write_time;
  bool is_directory = false;
};

// The metadata of the object the path names itself, never of a link's target: only plain files
// and folders are given. A link (whether or not its target exists) is refused as `link`; a FIFO,
// socket or device, which could block or have effects when opened, as `not_regular`.
std::expected<FileMetadata, ReadFailure> link_free_metadata(const std::filesystem::path& path);

}  // namespace tarnwey
