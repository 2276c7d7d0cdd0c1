#include "platform/linux/gpu_rendering.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tarnwey::platform {

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

WebKitHardwareAccelerationPolicy acceleration_policy_for(bool gpu_render_node, const char* libgl_always_software) {
  const bool forced_software = libgl_always_software && *libgl_always_software && std::strcmp(libgl_always_software, "0") != 0;
  return gpu_render_node && !forced_software ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

WebKitHardwareAccelerationPolicy this_machines_acceleration_policy() {
  static const WebKitHardwareAccelerationPolicy policy =
      acceleration_policy_for(has_gpu_render_node("/dev/dri"), std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  return policy;
}

}  // namespace tarnwey::platform
