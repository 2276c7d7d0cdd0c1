// The install: its command, the sequence's failure table, and the two blocking steps, with the
// local service, the process control and the clock played by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/sha256.h"
#include "desktop/desktop_state.h"
#include "desktop/update_install.h"
#include "desktop_update/package_verification.h"
#include "desktop_update/pending_install.h"
#include "fakes/fake_update_install.h"
#include "minisign_signer.h"
#include "native_async/async_runtime.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using fakes::FakeLocalHttp;
using fakes::FakeProcessControl;
using fakes::ScriptedChild;
using tarnwey::testing::TempDir;
using tarnwey::testing::read_file;
using tarnwey::testing::write_file;
using update::UpdateError;
using update::UpdatePhase;
namespace fs = std::filesystem;

// A lease has 36 characters: hex digits in groups of 8, 4, 4, 4 and 12 with dashes between them.
// This one mixes lower-case and capital letters, and both have to be accepted.
constexpr const char* lease = "0123abcd-0123-ABCD-0123-0123456789ab";
// The blockers as an object with eight named counts. Other answers below send them as an array of
// eight numbers, in this same order.
constexpr const char* no_blockers =
    R"({"tasks":0,"queues":0,"workflows":0,"remoteTasks":0,"brainTasks":0,"transfers":0,"operations":0,"modelChecks":0})";

