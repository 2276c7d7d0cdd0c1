/*
 * Builds the shared updater registration from the key, settings and release host and puts it in
 * the registry, without contacting any server.
 */
#include "desktop/application_updater.h"

#include "common/text.h"

namespace tarnwey {

void register_application_updater(StateRegistry& states, std::string_view stored_public_key,
                                  const UpdaterSettings& settings, const ReleaseHost& host,
                                  std::shared_ptr<platform::HttpsClient> client) {
  auto endpoints = settings.endpoints;
  // A non-empty host replaces the whole configured list with one HTTPS address; an empty one
  // leaves the copied settings as they are.
  if (!host.host.empty()) endpoints = {"https://" + host.host + "/updates/stable/latest.json"};
  states.manage(std::make_shared<ApplicationUpdater>(ApplicationUpdater{
      .public_key = std::string(trim_white_space(stored_public_key)),
      .endpoints = std::move(endpoints),
      .install_mode = settings.install_mode,
      .host = host.host,
      .client = std::move(client),
      .ca_file = host.ca_file,
      .connect_to = host.connect_to,
  }));
}

}  // namespace tarnwey
