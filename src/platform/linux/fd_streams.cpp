/*
 * Makes pipes and moves bytes through their ends, handing failed system calls back as error codes.
 * A read or write may move fewer bytes than asked, so a caller that needs them all must loop.
 */
#include "platform/linux/fd_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwey::platform {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::expected<Pipe, std::error_code> make_pipe() {
  int ends[2];
  // The flag is set as the pipe is made, so a child started by another thread at that moment
  // cannot inherit an end and hold the pipe open.
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(last_error());
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::expected<std::size_t, std::error_code> FdReader::read(std::span<char> buffer) {
  while (true) {
    const auto got = ::read(fd_.get(), buffer.data(), buffer.size());
    // For a non-empty buffer, 0 means end of stream: every write end is closed.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

std::expected<std::size_t, std::error_code> FdWriter::write(std::span<const char> bytes) {
  // A reader that has gone would raise SIGPIPE; keep it blocked on this thread for the write
  // and take back a signal that the write itself caused.
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  sigset_t pending;
  sigpending(&pending);
  // A signal pending before the write is not ours to take back.
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;

  ssize_t written;
  do {
    written = ::write(fd_.get(), bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  // Saved now, since the calls below may change errno.
  const auto error = written < 0 ? last_error() : std::error_code();

  if (error.value() == EPIPE && !already_pending) {
    // A zero limit only polls, so this cannot hang when no signal is waiting.
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (error) return std::unexpected(error);
  return static_cast<std::size_t>(written);
}

}  // namespace tarnwey::platform
