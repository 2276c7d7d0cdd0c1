/*
 * Runs one package download, from the accepted release to a verified package in the shared state.
 * The coroutine takes the operation slot, copies the release and its record, and starts a transfer
 * on a thread of its own. Once per tick it collects what has arrived, publishes the progress and
 * feeds the signature check, until the body ends or a failure is set. A body that ends well then
 * goes to the blocking pool for a second verification, and the last block writes the outcome. The
 * state lock is taken for short stretches and not held across a co_await.
 */
#include "desktop_update/download_update.h"

#include "desktop_update/fetch_manifest.h"
#include "desktop_update/minisign.h"
#include "desktop_update/package_transfer.h"
#include "desktop_update/package_verification.h"
#include "desktop_update/release_rules.h"
#include "native_async/run_blocking.h"

namespace tarnwey::update {
namespace {

// The updater's own check of the release signature, fed as the pieces arrive.
std::optional<MinisignVerifier> start_release_check(const AvailableRelease& release) {
  // Key and signature are base64 text around a minisign file, whose lines hold base64 again; this
  // is the outer layer. An empty answer does not stop the transfer: one that ends with a good
  // status is then reported as signature_invalid.
  const auto key_text = decode_base64_bounded(release.public_key, 512);
  const auto signature_text = decode_base64_bounded(release.signature, max_package_signature_bytes);
  if (!key_text || !signature_text) return std::nullopt;
  const auto key = parse_minisign_public_key(*key_text);
  const auto signature = parse_minisign_signature(*signature_text);
  if (!key || !signature) return std::nullopt;
  return MinisignVerifier(*key, *signature);
}

// The transfer also ends when the runtime stops, whose join would otherwise wait for it; the
// runtime outlives the pool's threads.
class StopsWithRuntime final : public platform::HttpsSink {
 public:
  StopsWithRuntime(PackageTransfer& transfer, const AsyncRuntime& runtime) : transfer_(transfer), runtime_(runtime) {}
  void on_announced_length(std::optional<std::uint64_t> length) override { transfer_.on_announced_length(length); }
  bool on_body(std::span<const std::uint8_t> bytes) override { return transfer_.on_body(bytes) && !runtime_.stopping(); }
  bool keep_going() override { return transfer_.keep_going() && !runtime_.stopping(); }

