// The shipped program's release host: the one named in config/, with the system's CA store.
#include "app/identity.gen.h"
#include "desktop/application_updater.h"

namespace tarnwey {

ReleaseHost release_host() {
  return ReleaseHost{.host = std::string(identity::updater_artifact_host),
                     .public_key_line = std::string(identity::updater_pubkey_line),
                     .ca_file = {},
                     .connect_to = {}};
}

}  // namespace tarnwey
