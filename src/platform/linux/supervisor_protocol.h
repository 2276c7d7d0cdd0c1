#pragma once
// What the desktop and the supervisor of a contained child say to each other.
//
// The desktop starts the helper "tarnwey-service-supervisor" from the program's folder with the
// arguments: the child's working folder (empty: keep ours), the child's program, the child's
// arguments; and the environment meant for the child. Descriptor `control_descriptor` is one end
// of a stream socket pair. The supervisor makes itself the subreaper of everything below it,
// starts the child and answers one `SupervisorReport`. From then on, the supervisor's own end is
// the child's end: when the child exits, when the supervisor is asked to end (SIGTERM, SIGINT,
// SIGHUP), or when the desktop's end of the socket closes (the desktop ended or gave the child
// up), the supervisor kills everything below itself, reaps it, and exits with the child's status
// (an exit code, or 128 + the signal that ended it).
#include <cstdint>
#include <string_view>

namespace tarnwey::platform::supervisor {

inline constexpr std::string_view helper_file_name = "tarnwey-service-supervisor";
inline constexpr int control_descriptor = 3;

struct Report {
  std::int32_t started;  // 1: `value` is the child's process id; 0: `value` is the errno of the start
  std::int32_t value;
};

}  // namespace tarnwey::platform::supervisor
