#pragma once
// The processes below a process, read from /proc: for a forced end that must reach all of them,
// and for the children an image left to the one that replaced it.
#include <sys/types.h>

#include <optional>
#include <span>
#include <vector>

namespace tarnwey::platform {

// One process as "/proc/<pid>/stat" gives it.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = 0;  // 'Z': ended, waiting to be reaped
};

// None when there is no such process (any more).
std::optional<ProcessEntry> read_process(pid_t pid);

// Every live or ended (zombie) process below `root`, through any number of parents. `root`
// itself is not included. A process whose parent has ended has left the tree: only a subreaper
// `root` keeps such orphans below itself.
std::vector<ProcessEntry> descendants_of(pid_t root);

// The live or ended (zombie) processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent);

// Sends SIGKILL to every process below `root` except those in `skip`, and answers the ones it
// reached. Each is pinned first and must still have the parent it was listed with: an id that
// was freed and taken by someone else's process meanwhile is left alone (a process that only
// changed parents is found again by the caller's next round).
std::vector<pid_t> kill_descendants(pid_t root, std::span<const pid_t> skip = {});

}  // namespace tarnwey::platform
