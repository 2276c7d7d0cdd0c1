#pragma once
// Whether WebKit's web views draw through its GL compositor. Without a GPU that compositor runs in
// software (Mesa's llvmpipe) and composes the whole window again for every change, however small:
// a status line updated once a second kept about a third of a core busy, and the first frame of a
// page came about half a second later than drawn without it. Such a machine draws without it.
#include <webkit2/webkit2.h>

#include <filesystem>

namespace tarnwey::platform {

// A DRM render node (`renderD*`) in `dri_folder` is a GPU that GL can draw on.
bool has_gpu_render_node(const std::filesystem::path& dri_folder);

// ALWAYS with a GPU render node and GL not forced into software (LIBGL_ALWAYS_SOFTWARE); NEVER
// otherwise.
WebKitHardwareAccelerationPolicy acceleration_policy_for(bool gpu_render_node, const char* libgl_always_software);

// The policy for this machine, read once.
WebKitHardwareAccelerationPolicy this_machines_acceleration_policy();

}  // namespace tarnwey::platform
