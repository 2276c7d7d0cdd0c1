#pragma once
// The processes below a process, read from /proc: for a forced end that must reach all of them,
// and for the children an image left to the one that replaced it.
#include <sys/types.h>

#include <vector>

namespace tarnwey::platform {

// Every live or ended (zombie) process below `root`, through any number of parents. `root`
// itself is not included. A process whose parent has ended has left the tree: only a subreaper
// `root` keeps such orphans below itself.
std::vector<pid_t> descendants_of(pid_t root);

// The live or ended (zombie) processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent);

}  // namespace tarnwey::platform
