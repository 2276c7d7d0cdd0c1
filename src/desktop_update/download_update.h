#pragma once
// The package download: fetches the release that the last check accepted, publishes its
// progress in the snapshot, checks it and keeps it in memory for the install.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>

#include <asio.hpp>

#include "desktop_update/update_client.h"
#include "desktop_update/update_state.h"

namespace tarnwey {
class AsyncRuntime;
}

namespace tarnwey::update {

struct DownloadServices {
  AsyncRuntime& runtime;  // its blocking pool receives the body and verifies it
  std::shared_ptr<const UpdaterRegistration> updater;
  std::chrono::milliseconds tick{40};
  // Runs on the pool just before the verification; tests hold it there.
  std::function<void()> before_verification;
};

// Answers the snapshot after the download has ended; rejects with "update_disabled",
// "update_busy" or "update_manifest_invalid".
asio::awaitable<std::expected<UpdateSnapshot, UpdateError>> download_desktop_update(std::shared_ptr<UpdateState> state,
                                                                                    DownloadServices services);

}  // namespace tarnwey::update
