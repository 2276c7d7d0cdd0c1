#include "desktop/application_updater.h"

#include <memory>

#include "common/text.h"

namespace tarnwey {

void register_application_updater(StateRegistry& states, std::string_view stored_public_key,
                                  const UpdaterSettings& settings) {
  states.manage(std::make_shared<ApplicationUpdater>(ApplicationUpdater{
      .public_key = std::string(trim_white_space(stored_public_key)),
      .endpoints = settings.endpoints,
      .install_mode = settings.install_mode,
  }));
}

}  // namespace tarnwey
