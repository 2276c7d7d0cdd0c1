// The package download end to end: progress, the size checks, cancelling, and the two
// verifications, against the loopback release host.
#include <gtest/gtest.h>

#include <future>

#include "desktop_update/check_update.h"
#include "desktop_update/download_update.h"
#include "desktop_update/update_commands.h"
#include "native_async/async_runtime.h"
#include "release_host.h"

namespace tarnwey::update {
namespace {

using testing::ReleaseHost;

// Blocks the test's thread until the coroutine has finished on the runtime, and rethrows what it
// threw. Calling it from a thread of the runtime could hold up the very work it waits for.
template <class T>
T run(AsyncRuntime& runtime, asio::awaitable<T> task) {
  auto future = asio::co_spawn(runtime.executor(), std::move(task), asio::use_future);
  return future.get();
}

// The release host is shared by the whole suite, while each test has its own folder, runtime and
// state. prepare() must come first: download(), path() and file_bytes() all rely on the release or
// state it sets.
class DownloadUpdate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { host_ = new ReleaseHost(); }
  static void TearDownTestSuite() { delete host_; }

  // A fresh state whose check has accepted a package of `size` bytes; `route` scripts its
  // answer.
  void prepare(std::size_t size, const nlohmann::json& route = nlohmann::json::object(), bool legacy = false) {
    // The offered 0.1.36 is newer than the 0.1.35 given to the state and the query, so the check
    // has something to accept. The release must be set before path() can name the route.
    release_ = host_->package(size, "0.1.36", legacy);
    host_->manifest(release_);
    if (!route.empty()) host_->route(path(), route);
    state_ = load_update_state(dir_.path(), "com.tarnwey.desktop", "0.1.35", "updates.test");
    // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame. The
    // named local outlasts the check because run() blocks until it is over.
    auto query = [registration = registration_]() -> asio::awaitable<ManifestOutcome> {
      co_return fetch_update_manifest_blocking(*registration, "0.1.35");
    };
    const auto checked = run(runtime_, check_for_update(state_, true, query));
    // A failure here ends prepare() alone; the test that called it still runs on.
    ASSERT_TRUE(checked.has_value());
    ASSERT_EQ(checked->phase, UpdatePhase::available) << checked->error.value_or("");
  }
  std::string path() const {
    const std::string url = release_["url"];
    return url.substr(std::string("https://updates.test").size());
  }
  // An empty `hold` leaves the download without a stop before verification; a given one runs there
  // and may block.
  DownloadServices services(std::function<void()> hold = {}) {
    return DownloadServices{.runtime = runtime_, .updater = registration_, .tick = std::chrono::milliseconds(40),
                            .before_verification = std::move(hold)};
  }
  std::expected<UpdateSnapshot, UpdateError> download() { return run(runtime_, download_desktop_update(state_, services())); }
  // Starts a download and waits, for 30 seconds at most, until its first bytes have been
  // published; a download that ends first (or never publishes) fails the test instead of hanging it.
  std::future<std::expected<UpdateSnapshot, UpdateError>> start_and_wait_for_bytes(std::function<void()> hold = {}) {
    auto future = asio::co_spawn(runtime_.executor(), download_desktop_update(state_, services(std::move(hold))),
                                 asio::use_future);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (snapshot_update_state(*state_).downloaded_bytes == 0) {
      // The wait is also the pause between two looks at the state, 5 ms at most, and it ends early
      // if the download does.
      if (future.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
        ADD_FAILURE() << "the download ended before it published any bytes";
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "no bytes were published within 30 seconds";
        break;
      }
    }
    return future;
  }
  std::string file_bytes() const { return tarnwey::testing::read_file(release_["file"].get<std::string>()); }

