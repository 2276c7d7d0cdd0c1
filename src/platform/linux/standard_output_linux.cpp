#include "platform/standard_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace tarnwey::platform {

StandardOutputWrite write_standard_output(std::string_view bytes) {
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) return StandardOutputWrite::no_output;
  // A reader that went away would otherwise end the process with SIGPIPE instead of letting the
  // caller report the failed write.
  signal(SIGPIPE, SIG_IGN);
  return write_all(STDOUT_FILENO, bytes) ? StandardOutputWrite::written : StandardOutputWrite::failed;
}

}  // namespace tarnwey::platform
