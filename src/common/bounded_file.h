#pragma once
// The one reader of small files: regular files only (never a FIFO, socket or device, which could
// block or have effects), a size cap, and optionally a UTF-8 check.
#include <cstddef>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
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

// `relative` below the folder `root`, read as above with no link followed at any component of
// `relative` (a folder on the way that is a link fails as `link`); `rules.links` is not used.
std::expected<std::string, ReadFailure> read_bounded_file_below(const std::filesystem::path& root,
                                                                const std::filesystem::path& relative,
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

// A file read whole and hashed while nothing changed it.
struct UnchangedFile {
  std::uint64_t bytes = 0;
  std::string sha256;  // lower-case hexadecimal
};

struct UnchangedFileSteps {
  std::uint64_t max_bytes = UINT64_MAX;                          // a larger file is refused unread
  std::function<bool(mode_t permissions)> opened;                // once opened; false stops
  std::function<bool(std::span<const std::uint8_t>)> piece;      // each piece read; false stops
};

// Reads the plain file at `path` (no link at its end followed, never a FIFO or device) in pieces
// the size of `buffer` and hashes it. Nothing when it is no plain file, when a step stops it, when
// it gives more bytes than its size before the read, or when its size or last write time differ
// afterwards: a file that changed while it was read.
std::optional<UnchangedFile> read_unchanged_file(const std::filesystem::path& path, std::span<std::uint8_t> buffer,
                                                 const UnchangedFileSteps& steps = {});

}  // namespace tarnwey
