// Which machines draw the window through WebKit's GL compositor, and what a page drawn without it
// is offered.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "linux_window_shell/gtk_test_support.h"
#include "platform/linux/gpu_rendering.h"
#include "support/test_support.h"

namespace tarnwey::testing {
namespace {

namespace fs = std::filesystem;

TEST(GpuRendering, OnlyARenderNodeThatOpensAsADrmDeviceCountsAsAGpu) {
  TempDir dri;
  EXPECT_FALSE(platform::has_gpu_render_node(dri / "missing"));
  EXPECT_FALSE(platform::has_gpu_render_node(dri.path()));
  // A display controller alone (card0) draws nothing for GL.
  write_file(dri / "card0", "");
  EXPECT_FALSE(platform::has_gpu_render_node(dri.path()));

  // Render nodes that are there but that no GL driver could draw on.
  const fs::path node = dri / "renderD128";
  const struct {
    const char* what;
    void (*make)(const fs::path&);
  } cases[] = {
      {"a plain file", [](const fs::path& at) { write_file(at, ""); }},
      {"a folder, which cannot be opened for writing", [](const fs::path& at) { fs::create_directory(at); }},
      {"a link to nothing, which cannot be opened", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "gone", at); }},
      {"a character device that is not DRM", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }},
      {"a FIFO, which must not hold the start up", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const auto& row : cases) {
    fs::remove_all(node);
    row.make(node);
    EXPECT_FALSE(platform::is_gl_render_node(node)) << row.what;
    EXPECT_FALSE(platform::has_gpu_render_node(dri.path())) << row.what;
  }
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

// What `script` evaluates to, as text, in a page loaded into `view`.
std::optional<std::string> evaluate(WebKitWebView* view, const char* script) {
  struct Answer {
    bool done = false;
    std::optional<std::string> text;
  } answer;
  bool loaded = false;
  const gulong watch = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer loaded) {
                                          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(loaded) = true;
                                        }),
                                        &loaded);
  webkit_web_view_load_html(view, "<p>page</p>", "http://127.0.0.1/");
  const bool finished = pump_until([&] { return loaded; }, 30s);
  g_signal_handler_disconnect(view, watch);
  if (!finished) return std::nullopt;
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          gchar* text = jsc_value_to_string(value);
          answer->text = text;
          g_free(text);
          g_object_unref(value);
        }
        answer->done = true;
      },
      &answer);
  // The answer must come before `answer` goes away: the view is ended otherwise, which ends the call.
  if (!pump_until([&] { return answer.done; }, 30s)) {
    webkit_web_view_terminate_web_process(view);
    pump_until([&] { return answer.done; });
  }
  return answer.text;
}

// A view transition drawn without the compositor leaves the window blank for good: the page must
// not be offered one there, and keeps it where the compositor draws.
TEST(GpuRendering, APageDrawnWithoutTheCompositorIsOfferedNoViewTransitions) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  const struct {
    WebKitHardwareAccelerationPolicy policy;
    const char* offered;
  } cases[] = {
      {WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "undefined"},
      {WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS, "function"},
  };
  for (const auto& row : cases) {
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    platform::apply_drawing_policy(webkit_web_view_get_settings(view), row.policy);
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)), row.policy);
    EXPECT_EQ(evaluate(view, "typeof document.startViewTransition"), row.offered) << "policy " << row.policy;
    g_object_unref(view);
  }
}

}  // namespace
}  // namespace tarnwey::testing
