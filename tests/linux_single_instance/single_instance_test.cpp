// The single-instance guard over real files and sockets.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "support/test_support.h"

namespace tarnwey::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Points the guard at a private runtime folder of the test's own.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = temp_.path() / "runtime";
    fs::create_directory(runtime_);
    chmod(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("TMPDIR", (temp_.path() / "tmp").c_str(), 1);
    fs::create_directory(temp_.path() / "tmp");
    cache_ = temp_.path() / "cache";
    setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
  }

  static SingleInstanceOptions options(std::vector<std::string> arguments = {},
                                       std::chrono::milliseconds timeout = 5000ms) {
    return {.identifier = "com.tarnwey.test",
            .this_start = {.arguments = std::move(arguments),
                           .working_directory = "/srv/work dir",
                           .activation_token = "token of this start"},
            .hand_over_timeout = timeout,
            .message_timeout = 2000ms,
            .exit_wait = 10000ms};
  }

  static std::unique_ptr<SingleInstanceGuard> claim_guard() {
    auto claim = claim_single_instance(options());
    if (!claim) {
      ADD_FAILURE() << claim.error().reason;
      return nullptr;
    }
    auto* guard = std::get_if<std::unique_ptr<SingleInstanceGuard>>(&*claim);
    if (guard == nullptr) {
      ADD_FAILURE() << "handed over instead of becoming the running instance";
      return nullptr;
    }
    return std::move(*guard);
  }

  testing::TempDir temp_;
  fs::path runtime_;
  fs::path cache_;
};

// Collects the hand-overs the running instance receives, and answers them with `taking`.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SecondStart> starts;
  std::atomic<bool> taking = true;

  SecondStartHandler handler() {
    return [this](SecondStart start) {
      std::lock_guard lock(mutex);
      starts.push_back(std::move(start));
      changed.notify_all();
      return taking.load();
    };
  }
};

TEST_F(SingleInstance, ALaterStartHandsItsArgumentsAndFolderOver) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  Received received;
  guard->serve(received.handler());

  const std::vector<std::string> arguments = {"-ToastActivated", "", "caf\xc3\xa9", "\xff\xfe not UTF-8",
                                              std::string("nul\0inside", 10)};
  const auto claim = claim_single_instance(options(arguments));
  ASSERT_TRUE(claim.has_value()) << claim.error().reason;
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*claim));

  std::lock_guard lock(received.mutex);
  ASSERT_EQ(received.starts.size(), 1u);
  EXPECT_EQ(received.starts[0].arguments, arguments);
  EXPECT_EQ(received.starts[0].working_directory, "/srv/work dir");
  EXPECT_EQ(received.starts[0].activation_token, "token of this start");
}

TEST_F(SingleInstance, AStartRefusedByAnExitingInstanceWaitsForItAndThenRuns) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  Received received;
  received.taking = false;  // the running instance has begun to exit
  guard->serve(received.handler());

  // A short hand-over time-out: the wait for the exit is what keeps the later start going.
  auto later = std::async(std::launch::async, [] { return claim_single_instance(options({"during the exit"}, 300ms)); });
  {
    std::unique_lock lock(received.mutex);
    ASSERT_TRUE(received.changed.wait_for(lock, 10s, [&] { return !received.starts.empty(); }));
  }
  EXPECT_EQ(later.wait_for(1s), std::future_status::timeout) << "the refused start did not wait for the exit";
  guard.reset();  // the exiting instance ends

  ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
  auto claim = later.get();
  ASSERT_TRUE(claim.has_value()) << claim.error().reason;
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstanceGuard>>(*claim))
      << "the start after the exit is the running instance";
}

TEST_F(SingleInstance, AnInstanceThatDoesNotEndWithinTheExitWaitIsReportedAsRunning) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  Received received;
  received.taking = false;
  guard->serve(received.handler());
  auto short_wait = options({}, 300ms);
  short_wait.exit_wait = 300ms;
  const auto claim = claim_single_instance(short_wait);
  ASSERT_FALSE(claim.has_value());
  EXPECT_TRUE(claim.error().another_instance_runs);
}