  // A pointer, so that the host starts with the suite and not during static initialisation.
  static ReleaseHost* host_;
  tarnwey::testing::TempDir dir_;
  AsyncRuntime runtime_;
  std::shared_ptr<const UpdaterRegistration> registration_ =
      std::make_shared<const UpdaterRegistration>(host_->registration());
  std::shared_ptr<UpdateState> state_;
  nlohmann::json release_;
};

ReleaseHost* DownloadUpdate::host_ = nullptr;

TEST_F(DownloadUpdate, AVerifiedPackageIsKeptAsReceived) {
  // 3,145,745 bytes, an odd number: pieces of any power of two above one leave a short last piece
  // to be kept as well.
  prepare(3 * 1024 * 1024 + 17);
  const std::uint64_t revision_before = snapshot_update_state(*state_).revision;
  const auto answer = download();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->phase, UpdatePhase::ready);
  EXPECT_EQ(answer->error, std::nullopt);
  EXPECT_EQ(answer->total_bytes, 3u * 1024 * 1024 + 17);
  EXPECT_EQ(answer->downloaded_bytes, answer->total_bytes);
  // The start, at least one piece, the end.
  EXPECT_GE(answer->revision, revision_before + 3);
  // The guard lives to the end of the test, so the package cannot change while it is compared.
  // Nothing after it asks the state again.
  const auto inner = state_->inner.lock();
  ASSERT_NE(inner->downloaded_package, nullptr);
  const std::string expected = file_bytes();
  EXPECT_EQ(std::string(inner->downloaded_package->begin(), inner->downloaded_package->end()), expected);

  const auto request = host_->log().back();
  EXPECT_EQ(request["path"], path());
  EXPECT_EQ(request["headers"]["accept"], "application/octet-stream");
  EXPECT_EQ(request["headers"]["cache-control"], "no-cache");
}

TEST_F(DownloadUpdate, AHeldPackageIsAnsweredWithoutARequest) {
  prepare(1000);
  ASSERT_EQ(download()->phase, UpdatePhase::ready);
  // Counted after the first download, so that an unchanged count shows the second one asked the
  // host for nothing.
  const auto requests = host_->log().size();
  const auto before = snapshot_update_state(*state_);
  const auto again = download();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, before);
  EXPECT_EQ(host_->log().size(), requests);
}

TEST_F(DownloadUpdate, FailuresLeaveTheReleaseAvailable) {
  struct Case {
    std::string name;
    nlohmann::json route;
    UpdateError error;
    bool legacy = false;
  };
  // Transport failures are told as download_failed, a wrong size or signature as
  // signature_invalid. The extra byte comes without an announced length, so only counting what
  // arrives can reveal byte 10,001.
  const Case cases[] = {
      {"not found", {{"status", 404}}, UpdateError::download_failed},
      {"a redirect", {{"status", 302}, {"location", "https://updates.test/elsewhere.exe"}}, UpdateError::download_failed},
      {"a server error", {{"status", 500}}, UpdateError::download_failed},
      {"broken off", {{"resetAfter", 4096}, {"dripBytes", 4096}}, UpdateError::download_failed},
      {"one byte more than stated", {{"extraBytes", 1}, {"contentLength", "none"}}, UpdateError::signature_invalid},
      {"a legacy signature", nlohmann::json::object(), UpdateError::signature_invalid, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads a new state, so an error seen below is its own and not the previous case's.
    prepare(10000, c.route, c.legacy);
    const auto answer = download();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->phase, UpdatePhase::available);
    EXPECT_EQ(answer->error, std::string(to_string(c.error)));
    EXPECT_EQ(answer->total_bytes, 10000u);
    EXPECT_TRUE(answer->release.has_value());
    EXPECT_EQ(state_->inner.lock()->downloaded_package, nullptr);
    // The busy flag has to be down after a failure too, or the release would be available in name
    // only.
    EXPECT_FALSE(state_->operation_busy->load());
  }
}

TEST_F(DownloadUpdate, AnAnnouncedLengthUnlikeTheSizeStopsAfterTheFirstPiece) {
  // 100 pieces of 1,000 bytes, one every 100 ms: the whole would take ten seconds.
  prepare(100000, {{"contentLength", 100001}, {"dripBytes", 1000}, {"dripMs", 100}});
  const auto answer = download();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->error, "update_signature_invalid");
  // Some bytes but not all: the mismatch of 100,001 against 100,000 is acted on once a piece has
  // arrived, without waiting for the rest.
  EXPECT_LT(answer->downloaded_bytes, 100000u);
  EXPECT_GT(answer->downloaded_bytes, 0u);
}

