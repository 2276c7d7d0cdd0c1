// The guard on Linux: an exclusive lock on a file says which process is the running instance,
// and a Unix-domain socket beside it takes the hand-overs. Both live in a folder that only this
// user can enter. The kernel drops the lock when its holder dies, however it dies, so a socket
// left behind by a crash is recognised as stale and replaced.
#include "platform/single_instance.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/time_left.h"
#include "common/unique_fd.h"
#include "platform/linux/lock_files.h"
#include "platform/linux/runtime_folder.h"
#include "platform/second_start_message.h"

namespace tarnwey::platform {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::uint8_t acknowledgement = 0x06;
constexpr std::uint8_t exiting_answer = 0x04;
constexpr auto retry_pause = std::chrono::milliseconds(25);
// Out of descriptors, a pending connection keeps the listener readable while every accept fails;
// waiting a little lets the process close some instead of spinning on it.
constexpr auto accept_backoff = std::chrono::milliseconds(100);

std::string system_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::optional<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool peer_is_this_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == getuid();
}

// Waits until `fd` is ready for `events` or `deadline` passes.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  while (true) {
    const auto left = milliseconds_left(deadline, Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!wait_ready(fd, POLLOUT, deadline)) return false;
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool receive_all(int fd, char* out, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!wait_ready(fd, POLLIN, deadline)) return false;
    const ssize_t got = recv(fd, out, size, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// A socket the running instance listens on, and the path it removes when it ends.
struct Listener {
  UniqueFd fd;
  fs::path path;
};

class LinuxSingleInstanceGuard final : public SingleInstanceGuard {
 public:
  LinuxSingleInstanceGuard(std::vector<UniqueFd> locks, std::vector<Listener> listeners, UniqueFd wake,
                           std::chrono::milliseconds message_timeout)
      : locks_(std::move(locks)),
        listeners_(std::move(listeners)),
        wake_(std::move(wake)),
        message_timeout_(message_timeout) {}

  ~LinuxSingleInstanceGuard() override {
    releasing_.store(true);
    const std::uint64_t one = 1;
    (void)!write(wake_.get(), &one, sizeof one);
    if (server_.joinable()) server_.join();
    // The locks are still ours here, so the socket paths are ours to remove. The lock files stay:
    // removing one could let two processes lock two different files of the same name.
    for (const Listener& listener : listeners_) unlink(listener.path.c_str());
  }

  void serve(SecondStartHandler handler) override {
    std::call_once(started_, [&] {
      server_ = std::thread([this, handler = std::move(handler)] { run(handler); });
    });
  }

 private:
  void run(const SecondStartHandler& handler) {
    std::vector<pollfd> entries;
    for (const Listener& listener : listeners_) entries.push_back({listener.fd.get(), POLLIN, 0});
    entries.push_back({wake_.get(), POLLIN, 0});
    while (true) {
      if (poll(entries.data(), entries.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries.back().revents != 0) return;
      for (std::size_t index = 0; index < listeners_.size(); ++index) {
        if (entries[index].revents == 0) continue;
        UniqueFd peer(accept4(listeners_[index].fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!peer) {
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            if (!pause_unless_woken(accept_backoff)) return;
          }
          continue;
        }
        serve_one(peer.get(), handler);
      }
    }
  }

  void serve_one(int peer, const SecondStartHandler& handler) {
    if (!peer_is_this_user(peer)) return;
    const auto deadline = Clock::now() + message_timeout_;
    char length_bytes[second_start_length_bytes];
    if (!receive_all(peer, length_bytes, sizeof length_bytes, deadline)) return;
    const auto length = second_start_body_length(std::string_view(length_bytes, sizeof length_bytes));
    if (!length) return;
    std::string body(*length, '\0');
    if (!receive_all(peer, body.data(), body.size(), deadline)) return;
    auto start = decode_second_start(body);
    if (!start) return;
    bool taken = true;
    try {
      taken = handler(std::move(*start));
    } catch (...) {
      // The running instance keeps serving; this start still ends as handed over.
    }
    // An instance that lets the name go while a start was being handed over (it is ending, or its
    // start failed) cannot take it: the start waits for the name and runs in its place.
    if (releasing_.load()) taken = false;
    const char answer = static_cast<char>(taken ? acknowledgement : exiting_answer);
    (void)send_all(peer, std::string_view(&answer, 1), Clock::now() + message_timeout_);
  }

  // Sleeps for `pause`; false when the guard is being released meanwhile.
  bool pause_unless_woken(std::chrono::milliseconds pause) {
    pollfd wake{wake_.get(), POLLIN, 0};
    return poll(&wake, 1, static_cast<int>(pause.count())) == 0;
  }

  std::vector<UniqueFd> locks_;
  std::vector<Listener> listeners_;
  UniqueFd wake_;
  std::chrono::milliseconds message_timeout_;
  std::once_flag started_;
  std::atomic<bool> releasing_{false};
  std::thread server_;
};

enum class HandOverResult { taken, exiting, nobody_listening, failed };

HandOverResult hand_over(const sockaddr_un& address, const std::string& message, Clock::time_point deadline) {
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return HandOverResult::failed;
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == ECONNREFUSED || errno == ENOENT) return HandOverResult::nobody_listening;
    if (errno != EINPROGRESS && errno != EAGAIN) return HandOverResult::failed;
    if (!wait_ready(fd.get(), POLLOUT, deadline)) return HandOverResult::failed;
  }
  // Only a process of this user may receive our arguments.
  if (!peer_is_this_user(fd.get())) return HandOverResult::failed;
  if (!send_all(fd.get(), message, deadline)) return HandOverResult::failed;
  char answer = 0;
  if (!receive_all(fd.get(), &answer, 1, deadline)) return HandOverResult::failed;
  switch (static_cast<std::uint8_t>(answer)) {
    case acknowledgement: return HandOverResult::taken;
    case exiting_answer: return HandOverResult::exiting;
    default: return HandOverResult::failed;
  }
}

