#include "platform/linux/gpu_rendering.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace tarnwey::platform {

namespace {

// The web features that stop the window painting when drawn without the compositor, by WebKit's
// identifiers: a view transition leaves the window blank for good, and the page runs its change
// at once where it is not offered one.
constexpr const char* compositor_only_features[] = {"ViewTransitions", "CrossDocumentViewTransitions"};

// The character-device major number the kernel gives every DRM node.
constexpr unsigned drm_major = 226;

// Whether the node opens for reading and writing, as a GL driver opens it, and is a DRM device.
// Non-blocking, so a FIFO in its place cannot hold the start up.
bool opens_as_drm_device(const std::filesystem::path& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  const bool drm = ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && ::major(status.st_rdev) == drm_major;
  ::close(fd);
  return drm;
}

// Whether EGL lists a device for this render node and brings a display up on it. Mesa lists only
// nodes it has a hardware driver for; its software renderer is a device without a render node.
bool egl_draws_on(const std::filesystem::path& node) {
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client_extensions || !std::strstr(client_extensions, "EGL_EXT_device_enumeration") ||
      !std::strstr(client_extensions, "EGL_EXT_platform_device")) {
    return false;
  }
  const auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  const auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  const auto platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!query_devices || !query_string || !platform_display) return false;
  EGLDeviceEXT devices[16];
  EGLint count = 0;
  if (!query_devices(16, devices, &count)) return false;
  std::error_code error;
  const auto wanted = std::filesystem::canonical(node, error);
  if (error) return false;
  for (EGLint i = 0; i < count; ++i) {
    const char* extensions = query_string(devices[i], EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_EXT_device_drm_render_node")) continue;
    const char* file = query_string(devices[i], EGL_DRM_RENDER_NODE_FILE_EXT);
    if (!file || std::filesystem::canonical(file, error) != wanted || error) continue;
    EGLDisplay display = platform_display(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
    if (display == EGL_NO_DISPLAY) return false;
    const bool up = eglInitialize(display, nullptr, nullptr) == EGL_TRUE;
    if (up) eglTerminate(display);
    return up;
  }
  return false;
}

}  // namespace

bool is_gl_render_node(const std::filesystem::path& node) {
  return opens_as_drm_device(node) && egl_draws_on(node);
}

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD") && is_gl_render_node(entry->path())) return true;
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

void apply_drawing_policy(WebKitSettings* settings, WebKitHardwareAccelerationPolicy policy) {
  webkit_settings_set_hardware_acceleration_policy(settings, policy);
  if (policy != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) return;
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view identifier = webkit_feature_get_identifier(feature);
    for (const char* off : compositor_only_features) {
      if (identifier == off) webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace tarnwey::platform
