// The running version is one text from config/app-identity.json: what desktop_info reports,
// what the runtime record and the update snapshot carry, and what the page is built with.
#include <gtest/gtest.h>

#include "app/app_context.h"
#include "desktop/desktop_commands.h"
#include "desktop/runtime_record.h"
#include "desktop_update/update_state.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

TEST(OneVersion, EveryReportOfTheRunningVersionAgrees) {
  testing::TempDir data_dir;
  testing::write_file(data_dir / "desktop-auth-token.txt", "token");
  const auto context = build_app_context(EmbeddedAssets());
  ASSERT_TRUE(context.has_value()) << context.error();
  const std::string& version = context->config.version;
  EXPECT_EQ(version, "0.1.35");

  const auto info = desktop_info(data_dir.path());
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ((*info)["version"], version);

  // The desktop start hands the context's version to the set-up and to the update state.
  const std::string record = serialize_runtime_record({.backend_pid = 1, .desktop_pid = 2, .url = "u", .version = version});
  EXPECT_EQ(nlohmann::json::parse(record)["version"], version);
  auto state = update::load_update_state(data_dir.path(), context->config.identifier, version, "updates.test");
  const auto snapshot = nlohmann::json::parse(update::serialize_update_snapshot(update::snapshot_update_state(*state)));
  EXPECT_EQ(snapshot["currentVersion"], version);

  const auto package = nlohmann::json::parse(testing::read_file(TARNWEY_ICON_DIR "/../../package.json"));
  EXPECT_EQ(package["version"], version) << "the page's package carries another version";
  EXPECT_EQ(context->package_info.version, parse_semantic_version(version));
}

}  // namespace
}  // namespace tarnwey
