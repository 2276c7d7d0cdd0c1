#pragma once
// The processes below a process, read from /proc, for a forced end that must reach all of them.
#include <sys/types.h>

#include <vector>

namespace tarnwey::platform {

// Every live or ended (zombie) process below `root`, through any number of parents. `root`
// itself is not included. A process whose parent has ended has left the tree: only a subreaper
// `root` keeps such orphans below itself.
std::vector<pid_t> descendants_of(pid_t root);

}  // namespace tarnwey::platform