// The body is absent unless given, which suits the answers to commit, where the status alone is
// used.
platform::LocalAnswer answer(long status, std::optional<std::string> body = std::nullopt) { return {status, std::move(body)}; }
// The lease can be replaced, so that a row can send a grant that is well formed except for that
// value.
std::string granted(std::string_view with_lease = lease) {
  return std::string(R"({"ready":true,"lease":")") + std::string(with_lease) + R"(","blockers":)" + no_blockers + "}";
}

// The virtual clock of the wait for the service: each wait moves it on.
struct VirtualClock {
  // The install runs on the runtime's threads while the fixture belongs to the test's thread, so
  // the two functions that serve the clock to the install take this lock.
  std::mutex mutex;
  std::chrono::steady_clock::time_point now{};
  // Called with the new time after each wait. A test uses it to make something happen at a chosen
  // moment.
  std::function<void(std::chrono::steady_clock::time_point)> on_sleep;
};

class Install : public ::testing::Test {
 public:  // the failure table's rows arrange through these
  // Arranges an install in which release, package, signature, service and record all fit together.
  // A test then breaks one part, so a failure it sees comes from that part.
  Install() {
    write_file(dir_ / "desktop-auth-token.txt", "token\n");
    // Ownership of the child moves into the service process below. The raw pointer kept here stays
    // valid for as long as desktop_ holds that process.
    auto child = std::make_unique<ScriptedChild>();
    child_ = child.get();
    desktop_ = std::make_shared<DesktopState>(std::string("no activator"), "/node", "http://127.0.0.1:4000", dir_.path(),
                                              make_notification_target_slot(),
                                              ServiceProcess(std::move(child), nullptr,
                                                             StopTimings{.grace = std::chrono::milliseconds(1),
                                                                         .poll = std::chrono::milliseconds(1),
                                                                         .after_kill = std::chrono::milliseconds(1)}));
    // The package is signed with the test's own key, so the signature check runs on a real
    // signature and not on a faked result.
    package_ = "#!/bin/sh\necho installer\n";
    update::UpdateInner inner;
    inner.snapshot.current_version = "0.1.35";
    inner.snapshot.phase = UpdatePhase::ready;
    inner.available_release = update::AvailableRelease{};
    inner.available_release->version = "0.1.36";
    // The public key comes from the available release and the signature from the verified one.
    // Both are stored as base64 of the whole key or signature file.
    inner.available_release->public_key = update::testing::base64(signer_.public_key_file());
    inner.verified_release = update::Metadata{};
    inner.verified_release->version = "0.1.36";
    inner.verified_release->bytes = package_.size();
    inner.verified_release->sha256 =
        sha256_hex({reinterpret_cast<const std::uint8_t*>(package_.data()), package_.size()});
    inner.verified_release->signature = update::testing::base64(signer_.signature_file(package_));
    // The state and the test share this one vector. A test can change the bytes under the install,
    // and the table can tell by the pointer that the state still holds the same package.
    bytes_ = std::make_shared<std::vector<std::uint8_t>>(package_.begin(), package_.end());
    inner.downloaded_package = bytes_;
    state_ = std::make_shared<update::UpdateState>(dir_ / ".updates" / "preferences.json", true, true, std::move(inner));

    services_ = std::make_shared<UpdateInstallServices>();
    services_->process = process_;
    services_->http = http_;
    services_->wait.now = [this] {
      std::lock_guard lock(clock_.mutex);
      return clock_.now;
    };
    // Each wait for the service takes its whole limit on the test's clock.
    child_->on_wait = [this](std::chrono::milliseconds pause) {
      // The hook is copied under the lock and called after it is released, so a hook that needs
      // the clock's lock would not block on itself.
      std::function<void(std::chrono::steady_clock::time_point)> hook;
      std::chrono::steady_clock::time_point now;
      {
        std::lock_guard lock(clock_.mutex);
        // The wait takes no real time: the clock moves by the full pause, and thirty seconds of
        // waiting pass at once.
        clock_.now += pause;
        now = clock_.now;
        hook = clock_.on_sleep;
      }
      if (hook) hook(now);
    };
    // The service as it should be: grants, and on commit leaves its record and exits 0.
    http_->answer("prepare", [](const platform::LocalPost&) { return answer(200, granted()); });
    // The record is written before the child ends, since the install reads it as soon as it sees
    // the exit. In the other order it could find no record and report a failed shutdown.
    http_->answer("commit", [this](const platform::LocalPost&) {
      leave_record(std::string(R"({"closed":true,"lease":")") + lease + R"(","version":"0.1.36"})");
      child_->end(0);
      return answer(200);
    });
  }

  void leave_record(std::string_view text) { write_file(dir_ / "update-shutdown.json", text); }

  // Takes the operation slot as the command would, hands it to the task and blocks until the task
  // is done. get() also rethrows an exception that left the task, so it fails the test and is not
  // lost.
  void run_task() {
    auto slot = update::begin_update_operation(*state_);
    ASSERT_TRUE(slot.has_value());
    auto future = asio::co_spawn(runtime_.executor(),
                                 install_update_task(desktop_, state_, std::move(*slot), runtime_, services_),
                                 asio::use_future);
    future.get();
  }

  update::UpdateSnapshot snapshot() { return update::snapshot_update_state(*state_); }
  // The error kept in the preferences, apart from the one shown in the snapshot. The table checks
  // both, because an early failure sets the shown one alone.
  std::optional<std::string> stored_error() { return state_->inner.lock()->preferences.installation_error; }

  // Declared first and so destroyed last: the folder outlives the members that hold paths into it.
  TempDir dir_;
  // Before the service's record, whose release still waits on it.
  VirtualClock clock_;
  ScriptedChild* child_ = nullptr;
  std::shared_ptr<DesktopState> desktop_;
  update::testing::MinisignTestSigner signer_;
  std::string package_;
  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
  std::shared_ptr<update::UpdateState> state_;
  std::shared_ptr<FakeLocalHttp> http_ = std::make_shared<FakeLocalHttp>();
  std::shared_ptr<FakeProcessControl> process_ = std::make_shared<FakeProcessControl>();
  std::shared_ptr<UpdateInstallServices> services_;
  // Being the last member, the runtime is destroyed first, while the objects its tasks use still
  // exist.
  AsyncRuntime runtime_{AsyncRuntime::Sizes{.workers = 1, .blocking = 2}};
};

// One row of the failure table: what the install leaves behind.
struct Outcome {
  // The error shown in the snapshot after the task has ended.
  std::optional<UpdateError> error;
  UpdatePhase phase;
  // The flag that makes the window refuse close and quit. It stays set where the program is about
  // to restart.
  bool ui_busy;
  // The requests sent to the service, in order. A missing or additional one fails the row.
  std::vector<std::string> steps;
  // The error written to the preferences. In the table it is set only in rows where commit was
  // sent and was not refused.
  std::optional<UpdateError> stored;
  // Whether the pending-install record exists on disk afterwards. It is written after the backup
  // and before the hand-off, so the hand-off rows are the ones that leave it.
  bool record_written;
  int restarts;
};

struct Row {
  std::string name;
  // Runs after the constructor has arranged a working install and before the task starts, so it
  // can replace a single answer or value.
  std::function<void(Install&)> arrange;
  Outcome expected;
};

class InstallTable : public Install, public ::testing::WithParamInterface<Row> {};

// Runs one row and compares everything the install can leave behind: shown and stored errors,
// phase, flag, requests, record and restarts. A change in the install's order of steps would show
// in at least one of these.
TEST_P(InstallTable, LeavesWhatTheTableSays) {
  const Row& row = GetParam();
  row.arrange(*this);
  run_task();
  const auto seen = snapshot();
  const Outcome& expected = row.expected;
  EXPECT_EQ(seen.error, expected.error ? std::optional<std::string>(update::to_string(*expected.error)) : std::nullopt);
  EXPECT_EQ(seen.phase, expected.phase);
  EXPECT_EQ(desktop_->ui_busy.load(), expected.ui_busy);
  EXPECT_EQ(http_->steps(), expected.steps);
  EXPECT_EQ(stored_error(), expected.stored ? std::optional<std::string>(update::to_string(*expected.stored)) : std::nullopt);
  EXPECT_EQ(fs::exists(update::pending_install_path(dir_.path())), expected.record_written);
  EXPECT_EQ(process_->restarts.load(), expected.restarts);
  // The package and the release stay for a retry whatever happened.
  EXPECT_FALSE(state_->operation_busy->load());
  // That row drops the package itself, so there is nothing left to compare.
  if (row.name != "no package") {
    EXPECT_EQ(state_->inner.lock()->downloaded_package, bytes_);
  }
}

// In the table, ready goes with no restart, because the service still runs and the user can try
// again. The error phase goes with one restart and the flag still set, because the service has
// already ended.
const auto ready = UpdatePhase::ready;
const auto failed = UpdatePhase::error;
using Steps = std::vector<std::string>;

// The rows follow the install from its preconditions through prepare, the flag, commit, the wait
// and the pending record to the hand-off; the last goes back to commit. "cancel" is sent in two of
// them, where a lease was granted and the service is known not to have taken the commit. A
// hand-off that returns is a failure even without an error, as success would not come back.
INSTANTIATE_TEST_SUITE_P(
    FailureTable, InstallTable,
    ::testing::Values(
        Row{"no release", [](Install& t) { t.state_->inner.lock()->verified_release.reset(); },
            {UpdateError::manifest_invalid, ready, false, Steps{}, std::nullopt, false, 0}},
        Row{"no package", [](Install& t) { t.state_->inner.lock()->downloaded_package.reset(); },
            {UpdateError::download_failed, ready, false, Steps{}, std::nullopt, false, 0}},
        Row{"prepare unanswered",
            [](Install& t) { t.http_->answer("prepare", [](const platform::LocalPost&) { return std::unexpected<std::string>("reset"); }); },
            {UpdateError::service_unavailable, ready, false, Steps{"prepare"}, std::nullopt, false, 0}},
        Row{"prepare refused",
            [](Install& t) { t.http_->answer("prepare", [](const platform::LocalPost&) { return answer(307, granted()); }); },
            {UpdateError::service_unavailable, ready, false, Steps{"prepare"}, std::nullopt, false, 0}},
        Row{"prepare unreadable",
            [](Install& t) { t.http_->answer("prepare", [](const platform::LocalPost&) { return answer(200, R"({"ready":true})"); }); },
            {UpdateError::service_unavailable, ready, false, Steps{"prepare"}, std::nullopt, false, 0}},
        Row{"not ready",
            [](Install& t) {
              // A readable "not ready" is no service fault: it gives tasks_pending and its counts.
              // The answer carries a lease, but no cancel follows, since nothing was granted.
              t.http_->answer("prepare", [](const platform::LocalPost&) {
                return answer(200, std::string(R"({"ready":false,"lease":")") + lease + R"(","blockers":[3,0,0,0,0,0,0,1]})");
              });
            },
            {UpdateError::tasks_pending, ready, false, Steps{"prepare"}, std::nullopt, false, 0}},
        Row{"ready without a lease",
            [](Install& t) {
              // Without a lease there is nothing to send with commit or cancel, so the answer
              // counts as unusable although it says ready.
              t.http_->answer("prepare", [](const platform::LocalPost&) {
                return answer(200, std::string(R"({"ready":true,"blockers":)") + no_blockers + "}");
              });
            },
            {UpdateError::service_unavailable, ready, false, Steps{"prepare"}, std::nullopt, false, 0}},
        Row{"a lease of the wrong form",
            [](Install& t) {
              // 35 letters "a" and a "g" make 36 characters, the length of a real lease. The
              // dashes are missing and "g" is no hex digit, so checking the length alone would let
              // it through.
              t.http_->answer("prepare", [](const platform::LocalPost&) { return answer(200, granted(std::string(35, 'a') + "g")); });
            },
            {UpdateError::service_unavailable, ready, false, Steps{"prepare"}, std::nullopt, false, 0}},
        Row{"busy already", [](Install& t) { t.desktop_->ui_busy.store(true); },
            {UpdateError::busy, ready, true, Steps{"prepare", "cancel"}, std::nullopt, false, 0}},
        Row{"commit refused",
            [](Install& t) { t.http_->answer("commit", [](const platform::LocalPost&) { return answer(409); }); },
            {UpdateError::service_unavailable, ready, false, Steps{"prepare", "commit", "cancel"}, std::nullopt, false, 0}},
        Row{"service still runs after 30 s",
            [](Install& t) { t.http_->answer("commit", [](const platform::LocalPost&) { return answer(204); }); },
            {UpdateError::shutdown_failed, ready, false, Steps{"prepare", "commit"}, UpdateError::shutdown_failed, false, 0}},
        Row{"service ended without its record",
            [](Install& t) {
              // The service exits with 0 but leaves no record, so nothing shows that it closed its
              // data properly. No backup is made, and the program restarts because its service is
              // gone.
              t.http_->answer("commit", [&t](const platform::LocalPost&) {
                t.child_->end(0);
                return answer(200);
              });
            },
            {UpdateError::shutdown_failed, failed, true, Steps{"prepare", "commit"}, UpdateError::shutdown_failed, false, 1}},
        Row{"pending record cannot be written",
            [](Install& t) {
              // The link's target does not exist. Writing through the link would create that file,
              // so the row shows that the record's path is not followed when it is a link.
              fs::create_directories(t.dir_ / ".updates");
              fs::create_symlink(t.dir_ / "elsewhere.json", update::pending_install_path(t.dir_.path()));
            },
            {UpdateError::backup_failed, failed, true, Steps{"prepare", "commit"}, UpdateError::backup_failed, false, 1}},
        Row{"hand-off fails", [](Install& t) { t.process_->hand_off_failure = "no exec"; },
            {UpdateError::install_failed, failed, true, Steps{"prepare", "commit"}, UpdateError::install_failed, true, 1}},
        Row{"hand-off comes back without an error", [](Install&) {},
            {UpdateError::install_failed, failed, true, Steps{"prepare", "commit"}, UpdateError::install_failed, true, 1}},
        Row{"commit unanswered counts as confirmed",
            [](Install& t) {
              // A service that is shutting down may drop the connection before its answer arrives.
              // The missing answer is therefore not a refusal and no cancel is sent; the exit and
              // the record decide. The row then ends like a hand-off that comes back.
              t.http_->answer("commit", [&t](const platform::LocalPost&) {
                t.leave_record(std::string(R"({"closed":true,"lease":")") + lease + R"(","version":"0.1.36"})");
                t.child_->end(0);
                return std::unexpected<std::string>("timed out");
              });
            },
            {UpdateError::install_failed, failed, true, Steps{"prepare", "commit"}, UpdateError::install_failed, true, 1}}),
    [](const ::testing::TestParamInfo<Row>& info) {
      // Test names may hold only letters, digits and underscores, so other characters are
      // replaced: "service still runs after 30 s" becomes service_still_runs_after_30_s.
      std::string name;
      for (const char c : info.param.name) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
      return name;
    });

TEST_F(Install, NotReadyShowsTheBlockersAndSendsNothingMore) {
  http_->answer("prepare", [](const platform::LocalPost&) {
    return answer(200, std::string(R"({"ready":false,"lease":")") + lease + R"(","blockers":[3,0,0,0,0,0,0,1]})");
  });
  run_task();
  // The array is read by position: the 3 in first place is tasks and the 1 in eighth place is
  // model checks. The six zeros match the default counts.
  update::Blockers expected;
  expected.tasks = 3;
  expected.model_checks = 1;
  EXPECT_EQ(snapshot().blockers, expected);
}

TEST_F(Install, SendsTheStepsWithTheTokenAndBodies) {
  // The token starts with a byte order mark, has a tab inside and ends in "\r\n". Only the line
  // end is cut; the mark and the tab belong to the token and are sent unchanged.
  write_file(dir_ / "desktop-auth-token.txt", "\xef\xbb\xbftok\ten\r\n");
  run_task();
  const auto requests = http_->requests();
  // In a run without refusals there are two requests, and no cancel after commit.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].url, "http://127.0.0.1:4000/api/desktop-update/prepare");
  EXPECT_EQ(requests[0].body, R"({"version":"0.1.36"})");
  EXPECT_TRUE(requests[0].read_body);
  EXPECT_EQ(requests[1].url, "http://127.0.0.1:4000/api/desktop-update/commit");
  EXPECT_EQ(requests[1].body, std::string(R"({"lease":")") + lease + "\"}");
  // The install needs the lease and blockers from prepare's body, but of commit's answer it needs
  // only the status.
  EXPECT_FALSE(requests[1].read_body);
  for (const auto& request : requests) {
    EXPECT_EQ(request.headers, (std::vector<std::string>{"X-Tarnwey-Request: 1", "X-Tarnwey-Desktop-Token: \xef\xbb\xbftok\ten",
                                                         "Content-Type: application/json"}));
    // Twelve seconds for a whole request, so a service that accepts the connection and then stalls
    // cannot hold the install for ever.
    EXPECT_EQ(request.total_limit, std::chrono::milliseconds(12000));
  }
}

TEST_F(Install, TokenProblemsSendNothing) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> arrange;
  };
  // What cannot be sent as one header line is refused, such as a token with a line break inside,
  // which would start a new header. The size case is 65,537 bytes, one more than 64 KiB.
  const std::vector<Case> cases{
      {"missing", [](const fs::path& f) { fs::remove(f); }},
      {"line break inside", [](const fs::path& f) { write_file(f, "to\nken"); }},
      {"over 64 KiB", [](const fs::path& f) { write_file(f, std::string(64 * 1024 + 1, 'a')); }},
      {"a FIFO",
       [](const fs::path& f) {
         fs::remove(f);
         // Opening a FIFO for reading normally blocks until someone opens it for writing. The
         // install has to recognise it and fail, or this test would hang.
         ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
       }},
      {"not UTF-8", [](const fs::path& f) { write_file(f, "\xff"); }},
  };
  // All cases share one fixture. That works because a failure at the token leaves the package, the
  // release and the slot ready for the next run.
  for (const auto& c : cases) {
    c.arrange(dir_ / "desktop-auth-token.txt");
    run_task();
    EXPECT_TRUE(http_->steps().empty()) << c.name;
    EXPECT_EQ(snapshot().error, "update_service_unavailable") << c.name;
    // Clears the path for the next case. Above all the FIFO has to go, since opening it to write
    // the next token would block without a reader.
    fs::remove(dir_ / "desktop-auth-token.txt");
  }
}

TEST_F(Install, TheCommandAnswersPreparingAtOnce) {
  // Leftovers from an earlier attempt, which a new install has to clear from the shown state.
  state_->inner.lock()->snapshot.error = "update_tasks_pending";
  state_->inner.lock()->snapshot.blockers = update::Blockers{};
  const auto before = snapshot();
  const auto answered = install_desktop_update(desktop_, state_, runtime_, services_);
  ASSERT_TRUE(answered.has_value());
  auto expected = before;
  expected.phase = UpdatePhase::preparing;
  expected.error.reset();
  expected.blockers.reset();
  // The new phase and the cleared error and blockers are published as one change, so the revision
  // grows by one and not by three.
  ++expected.revision;
  EXPECT_EQ(*answered, expected);
  // The task runs on; the test ends once it has handed the slot back.
  for (int i = 0; i < 2000 && state_->operation_busy->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The loop above waits up to 2,000 times 5 ms, ten seconds in all. If the slot is still held
  // after that, this line reports it.
  EXPECT_FALSE(state_->operation_busy->load());
}

TEST_F(Install, TheCommandRefusesWhatTheTaskCannotDo) {
  state_->inner.lock()->snapshot.blockers = update::Blockers{};
  const auto before = snapshot();
  // Holding the slot plays another update operation in progress, which is refused before the
  // package or release is looked at.
  auto slot = update::begin_update_operation(*state_);
  EXPECT_EQ(install_desktop_update(desktop_, state_, runtime_, services_), std::unexpected(UpdateError::busy));
  slot->release();
  state_->inner.lock()->downloaded_package.reset();
  EXPECT_EQ(install_desktop_update(desktop_, state_, runtime_, services_), std::unexpected(UpdateError::download_failed));
  // The package is still missing here, yet the answer is manifest_invalid: the release is checked
  // before the package.
  state_->inner.lock()->available_release.reset();
  EXPECT_EQ(install_desktop_update(desktop_, state_, runtime_, services_), std::unexpected(UpdateError::manifest_invalid));
  // A refused command changes nothing in the snapshot: the old blockers stay and the revision does
  // not grow.
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(state_->operation_busy->load());
}

TEST_F(Install, AHandOffGetsTheVerifiedBytesAndTheRecordNamesTheBackup) {
  write_file(dir_ / "notes.txt", "data");
  run_task();
  ASSERT_EQ(process_->hand_offs.size(), 1u);
  // The fake keeps the size of what it was handed, not the bytes themselves.
  EXPECT_EQ(process_->hand_offs[0], package_.size());
  const auto record = update::load_pending_install(dir_.path());
  // Two layers: the outer result says that loading worked, the inner one that a record was there.
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->from_version, "0.1.35");
  EXPECT_EQ((*record)->to_version, "0.1.36");
  // The record names the backup by its folder name alone, so the path is built again from the data
  // folder.
  EXPECT_EQ(read_file(dir_ / ".updates" / "backups" / (*record)->backup / "notes.txt"), "data");
}

TEST_F(Install, APackageChangedBeforeTheHandOffIsNeverStarted) {
  // The commit answer is the moment to change the package: the service is stopping and the
  // hand-off is still to come. One byte is overwritten, so the size stays right and only a check
  // of the content can notice.
  http_->answer("commit", [this](const platform::LocalPost&) {
    leave_record(std::string(R"({"closed":true,"lease":")") + lease + R"(","version":"0.1.36"})");
    child_->end(0);
    (*bytes_)[0] = 'X';
    return answer(200);
  });
  run_task();
  // The bytes are checked again just before the hand-off, so an earlier check of the same package
  // is not relied on.
  EXPECT_TRUE(process_->hand_offs.empty());
  EXPECT_EQ(snapshot().error, "update_signature_invalid");
  // The service had already stopped when the change was noticed, so the program restarts as after
  // other late failures.
  EXPECT_EQ(process_->restarts.load(), 1);
}

// Every failure that restarts the program after the service has stopped, with a restart that
// fails (the installer replaced the executable, say): the program must not stay on with close
// and quit refused, but clear the flag and end through its normal exit.
TEST_F(Install, ARestartThatFailsEndsTheProgramWithTheFlagCleared) {
  const std::vector<std::pair<std::string, std::function<void(Install&)>>> cases{
      {"service ended without its record",
       [](Install& t) {
         t.http_->answer("commit", [&t](const platform::LocalPost&) {
           t.child_->end(0);
           return answer(200);
         });
       }},
      {"pending record cannot be written",
       [](Install& t) {
         fs::create_directories(t.dir_ / ".updates");
         fs::create_symlink(t.dir_ / "elsewhere.json", update::pending_install_path(t.dir_.path()));
       }},
      {"hand-off comes back", [](Install&) {}},
  };
  // A GoogleTest fixture cannot be created by itself because TestBody is pure virtual. The empty
  // body allows a new fixture per case inside one test, and it works without SetUp because the
  // constructor does all the arranging.
  struct Fresh : Install {
    void TestBody() override {}
  };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    Fresh t;
    int ended = 0;
    // Replaces the program's normal exit, which would otherwise end the test process too, with a
    // count.
    t.services_->end_program = [&ended] { ++ended; };
    t.process_->restart_failure = "/opt/tarnwey/tarnwey (deleted): No such file or directory";
    arrange(t);
    t.run_task();
    // A failed restart is tried once and not repeated; the program then goes on to its exit.
    EXPECT_EQ(t.process_->restarts.load(), 1);
    EXPECT_EQ(ended, 1);
    // In the table the flag stays set on these paths because a restart follows. Here none does,
    // and a flag left set would refuse the quit that has to happen.
    EXPECT_FALSE(t.desktop_->ui_busy.load());
    EXPECT_EQ(t.snapshot().phase, UpdatePhase::error);
  }
}

// A ".updates" that cannot hold the backup or the failure's record: the install fails before the
// service is asked for anything, so the failure stays on screen and the service keeps running.
TEST_F(Install, AnUnusableUpdatesFolderFailsBeforeTheServiceIsAsked) {
  // The FIFO takes the name ".updates", so no folder of that name can be made and neither the
  // backup nor the preferences have a place.
  ASSERT_EQ(::mkfifo((dir_ / ".updates").c_str(), 0600), 0);
  run_task();
  // The order matters: once commit is sent, the service stops and the install can no longer be
  // called off without a restart.
  EXPECT_TRUE(http_->steps().empty());
  EXPECT_EQ(snapshot().phase, UpdatePhase::ready);
  EXPECT_EQ(snapshot().error, "update_backup_failed");
  EXPECT_FALSE(desktop_->ui_busy.load());
  EXPECT_EQ(process_->restarts.load(), 0);
}

// The wait for the service and the shutdown record, step by step.
class StopAndBackup : public Install {
 protected:
  // Calls the blocking step directly on the test's thread, without the requests, and with the
  // lease that a good record has to name.
  std::expected<fs::path, UpdateError> stop() {
    return stop_service_and_backup(*desktop_, *state_, lease, "0.1.36", *services_);
  }
};

TEST_F(StopAndBackup, WaitsUpToThirtySeconds) {
  leave_record(std::string(R"({"closed":true,"lease":")") + lease + R"(","version":"0.1.36"})");
  clock_.on_sleep = [this](std::chrono::steady_clock::time_point now) {
    // The hook runs after the clock has moved, so the child ends during the wait that reaches 29.9
    // s, and the next look finds it gone.
    if (now >= std::chrono::steady_clock::time_point(std::chrono::milliseconds(29900))) child_->end(0);
  };
  EXPECT_TRUE(stop().has_value());
  // The clock stands exactly where the child ended, so no further wait followed once the exit was
  // there.
  EXPECT_EQ(clock_.now, std::chrono::steady_clock::time_point(std::chrono::milliseconds(29900)));
  // The phase changes only after the service has stopped and its record has been accepted, as the
  // next test shows from the other side.
  EXPECT_EQ(snapshot().phase, UpdatePhase::backing_up);
}

TEST_F(StopAndBackup, GivesUpAtThirtySeconds) {
  EXPECT_EQ(stop(), std::unexpected(UpdateError::shutdown_failed));
  // The child never ends here. The waits stop at exactly 30,000 ms, so the last one does not run
  // past the limit.
  EXPECT_EQ(clock_.now, std::chrono::steady_clock::time_point(std::chrono::milliseconds(30000)));
  EXPECT_NE(snapshot().phase, UpdatePhase::backing_up);
}

TEST_F(StopAndBackup, AnExitOtherThanZeroFailsAtOnce) {
  child_->end(1);
  EXPECT_EQ(stop(), std::unexpected(UpdateError::shutdown_failed));
  // The clock has not moved: an exit code of 1 is final, so the step fails without using up the
  // thirty seconds.
  EXPECT_EQ(clock_.now, std::chrono::steady_clock::time_point{});
}

TEST_F(StopAndBackup, ChecksTheShutdownRecord) {
  // The exact form expected: three members, with the lease and target version of this install.
  const std::string good = std::string(R"({"closed":true,"lease":")") + lease + R"(","version":"0.1.36"})";
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> arrange;
    bool passes;
  };
  // Layout and key order are free, but the members, their types and their values are not. Trailing
  // spaces are valid JSON, so padding tests the size limit alone: 1,024 bytes pass and 1,025 fail.
  const std::vector<Case> cases{
      {"exact", [&](const fs::path& f) { write_file(f, good); }, true},
      {"1,024 bytes", [&](const fs::path& f) { write_file(f, good + std::string(1024 - good.size(), ' ')); }, true},
      {"1,025 bytes", [&](const fs::path& f) { write_file(f, good + std::string(1025 - good.size(), ' ')); }, false},
      {"reordered over lines",
       [&](const fs::path& f) { write_file(f, std::string("\r\n{\n \"version\": \"0.1.36\",\n\t\"lease\": \"") + lease + "\",\n \"closed\": true\n}\n"); },
       true},
      {"extra key", [&](const fs::path& f) { write_file(f, good.substr(0, good.size() - 1) + R"(,"more":1})"); }, false},
      {"closed as text", [&](const fs::path& f) { write_file(f, std::string(R"({"closed":"true","lease":")") + lease + R"(","version":"0.1.36"})"); }, false},
      {"an old lease", [&](const fs::path& f) { write_file(f, R"({"closed":true,"lease":")" + std::string(36, '-') + R"(","version":"0.1.36"})"); }, false},
      {"missing", [](const fs::path& f) { fs::remove(f); }, false},
      {"a FIFO",
       [](const fs::path& f) {
         fs::remove(f);
         ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
       },
       false},
      {"a link to a good record",
       [&](const fs::path& f) {
         // Unlike the pending record, which is not written through a link, this one may be read
         // through a link if the target's content is right.
         write_file(f.parent_path() / "elsewhere.json", good);
         fs::remove(f);
         fs::create_symlink(f.parent_path() / "elsewhere.json", f);
       },
       true},
  };
  // Ended once for the whole loop: each call finds the child already gone with code 0, so the
  // record alone decides.
  child_->end(0);
  for (const auto& c : cases) {
    const fs::path record = dir_ / "update-shutdown.json";
    c.arrange(record);
    const auto result = stop();
    EXPECT_EQ(result.has_value(), c.passes) << c.name;
    if (!c.passes) {
      EXPECT_EQ(result, std::unexpected(UpdateError::shutdown_failed)) << c.name;
    }
    // Removes the record, so that the FIFO or the link of one case is not what the next case
    // writes to.
    fs::remove(record);
    // Removes the backup that an accepted record led to, so each case starts without an ".updates"
    // folder.
    fs::remove_all(dir_ / ".updates");
  }
}

}  // namespace
}  // namespace tarnwey
