/*
 * Removes trees and opens nested folders one path component at a time, each relative to a folder
 * already held open, so that a link put in place of a folder is not followed. Removal is a mutual
 * recursion: remove_entry_at handles one name and calls empty_folder for a folder's contents
 * before removing the folder itself.
 */
#include "common/link_free_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/unique_fd.h"

namespace tarnwey {
namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

bool remove_entry_at(int parent, const std::string& name);

// Empties the open folder `folder`; its own entry is removed by the caller.
bool empty_folder(int folder) {
  // closedir closes the descriptor it was given, so the listing gets a duplicate and `folder`
  // stays open for the removals below.
  const int listing_fd = ::dup(folder);
  if (listing_fd < 0) return false;
  DIR* listing = ::fdopendir(listing_fd);
  if (!listing) {
    ::close(listing_fd);
    return false;
  }
  // Names are gathered before anything is removed, so the listing isn't read while its folder
  // changes.
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; only errno tells them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool listed = errno == 0;
  ::closedir(listing);
  bool all_gone = listed;
  // The removal stands first in the "&&", so one failure doesn't keep the remaining entries from
  // being tried.
  for (const auto& name : names) all_gone = remove_entry_at(folder, name) && all_gone;
  return all_gone;
}

bool remove_entry_at(int parent, const std::string& name) {
  struct stat info {};
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT;
  UniqueFd folder(::openat(parent, name.c_str(), folder_flags));
  // Swapped for a link (or anything else) since it was examined: that is unlinked, not entered.
  if (!folder) return (errno == ELOOP || errno == ENOTDIR) && ::unlinkat(parent, name.c_str(), 0) == 0;
  const bool emptied = empty_folder(folder.get());
  return emptied && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

bool remove_tree_link_free(const std::filesystem::path& parent, std::string_view name) {
  UniqueFd folder(::open(parent.c_str(), folder_flags));
  // A missing parent counts as success, because nothing is left to remove.
  if (!folder) return errno == ENOENT;
  return remove_entry_at(folder.get(), std::string(name));
}

std::expected<UniqueFd, int> open_parent_link_free(const std::filesystem::path& root,
                                                   const std::filesystem::path& relative) {
  // The root itself may be a link; refusing links starts with the first component below it.
  UniqueFd folder(::open(root.c_str(), folder_flags & ~O_NOFOLLOW));
  if (!folder) return std::unexpected(errno);
  // For "a/b/c.txt" the loop opens "a", then "b" inside it, and leaves "c.txt" to the caller. A
  // bare file name has no parent, so the root is returned.
  const std::filesystem::path parent = relative.parent_path();
  for (const auto& part : parent) {
    if (part.empty() || part == "." || part == "..") return std::unexpected(EINVAL);
    UniqueFd inner(::openat(folder.get(), part.c_str(), folder_flags));
    if (!inner) {
      // A link opened as a folder without following fails as "no folder": say it is a link.
      const int error = errno;
      struct stat info {};
      const bool link = ::fstatat(folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
      return std::unexpected(link ? ELOOP : error);
    }
    folder = std::move(inner);
  }
  return folder;
}

}  // namespace tarnwey
