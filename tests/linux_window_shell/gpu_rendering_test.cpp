// Which machines draw the window through WebKit's GL compositor.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/gpu_rendering.h"
#include "support/test_support.h"

namespace tarnwey::testing {
namespace {

namespace fs = std::filesystem;

TEST(GpuRendering, OnlyARenderNodeCountsAsAGpu) {
  TempDir dri;
  EXPECT_FALSE(platform::has_gpu_render_node(dri / "missing"));
  EXPECT_FALSE(platform::has_gpu_render_node(dri.path()));
  // A display controller alone (card0) draws nothing for GL.
  write_file(dri / "card0", "");
  EXPECT_FALSE(platform::has_gpu_render_node(dri.path()));
  write_file(dri / "renderD128", "");
  EXPECT_TRUE(platform::has_gpu_render_node(dri.path()));
}

TEST(GpuRendering, TheCompositorOnlyWithAGpuAndGlNotForcedIntoSoftware) {
  const struct {
    bool render_node;
    const char* libgl_always_software;
    WebKitHardwareAccelerationPolicy policy;
  } cases[] = {
      {true, nullptr, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
      {true, "", WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
      {true, "0", WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS},
      {true, "1", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
      {true, "true", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
      {false, nullptr, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
      {false, "0", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(platform::acceleration_policy_for(row.render_node, row.libgl_always_software), row.policy)
        << "render node " << row.render_node << ", LIBGL_ALWAYS_SOFTWARE "
        << (row.libgl_always_software ? row.libgl_always_software : "(unset)");
  }
}

}  // namespace
}  // namespace tarnwey::testing
