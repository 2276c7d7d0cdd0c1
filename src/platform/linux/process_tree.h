#pragma once
// The processes below a child, read from /proc, for a forced end that must reach all of them.
#include <sys/types.h>

#include <vector>

namespace tarnwey::platform {

// Every live or ended (zombie) process below `root`, through any number of parents, together
// with what this process adopted from it as a subreaper: its own children in `root`'s process
// group or in a session other than its own (one that called setsid), and what is below those.
// `root` itself is not included.
std::vector<pid_t> descendants_and_adopted(pid_t root);

}  // namespace tarnwey::platform
