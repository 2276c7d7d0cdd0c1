// One update download's whole road, as the command runs it: the state of a fresh start, the
// check against the release host, then the download with its progress, the updater's signature
// check and the verification, up to "ready". Run by bench/update-download.sh beside curl,
// OpenSSL and minisign doing the same checks.
//
//   update_download_bench <port> <CA file> <public key file>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "common/base64.h"
#include "desktop_update/check_update.h"
#include "desktop_update/download_update.h"
#include "native_async/async_runtime.h"
#include "platform/https_client.h"

using namespace tarnwey;
using namespace tarnwey::update;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: update_download_bench <port> <CA file> <public key file>\n";
    return 2;
  }
  std::ifstream key_file(argv[3], std::ios::binary);
  std::ostringstream key;
  key << key_file.rdbuf();
  auto registration = std::make_shared<const UpdaterRegistration>(UpdaterRegistration{
      .public_key = encode_base64(key.str()),
      .endpoints = {"https://updates.test/updates/stable/latest.json"},
      .install_mode = "passive",
      .host = "updates.test",
      .client = platform::make_https_client(),
      .ca_file = argv[2],
      .connect_to = {std::string("updates.test:443:127.0.0.1:") + argv[1]},
  });
  const auto data_dir = std::filesystem::temp_directory_path() / ("tarnwey-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data_dir);
  AsyncRuntime runtime;
  auto state = load_update_state(data_dir, "com.tarnwey.desktop", "0.1.35", "updates.test");
  auto query = [registration]() -> asio::awaitable<ManifestOutcome> {
    co_return fetch_update_manifest_blocking(*registration, "0.1.35");
  };
  const auto started = std::chrono::steady_clock::now();
  const auto checked = asio::co_spawn(runtime.executor(), check_for_update(state, true, query), asio::use_future).get();
  const auto checked_at = std::chrono::steady_clock::now();
  const auto downloaded =
      asio::co_spawn(runtime.executor(),
                     download_desktop_update(state, DownloadServices{.runtime = runtime,
                                                                     .updater = registration,
                                                                     .tick = std::chrono::milliseconds(40),
                                                                     .before_verification = {}}),
                     asio::use_future)
          .get();
  const auto ms = [](auto duration) { return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count(); };
  // Where the time went, for a reader of one run; the benchmark's timer sees the whole process.
  std::cerr << "check " << ms(checked_at - started) << " ms, download and verification "
            << ms(std::chrono::steady_clock::now() - checked_at) << " ms\n";
  std::filesystem::remove_all(data_dir);
  if (!checked || checked->phase != UpdatePhase::available || !downloaded || downloaded->phase != UpdatePhase::ready) {
    std::cerr << "the download did not end ready: "
              << (downloaded ? serialize_update_snapshot(*downloaded) : std::string(to_string(downloaded.error()))) << '\n';
    return 1;
  }
  return 0;
}
