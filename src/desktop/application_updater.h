#pragma once
// The application updater as the desktop start registers it: main hands it only the signature
// public key, trimmed of the line end it is stored with; the endpoint and the install mode come
// from the application context. The update check, download and install find it as a shared state.
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "common/state_registry.h"

namespace tarnwey {

struct ApplicationUpdater {
  std::string public_key;  // the 152-character Base64 minisign public key
  std::vector<std::string> endpoints;
  std::string install_mode;
};

void register_application_updater(StateRegistry& states, std::string_view stored_public_key,
                                  const UpdaterSettings& settings);

}  // namespace tarnwey