 private:
  PackageTransfer& transfer_;
  const AsyncRuntime& runtime_;
};

// The transfer takes up to its whole time limit, so it has a thread of its own: the blocking
// pool stays free for update checks and file launches meanwhile.
void start_receiving(AsyncRuntime& runtime, std::shared_ptr<PackageTransfer> transfer,
                     std::shared_ptr<platform::HttpsClient> client, platform::HttpsRequest request) {
  const auto failed = [](const char* reason) {
    return std::unexpected(platform::HttpsFailure{platform::HttpsFailureKind::other, reason});
  };
  // The thread shares ownership of the transfer, because the coroutine may return while the body
  // is still arriving.
  auto receive = [transfer, client = std::move(client), request = std::move(request), &runtime, failed](bool admitted) {
    if (!admitted) {
      // Every path calls finish: the download loop waits for an end, and without one it could keep
      // ticking until a cancel.
      transfer->finish(failed("no thread is free for the transfer"));
      return;
    }
    try {
      StopsWithRuntime sink(*transfer, runtime);
      transfer->finish(client->get(request, sink));
    } catch (...) {
      transfer->finish(failed("receiving failed"));
    }
  };
  (void)runtime.start_waiting(WaitingThreads::Lane::own_thread, std::move(receive));
}

}  // namespace

asio::awaitable<std::expected<UpdateSnapshot, UpdateError>> download_desktop_update(std::shared_ptr<UpdateState> state,
                                                                                    DownloadServices services) {
  auto slot = begin_update_operation(*state);
  if (!slot) co_return std::unexpected(slot.error());
  AvailableRelease release;
  Metadata record;
  {
    auto inner = state->inner.lock();
    // A package that is already held answers at once, with no second transfer and the snapshot
    // unchanged.
    if (inner->downloaded_package) co_return inner->snapshot;
    if (!inner->available_release || !inner->verified_release) co_return std::unexpected(UpdateError::manifest_invalid);
    release = *inner->available_release;
    record = *inner->verified_release;
  }
  // A cancel left over from an earlier download must not stop this one.
  state->cancel_requested.exchange(false);
  {
    auto inner = state->inner.lock();
    auto& snapshot = inner->snapshot;
    snapshot.phase = UpdatePhase::downloading;
    snapshot.error.reset();
    snapshot.blockers.reset();
    snapshot.downloaded_bytes = 0;
    snapshot.total_bytes = record.bytes;
    ++snapshot.revision;
  }

  std::optional<UpdateError> failure;
  PackageBytes package;
  if (!services.updater || !services.updater->client) {
    failure = UpdateError::download_failed;
  } else {
    auto transfer = std::make_shared<PackageTransfer>(std::min(record.bytes, max_package_bytes));
    start_receiving(services.runtime, transfer, services.updater->client, package_request(release, *services.updater));
    auto release_check = start_release_check(release);
    bool size_violation = false;
    asio::steady_timer tick(co_await asio::this_coro::executor);
    for (;;) {
      auto batch = transfer->take();
      for (const auto& piece : batch.pieces) {
        {
          auto inner = state->inner.lock();
          auto& snapshot = inner->snapshot;
          snapshot.downloaded_bytes += piece.length;
          // With a signed size of 1000, pieces of 600 and 500 bring the count to 1100, and an
          // announced length of 900 differs; either sets the flag.
          if (snapshot.downloaded_bytes > record.bytes) size_violation = true;
          else if (piece.announced && (*piece.announced != record.bytes || *piece.announced > max_package_bytes))
            size_violation = true;
          ++snapshot.revision;
        }
        if (release_check && piece.kept > 0) release_check->update(transfer->kept(piece));
      }
      if (batch.end) {
        const auto& end = *batch.end;
        // The status comes first, so that an error page is reported as a failed download and not
        // as a bad signature. finish uses up the hash and can be asked once; the body is taken
        // when nothing failed.
        if (!end || *end < 200 || *end > 299) failure = UpdateError::download_failed;
        else if (transfer->overflowed() || !release_check || !release_check->finish())
          failure = UpdateError::signature_invalid;
        else if (state->cancel_requested.load()) failure = UpdateError::cancelled;
        else package = std::make_shared<const std::vector<std::uint8_t>>(transfer->take_body());
        break;
      }
      if (state->cancel_requested.load()) failure = UpdateError::cancelled;
      else if (size_violation) failure = UpdateError::signature_invalid;
      if (failure) {
        transfer->abandon();
        break;
      }
      tick.expires_after(services.tick);
      co_await tick.async_wait(asio::use_awaitable);
    }
  }

  if (package) {
    // The work holds its own share of the package, since the local one is still needed for the
    // state afterwards.
    auto work = [package, record, key = release.public_key, hold = services.before_verification]() mutable {
      if (hold) hold();
      return verify_update_blocking(std::move(package), std::move(record), std::move(key));
    };
    auto job = run_blocking(services.runtime, std::move(work));
    const auto verified = co_await std::move(job);
    if (!verified || !*verified) failure = UpdateError::signature_invalid;
    else if (state->cancel_requested.load()) failure = UpdateError::cancelled;
  }

  auto inner = state->inner.lock();
  auto& snapshot = inner->snapshot;
  // Catches a cancel that arrived after the earlier tests, before a package is put into the state.
  if (!failure && state->cancel_requested.load()) failure = UpdateError::cancelled;
  if (failure) {
    inner->downloaded_package.reset();
    // The release and its record stay in the state, so a failed download can be started again from
    // here.
    snapshot.phase = UpdatePhase::available;
    snapshot.error = std::string(to_string(*failure));
  } else {
    inner->downloaded_package = std::move(package);
    snapshot.phase = UpdatePhase::ready;
    snapshot.error.reset();
  }
  ++snapshot.revision;
  UpdateSnapshot answer = snapshot;
  { [[maybe_unused]] auto released = std::move(inner); }
  package.reset();
  // Comes after the lock and the local share of the package are given up, so the next operation
  // does not have to wait for either.
  slot->release();
  co_return answer;
}

}  // namespace tarnwey::update
