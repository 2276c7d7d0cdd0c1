#pragma once
// The application updater as the desktop start registers it: main hands it only the signature
// public key, trimmed of the line end it is stored with; the endpoint, the release host and the
// install mode come from the application context. The update check, download and install find
// it as a shared state.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "common/state_registry.h"
#include "desktop_update/update_client.h"

namespace tarnwey {

using ApplicationUpdater = update::UpdaterRegistration;

// Where this build's releases come from. The executable's own file defines `release_host`: the
// shipped one from config/ (no host: updates off), the test build's the loopback release host.
struct ReleaseHost {
  std::string host;
  std::string public_key_line;  // the stored 153-character form
  std::string ca_file;
  std::vector<std::string> connect_to;
};
ReleaseHost release_host();

// With a host, the endpoint is its manifest address, replacing the configured one.
void register_application_updater(StateRegistry& states, std::string_view stored_public_key,
                                  const UpdaterSettings& settings, const ReleaseHost& host = {},
                                  std::shared_ptr<platform::HttpsClient> client = nullptr);

}  // namespace tarnwey