// Out of descriptors, the pending connection keeps the socket readable while every accept fails.
TEST_F(SingleInstance, OutOfDescriptorsTheGuardWaitsInsteadOfSpinning) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  Received received;
  guard->serve(received.handler());

  const std::string socket_path = (runtime_ / "com.tarnwey.test.sock").string();
  const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit exhausted = before;
  exhausted.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  timespec cpu_before{}, cpu_after{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_before);
  std::this_thread::sleep_for(1s);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_after);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  close(client);

  const auto used = std::chrono::seconds(cpu_after.tv_sec - cpu_before.tv_sec) +
                    std::chrono::nanoseconds(cpu_after.tv_nsec - cpu_before.tv_nsec);
  // A spinning guard burns its core for the whole second; a waiting one wakes a few times.
  EXPECT_LT(used, 100ms) << "the guard spun on the failing accept";
}

TEST_F(SingleInstance, AStartThatArrivesBeforeServingWaitsForIt) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  auto later = std::async(std::launch::async, [] { return claim_single_instance(options({"early"})); });
  // The later start is stuck until the running instance serves.
  EXPECT_EQ(later.wait_for(200ms), std::future_status::timeout);
  Received received;
  guard->serve(received.handler());
  const auto claim = later.get();
  ASSERT_TRUE(claim.has_value()) << claim.error().reason;
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*claim));
}

TEST_F(SingleInstance, ARunningInstanceThatNeverAnswersIsReportedAsRunning) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  const auto claim = claim_single_instance(options({}, 300ms));
  ASSERT_FALSE(claim.has_value());
  EXPECT_TRUE(claim.error().another_instance_runs);
}

TEST_F(SingleInstance, ReleasingTheGuardFreesTheName) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(fs::exists(runtime_ / "com.tarnwey.test.sock"));
  guard.reset();
  EXPECT_FALSE(fs::exists(runtime_ / "com.tarnwey.test.sock"));
  EXPECT_NE(claim_guard(), nullptr);
}

