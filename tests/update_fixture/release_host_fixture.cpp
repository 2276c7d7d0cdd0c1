// The test build's release host: "updates.test" with the build's test key. The loopback route
// and the throw-away CA are known only once the fixture server runs, so this build (and only
// this one) takes them from its environment.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "desktop/application_updater.h"
#include "common/base64.h"

namespace tarnwey {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

ReleaseHost release_host() {
  std::ifstream key(TARNWEY_UPDATE_TEST_KEYS "/test.pub", std::ios::binary);
  std::ostringstream text;
  text << key.rdbuf();
  ReleaseHost host{.host = "updates.test",
                   .public_key_line = encode_base64(text.str()) + "\n",
                   .ca_file = environment("TARNWEY_UPDATE_FIXTURE_CA"),
                   .connect_to = {}};
  if (auto route = environment("TARNWEY_UPDATE_FIXTURE_ROUTE"); !route.empty()) host.connect_to.push_back(route);
  return host;
}

}  // namespace tarnwey
