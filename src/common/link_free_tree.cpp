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
  const int listing_fd = ::dup(folder);
  if (listing_fd < 0) return false;
  DIR* listing = ::fdopendir(listing_fd);
  if (!listing) {
    ::close(listing_fd);
    return false;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool listed = errno == 0;
  ::closedir(listing);
  bool all_gone = listed;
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
  if (!folder) return errno == ENOENT;
  return remove_entry_at(folder.get(), std::string(name));
}

}  // namespace tarnwey
