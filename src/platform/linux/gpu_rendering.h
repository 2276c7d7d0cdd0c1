#pragma once
// Whether WebKit's web views draw through its GL compositor, and what a view drawn without it
// must not use. Without a GPU the compositor runs in software and composes the whole window again
// for every change, however small, so such a machine draws each change in place instead. Some web
// features paint only through the compositor: where it is off they are switched off too, so that
// the page takes its fallback for them rather than leaving the window blank.
#include <webkit2/webkit2.h>

#include <filesystem>

namespace tarnwey::platform {

// Whether `node` is a GPU that GL draws on: it opens as a DRM device and EGL drives a display on it.
// A node that cannot be opened, is some other file, or that only a software renderer would serve
// is no GPU.
bool is_gl_render_node(const std::filesystem::path& node);

// Whether a DRM render node (`renderD*`) in `dri_folder` passes `is_gl_render_node`.
bool has_gpu_render_node(const std::filesystem::path& dri_folder);

// ALWAYS with a GPU render node and GL not forced into software (LIBGL_ALWAYS_SOFTWARE); NEVER
// otherwise.
WebKitHardwareAccelerationPolicy acceleration_policy_for(bool gpu_render_node, const char* libgl_always_software);

// The policy for this machine, read once.
WebKitHardwareAccelerationPolicy this_machines_acceleration_policy();

// Gives `settings` the drawing `policy`; NEVER also switches off the web features that paint only
// through the compositor.
void apply_drawing_policy(WebKitSettings* settings, WebKitHardwareAccelerationPolicy policy);

}  // namespace tarnwey::platform