TEST_F(DownloadUpdate, ACancelDuringTheTransferEndsIt) {
  // 100 pieces at 100 ms take about ten seconds, which leaves the cancel ample time to land in
  // mid-transfer.
  prepare(200000, {{"dripBytes", 2000}, {"dripMs", 100}});
  auto pending = start_and_wait_for_bytes();
  // Cancelling only asks: the phase stays downloading until the transfer notices, and asking twice
  // changes nothing. The outcome comes from the pending download.
  EXPECT_EQ(cancel_desktop_update(*state_).phase, UpdatePhase::downloading);
  EXPECT_EQ(cancel_desktop_update(*state_).phase, UpdatePhase::downloading);
  const auto answer = pending.get();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->phase, UpdatePhase::available);
  EXPECT_EQ(answer->error, "update_cancelled");
  EXPECT_LT(answer->downloaded_bytes, 200000u);
  EXPECT_EQ(state_->inner.lock()->downloaded_package, nullptr);

  // The flag that cancel left behind does not stop the next download.
  host_->route(path(), {{"dripBytes", 0}, {"dripMs", 0}});
  // There is no prepare() in between, so this download meets the same state, with whatever the
  // cancel left in it.
  const auto next = download();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->phase, UpdatePhase::ready);
  EXPECT_EQ(next->downloaded_bytes, 200000u);
}

TEST_F(DownloadUpdate, ACancelDuringVerificationDiscardsAGoodPackage) {
  prepare(5000);
  std::promise<void> entered;
  std::promise<void> go_on;
  // A shared future, because the hook is stored in a std::function, which needs a callable that
  // can be copied.
  auto released = go_on.get_future().share();
  auto pending = asio::co_spawn(runtime_.executor(),
                                download_desktop_update(state_, services([&entered, released] {
                                  // The hook must run once only, as a promise set twice throws. It
                                  // refers to a local of the test, so the download has to be over
                                  // before the test returns.
                                  entered.set_value();
                                  released.wait();
                                })),
                                asio::use_future);
  // From here the download stands between its last byte and verification, so the cancel cannot
  // come too early or too late.
  entered.get_future().wait();
  EXPECT_EQ(cancel_desktop_update(*state_).phase, UpdatePhase::downloading);
  go_on.set_value();
  const auto answer = pending.get();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->phase, UpdatePhase::available);
  EXPECT_EQ(answer->error, "update_cancelled");
  // All the bytes had arrived, and the count still says so although the package was dropped.
  EXPECT_EQ(answer->downloaded_bytes, 5000u);
  EXPECT_EQ(state_->inner.lock()->downloaded_package, nullptr);
}

// Closing the program joins the blocking pool: a transfer that would take minutes more must end
// with it (this test would otherwise outlast its time limit).
TEST_F(DownloadUpdate, StoppingTheRuntimeEndsARunningTransfer) {
  // 200 pieces, one every two seconds, would take more than six minutes.
  prepare(200000, {{"dripBytes", 1000}, {"dripMs", 2000}});
  // The future is kept but not waited on: once the runtime has stopped, the coroutine may never
  // deliver an answer.
  auto pending = start_and_wait_for_bytes();
  runtime_.stop();
  EXPECT_LT(snapshot_update_state(*state_).downloaded_bytes, 200000u);
}

TEST_F(DownloadUpdate, ASecondDownloadMeanwhileIsBusy) {
  // 20 pieces at 50 ms last about a second, and both refused calls below must fall within it.
  prepare(100000, {{"dripBytes", 5000}, {"dripMs", 50}});
  auto pending = start_and_wait_for_bytes();
  const auto second = download();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), UpdateError::busy);
  EXPECT_EQ(skip_desktop_update(*state_).error(), UpdateError::busy);
  // The refusals must not disturb the first download, which still ends with its package ready.
  EXPECT_EQ(pending.get()->phase, UpdatePhase::ready);
}

}  // namespace
}  // namespace tarnwey::update
