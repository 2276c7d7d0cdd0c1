#pragma once
// The one writer of files that replace an older version: the bytes go to a temporary sibling
// named by replacing the target's extension with "tmp" ("ui-theme.txt" -> "ui-theme.tmp"), which
// is then moved over the target. A reader sees the old or the new content, never a mix.
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace tarnwey {

struct AtomicWrite {
  bool flush = false;   // flush the temporary to disk before the move, and the folder after it
  mode_t mode = 0644;   // permissions of a newly created temporary
};

// The temporary sibling the writer uses for `target`.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Whether the target and its temporary, each where there is one, are plain files or folders and
// no links: records kept in a folder someone else may write to are replaced only then, so a link
// planted at either name is refused rather than replaced or written through.
bool replace_targets_are_link_free(const std::filesystem::path& target);

// Writes `bytes` to the temporary (whatever sits at its name is removed first, and it is created
// exclusively, so nothing there can redirect or block the write), then moves it over `target`. The first
// failing step's error is returned: when writing fails the target is untouched; when the move
// fails the temporary stays where it is.
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWrite& options = {});

}  // namespace tarnwey