// The holder: a process of its own that claims the name, like another start of the program. The
// guard ends it, however the test ends.
class Holder {
 public:
  Holder() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    char* arguments[] = {const_cast<char*>(TARNWEY_SINGLE_INSTANCE_HOLDER), const_cast<char*>("com.tarnwey.test"),
                         nullptr};
    if (posix_spawn(&pid_, TARNWEY_SINGLE_INSTANCE_HOLDER, &actions, nullptr, arguments, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (pid_ > 0 && read(ready[0], &state_, 1) != 1) state_ = 0;
    close(ready[0]);
  }
  ~Holder() { kill(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // 'G' once it holds the name.
  char state() const { return state_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(std::exchange(pid_, -1), nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  char state_ = 0;
};

TEST_F(SingleInstance, TheSocketOfAKilledInstanceDoesNotBlockTheNextStart) {
  Holder holder;
  ASSERT_EQ(holder.state(), 'G');
  holder.kill();
  ASSERT_TRUE(fs::exists(runtime_ / "com.tarnwey.test.sock")) << "the killed instance left its socket";

  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  Received received;
  guard->serve(received.handler());
  const auto claim = claim_single_instance(options({"after"}));
  ASSERT_TRUE(claim.has_value()) << claim.error().reason;
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*claim));
}

TEST_F(SingleInstance, MalformedMessagesAreDroppedAndServingGoesOn) {
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  Received received;
  guard->serve(received.handler());

  const std::string socket_path = (runtime_ / "com.tarnwey.test.sock").string();
  const std::string payloads[] = {
      std::string("\xff\xff\xff\x7f", 4),                          // a length over the cap
      std::string("\x08\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00", 12),  // 5 arguments in 8 bytes
      std::string("\x02\x00\x00", 3),                              // closed mid-length
  };
  for (const std::string& payload : payloads) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    (void)!write(fd, payload.data(), payload.size());
    shutdown(fd, SHUT_WR);
    char ack = 0;
    EXPECT_LE(read(fd, &ack, 1), 0) << "a malformed start was acknowledged";
    close(fd);
  }
  const auto claim = claim_single_instance(options({"valid"}));
  ASSERT_TRUE(claim.has_value()) << claim.error().reason;
  std::lock_guard lock(received.mutex);
  ASSERT_EQ(received.starts.size(), 1u);
  EXPECT_EQ(received.starts[0].arguments, std::vector<std::string>{"valid"});
}

TEST_F(SingleInstance, WithoutAPrivateRuntimeFolderAFolderOfTheUsersOwnIsUsed) {
  chmod(runtime_.c_str(), 0755);  // others may enter: not a place for the socket
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  const fs::path own = temp_.path() / "tmp" / ("tarnwey-" + std::to_string(getuid()));
  struct stat status {};
  ASSERT_EQ(lstat(own.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(status.st_uid, getuid());
  EXPECT_TRUE(fs::exists(own / "com.tarnwey.test.sock"));
  EXPECT_FALSE(fs::exists(runtime_ / "com.tarnwey.test.sock"));

  unsetenv("XDG_RUNTIME_DIR");
  const auto claim = claim_single_instance(options({}, 300ms));
  ASSERT_FALSE(claim.has_value()) << "the second start must find the same folder";
  EXPECT_TRUE(claim.error().another_instance_runs);
}

// $XDG_RUNTIME_DIR named through a link is the folder the link leads to, when that folder is
// private to the user: a start that names the folder itself finds the instance there. A link to
// a folder that others may enter is no runtime folder.
TEST_F(SingleInstance, ARuntimeFolderNamedThroughALinkIsTheFolderItLeadsTo) {
  const fs::path link = temp_.path() / "runtime link";
  fs::create_directory_symlink(runtime_, link);
  const fs::path fallback = temp_.path() / "tmp" / ("tarnwey-" + std::to_string(getuid()));
  setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
  {
    auto guard = claim_guard();
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(fs::exists(runtime_ / "com.tarnwey.test.sock"));
    EXPECT_FALSE(fs::exists(fallback)) << "the link was taken for no runtime folder";

    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    const auto second = claim_single_instance(options({}, 300ms));
    ASSERT_FALSE(second.has_value()) << "the second start must find the same folder";
    EXPECT_TRUE(second.error().another_instance_runs);
  }

  chmod(runtime_.c_str(), 0755);
  setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
  auto guard = claim_guard();
  ASSERT_NE(guard, nullptr);
  EXPECT_FALSE(fs::exists(runtime_ / "com.tarnwey.test.sock"));
  EXPECT_TRUE(fs::exists(fallback / "com.tarnwey.test.sock"));
}

// Anyone may create the fallback's name in the temporary folder first: the start then goes on in
// the user's cache folder, and a second start finds it there.
TEST_F(SingleInstance, AFallbackFolderTakenByAnotherGivesWayToOneInTheUsersCache) {
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path own = temp_.path() / "tmp" / ("tarnwey-" + std::to_string(getuid()));
  const fs::path cached = cache_ / "tarnwey-runtime";
  for (const bool as_link : {false, true}) {
    fs::remove_all(own);
    if (as_link) {
      fs::create_directory(temp_.path() / "elsewhere");
      chmod((temp_.path() / "elsewhere").c_str(), 0700);
      fs::create_directory_symlink(temp_.path() / "elsewhere", own);
    } else {
      fs::create_directory(own);
      chmod(own.c_str(), 0777);
    }
    auto guard = claim_guard();
    ASSERT_NE(guard, nullptr) << (as_link ? "link" : "open folder");
    EXPECT_TRUE(fs::exists(cached / "com.tarnwey.test.sock"));
    struct stat status {};
    ASSERT_EQ(lstat(cached.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    const auto second = claim_single_instance(options({}, 300ms));
    ASSERT_FALSE(second.has_value()) << "the second start must find the same folder";
    EXPECT_TRUE(second.error().another_instance_runs);
  }

  // Where no folder is private to the user, nothing of ours is put anywhere.
  chmod(cached.c_str(), 0755);
  const auto claim = claim_single_instance(options());
  ASSERT_FALSE(claim.has_value());
  EXPECT_FALSE(claim.error().another_instance_runs);
}

// Without $XDG_RUNTIME_DIR, which fallback folder is usable can change while an instance runs,
// and a later start may see another temporary folder. It must still find the running instance
// and hand over to it, never run as a second one beside it.
TEST_F(SingleInstance, TheRunningInstanceIsFoundWhicheverFallbackIsUsableLater) {
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path temporary = temp_.path() / "tmp";
  const fs::path own = temporary / ("tarnwey-" + std::to_string(getuid()));
  const auto take_by_another = [&] {
    fs::create_directories(own);
    chmod(own.c_str(), 0777);
  };
  const auto free_again = [&] { fs::remove_all(own); };
  const auto nothing = [] {};
  const auto another_temporary_folder = [&] {
    fs::create_directories(temp_.path() / "other tmp");
    setenv("TMPDIR", (temp_.path() / "other tmp").c_str(), 1);
  };
  const struct {
    const char* name;
    std::function<void()> before_start;
    std::function<void()> while_running;
  } cases[] = {
      {"the temporary name is freed", take_by_another, free_again},
      {"the temporary name is taken", nothing, take_by_another},
      {"a cleaner removes the temporary folder", nothing, free_again},
      {"the later start has another temporary folder", nothing, another_temporary_folder},
  };
  for (const auto& run : cases) {
    run.before_start();
    auto guard = claim_guard();
    ASSERT_NE(guard, nullptr) << run.name;
    Received received;
    guard->serve(received.handler());
    run.while_running();

    const auto later = claim_single_instance(options({"later"}, 300ms));
    ASSERT_TRUE(later.has_value()) << run.name << ": " << later.error().reason;
    EXPECT_TRUE(std::holds_alternative<HandedOver>(*later)) << run.name << ": ran as a second instance";
    guard.reset();
    setenv("TMPDIR", temporary.c_str(), 1);
    free_again();
  }
}

// Ways in which a fallback folder that exists and is private to the user still cannot be used
// for all of the guard: the socket's path is too long for a socket address, the lock file cannot
// be opened (read-only, full, or something else holds its name), or no socket can be made there
// (read-only). The stand-ins hold for every user, root included.
enum class Spoiled { path_too_long, lock_not_openable, socket_not_made };

// Gives `folder` (a fallback folder, of the runtime folder's name, in `parent`) the fault; answers
// the parent to use in its place.
fs::path spoil(Spoiled how, const fs::path& parent, const fs::path& folder_name) {
  const fs::path used = how == Spoiled::path_too_long ? parent / std::string(100, 'l') : parent;
  fs::create_directories(used / folder_name);
  chmod((used / folder_name).c_str(), 0700);
  if (how == Spoiled::lock_not_openable) {
    fs::remove(used / folder_name / "com.tarnwey.test.lock");
    fs::create_directory(used / folder_name / "com.tarnwey.test.lock");
  }
  if (how == Spoiled::socket_not_made) fs::create_directory(used / folder_name / "com.tarnwey.test.sock");
  return used;
}

// Such a folder is left out, never fatal: the guard takes every lock it can and listens in every
// folder that takes a socket, so a later start hands over through the other folder; and where the
// folder still holds the lock, a later start that can use only that folder finds the instance.
TEST_F(SingleInstance, AFallbackFolderThatCannotBeUsedIsLeftOut) {
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path in_temporary = "tarnwey-" + std::to_string(getuid());
  const struct {
    const char* name;
    Spoiled how;
    bool in_cache;  // else the folder in the temporary folder
  } cases[] = {
      {"temporary: path too long", Spoiled::path_too_long, false},
      {"temporary: lock not openable", Spoiled::lock_not_openable, false},
      {"temporary: socket not made", Spoiled::socket_not_made, false},
      {"cache: path too long", Spoiled::path_too_long, true},
      {"cache: lock not openable", Spoiled::lock_not_openable, true},
      {"cache: socket not made", Spoiled::socket_not_made, true},
  };
  int round = 0;
  for (const auto& run : cases) {
    SCOPED_TRACE(run.name);
    const fs::path temporary = temp_.path() / ("tmp " + std::to_string(round));
    const fs::path cache = temp_.path() / ("cache " + std::to_string(round++));
    fs::create_directories(temporary);
    fs::create_directories(cache);
    const fs::path spoiled_parent = spoil(run.how, run.in_cache ? cache : temporary,
                                          run.in_cache ? fs::path("tarnwey-runtime") : in_temporary);
    setenv("TMPDIR", (run.in_cache ? temporary : spoiled_parent).c_str(), 1);
    setenv("XDG_CACHE_HOME", (run.in_cache ? spoiled_parent : cache).c_str(), 1);

    auto guard = claim_guard();
    ASSERT_NE(guard, nullptr);
    Received received;
    guard->serve(received.handler());
    const auto later = claim_single_instance(options({"later"}, 300ms));
    ASSERT_TRUE(later.has_value()) << later.error().reason;
    EXPECT_TRUE(std::holds_alternative<HandedOver>(*later)) << "ran as a second instance";

    if (run.how != Spoiled::lock_not_openable) {
      // The other folder is out of this start's reach: not private to the user any more.
      const fs::path other = run.in_cache ? temporary / in_temporary : cache / "tarnwey-runtime";
      chmod(other.c_str(), 0755);
      const auto only_there = claim_single_instance(options({}, 300ms));
      ASSERT_FALSE(only_there.has_value()) << "ran as a second instance beside the lock it did not see";
      EXPECT_TRUE(only_there.error().another_instance_runs);
    }
  }
}

// The guard fails only when no folder can hold the name; a lock without any socket still keeps
// it, and a later start then ends without running beside the instance.
TEST_F(SingleInstance, OnlyWhenNoFolderCanHoldTheNameIsThereNoGuard) {
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path temporary = temp_.path() / "tmp";
  const fs::path in_temporary = "tarnwey-" + std::to_string(getuid());

  spoil(Spoiled::socket_not_made, temporary, in_temporary);
  spoil(Spoiled::socket_not_made, cache_, "tarnwey-runtime");
  {
    auto guard = claim_guard();
    ASSERT_NE(guard, nullptr) << "no socket anywhere";
    const auto later = claim_single_instance(options({}, 300ms));
    ASSERT_FALSE(later.has_value()) << "ran as a second instance";
    EXPECT_TRUE(later.error().another_instance_runs);
  }

  fs::remove(temporary / in_temporary / "com.tarnwey.test.sock");
  spoil(Spoiled::lock_not_openable, temporary, in_temporary);
  for (const bool cache_is_private : {true, false}) {
    fs::remove_all(cache_ / "tarnwey-runtime");
    spoil(Spoiled::lock_not_openable, cache_, "tarnwey-runtime");
    if (!cache_is_private) chmod((cache_ / "tarnwey-runtime").c_str(), 0755);
    const auto claim = claim_single_instance(options());
    ASSERT_FALSE(claim.has_value()) << (cache_is_private ? "no lock openable" : "no lock openable nor private");
    EXPECT_FALSE(claim.error().another_instance_runs);
  }
}

}  // namespace
}  // namespace tarnwey::platform
