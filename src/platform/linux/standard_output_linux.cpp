#include "platform/standard_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwey::platform {

StandardOutputWrite write_standard_output(std::string_view bytes) {
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) return StandardOutputWrite::no_output;
  // A reader that went away would otherwise end the process with SIGPIPE instead of letting the
  // caller report the failed write.
  signal(SIGPIPE, SIG_IGN);
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return StandardOutputWrite::failed;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return StandardOutputWrite::written;
}

}  // namespace tarnwey::platform
