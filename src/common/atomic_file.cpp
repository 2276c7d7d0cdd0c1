/*
 * Replaces a file by writing a new one beside it and renaming that over the old name. With flush
 * set, the order is data sync, rename, folder sync, so the new name is not made to point at data
 * still waiting to be written. A temporary left by a failed write is removed by the next call for
 * that target.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/bounded_file.h"
#include "common/unique_fd.h"

namespace tarnwey {
namespace {

std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::generic_category())); }

}  // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary.replace_extension("tmp");
  return temporary;
}

bool replace_targets_are_link_free(const std::filesystem::path& target) {
  for (const auto& path : {target, temporary_sibling(target)}) {
    // A missing file is fine, since there is nothing to replace; other failures, a link among
    // them, refuse the pair.
    const auto metadata = link_free_metadata(path);
    if (!metadata && metadata.error() != ReadFailure::missing) return false;
  }
  return true;
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes,
                                                           const AtomicWrite& options) {
  const std::filesystem::path temporary = temporary_sibling(target);
  {
    // Whatever sits at the temporary's name (a leftover, a link of either kind, a FIFO) must not
    // redirect or block the write: it is removed, and the temporary made anew, ours alone.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return last_error();
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, options.mode));
    if (!fd) return last_error();
    if (auto written = write_all(fd.get(), bytes); !written) return std::unexpected(written.error());
    if (options.flush && ::fsync(fd.get()) != 0) return last_error();
    // Closed by hand because close can still report a write error; release keeps UniqueFd from
    // closing the descriptor again.
    if (::close(fd.release()) != 0) return last_error();
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) return last_error();
  // Syncing the folder makes the rename itself durable. An error from here on is returned with the
  // target already replaced.
  if (options.flush) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir || ::fsync(dir.get()) != 0) return last_error();
  }
  return {};
}

}  // namespace tarnwey
