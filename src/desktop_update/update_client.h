#pragma once
// The application updater: its registration at start, the per-call configuration of a check,
// the check itself (fetch the manifest, read what the updater needs, compare versions) and the
// request of a release's package. It speaks HTTPS through the platform's client.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_update/release_records.h"
#include "platform/https_client.h"

namespace tarnwey::update {

// What main registers before the event loop starts; every check builds its updater from it.
struct UpdaterRegistration {
  std::string public_key;  // the 152-character Base64 minisign public key
  std::vector<std::string> endpoints;
  std::string install_mode;
  std::string host;  // the release host; empty in a build without updates
  std::shared_ptr<platform::HttpsClient> client;
  // Empty in shipped builds; tests route the host to a loopback server with a test CA.
  std::string ca_file;
  std::vector<std::string> connect_to;
};

// What the client hook may shape of each HTTP client the updater makes.
struct ClientSettings {
  bool follow_redirects = true;
  std::chrono::milliseconds connect_limit{300000};
  bool operator==(const ClientSettings&) const = default;
};
using ClientHook = std::function<ClientSettings(ClientSettings)>;

inline constexpr std::size_t max_manifest_receive_bytes = 1024 * 1024;

// One check's updater, configured step by step as the release check does it.
class UpdaterBuilder {
 public:
  explicit UpdaterBuilder(const UpdaterRegistration& registration);

  std::expected<void, std::string> endpoints(std::vector<std::string> urls);
  void public_key(std::string text) { config_.public_key = std::move(text); }
  void target(std::string name) { config_.target = std::move(name); }
  void timeout(std::chrono::milliseconds limit) { config_.timeout = limit; }
  // Refuses a name that is not an HTTP token and a value with a control character.
  std::expected<void, std::string> header(std::string_view name, std::string_view value);
  void client_hook(ClientHook hook) { config_.hook = std::move(hook); }

  struct Config {
    std::vector<std::string> endpoints;
    std::string public_key;
    std::string target;
    std::chrono::milliseconds timeout{30000};
    std::vector<std::string> headers;
    ClientHook hook;
    std::shared_ptr<platform::HttpsClient> client;
    std::string ca_file;
    std::vector<std::string> connect_to;
  };
  std::expected<Config, std::string> build() const;

 private:
  Config config_;
};

// Fetches the manifest and answers the release it offers when its "version" is newer than
// `running_version`, nothing when it is not, or why the check failed. Blocks; the body is
// refused past `max_manifest_receive_bytes`.
// `stop`, asked while the request waits, ends it early (the program is closing).
std::expected<std::optional<AvailableRelease>, std::string> run_update_check(const UpdaterBuilder::Config& config,
                                                                           std::string_view running_version,
                                                                           const std::function<bool()>& stop = {});

// The request for a release's package: its address, its headers with "Accept:
// application/octet-stream" added, its time limit and its client settings.
platform::HttpsRequest package_request(const AvailableRelease& release, const UpdaterRegistration& registration);

}  // namespace tarnwey::update