// Where an instance keeps a lock and a socket: one of the private runtime folders.
struct Place {
  fs::path lock_path;
  fs::path socket_path;
  std::optional<sockaddr_un> address;  // none when the path is too long for a socket
  UniqueFd lock;
  bool locked = false;
};

// A place in each folder whose lock file can be opened. A folder that cannot hold one (read-only,
// full, something else in the file's place) is left out; the others still keep the name.
std::expected<std::vector<Place>, std::string> open_places(const std::vector<fs::path>& folders,
                                                           const std::string& identifier) {
  std::vector<Place> places;
  std::string reasons;
  for (const fs::path& folder : folders) {
    Place place;
    place.lock_path = folder / (identifier + ".lock");
    place.socket_path = folder / (identifier + ".sock");
    place.address = socket_address(place.socket_path);
    place.lock = open_lock_file(place.lock_path);
    if (!place.lock) {
      reasons += (reasons.empty() ? "" : "; ") + system_error("cannot open " + place.lock_path.string());
      continue;
    }
    places.push_back(std::move(place));
  }
  if (places.empty()) return std::unexpected(reasons);
  return places;
}

enum class LockResult { taken, held_elsewhere, none_taken };

// Takes every lock that can be taken. One held by another process means that another instance
// runs: the ones taken are released again. One that cannot be taken at all (a file system
// without locks) leaves its place out.
LockResult lock_places(std::vector<Place>& places) {
  bool any = false;
  for (Place& place : places) {
    const LockAttempt attempt = try_lock_exclusively(place.lock.get());
    place.locked = attempt == LockAttempt::taken;
    if (place.locked) {
      any = true;
    } else if (attempt == LockAttempt::held_elsewhere) {
      for (Place& taken : places) {
        if (std::exchange(taken.locked, false)) flock(taken.lock.get(), LOCK_UN);
      }
      return LockResult::held_elsewhere;
    }
  }
  return any ? LockResult::taken : LockResult::none_taken;
}

// Listens at `place`, in place of a socket that a holder which died left there; none when the
// folder takes no socket.
UniqueFd listen_at(const Place& place) {
  unlink(place.socket_path.c_str());
  UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return {};
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&*place.address), sizeof *place.address) != 0) return {};
  if (listen(listener.get(), 16) != 0) {
    unlink(place.socket_path.c_str());
    return {};
  }
  return listener;
}

// The guard of the running instance: the locks taken, and a socket in each of their folders that
// takes one. With no socket at all the name is still held: a later start then finds the instance
// but cannot hand over, and ends without running beside it.
std::expected<InstanceClaim, ClaimFailure> become_running_instance(std::vector<Place>& places,
                                                                   std::chrono::milliseconds message_timeout) {
  UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return std::unexpected(ClaimFailure{false, system_error("cannot create an event")});
  std::vector<UniqueFd> locks;
  std::vector<Listener> listeners;
  for (Place& place : places) {
    if (!place.locked) continue;
    if (place.address) {
      if (UniqueFd listener = listen_at(place)) listeners.push_back({std::move(listener), place.socket_path});
    }
    locks.push_back(std::move(place.lock));
  }
  return InstanceClaim(std::make_unique<LinuxSingleInstanceGuard>(std::move(locks), std::move(listeners),
                                                                  std::move(wake), message_timeout));
}

}  // namespace

// The running instance holds the lock in every folder a start may choose that can hold one, and
// listens in each of them that takes a socket; a later start that can use only some of those
// folders (another temporary folder, a cleaner emptied one) still finds it. A folder that cannot
// be used is left out, and only when none is left is there no guard.
std::expected<InstanceClaim, ClaimFailure> claim_single_instance(const SingleInstanceOptions& options) {
  const auto folders = private_runtime_folders();
  if (!folders) return std::unexpected(ClaimFailure{false, folders.error()});
  auto places = open_places(*folders, options.identifier);
  if (!places) return std::unexpected(ClaimFailure{false, places.error()});

  const std::string message = encode_second_start(options.this_start);
  auto deadline = Clock::now() + options.hand_over_timeout;
  bool waits_for_exit = false;
  while (true) {
    switch (lock_places(*places)) {
      case LockResult::taken: return become_running_instance(*places, options.message_timeout);
      case LockResult::none_taken:
        return std::unexpected(ClaimFailure{false, system_error("cannot lock " + places->front().lock_path.string())});
      case LockResult::held_elsewhere: break;
    }
    // Another instance holds a lock; it may still be starting and not yet listening, or be
    // ending: then this start waits for its locks and runs in its place. It listens in the
    // folders it could use, which may be any of ours.
    HandOverResult handed = HandOverResult::nobody_listening;
    for (const Place& place : *places) {
      if (!place.address) continue;
      handed = hand_over(*place.address, message, deadline);
      if (handed != HandOverResult::nobody_listening) break;
    }
    if (handed == HandOverResult::taken) return InstanceClaim(HandedOver{});
    if (handed == HandOverResult::exiting && !waits_for_exit) {
      waits_for_exit = true;
      deadline = std::max(deadline, Clock::now() + options.exit_wait);
    }
    if (Clock::now() + retry_pause >= deadline) {
      return std::unexpected(ClaimFailure{true, "the running instance did not take the hand-over"});
    }
    std::this_thread::sleep_for(retry_pause);
  }
}

}  // namespace tarnwey::platform
