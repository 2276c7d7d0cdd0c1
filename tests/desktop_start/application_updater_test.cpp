/*
 * Checks that registering the updater stores the public key without its line end, along with the
 * endpoints and install mode from the application context.
 */
#include "desktop/application_updater.h"

#include <gtest/gtest.h>

#include "app/identity.gen.h"

namespace tarnwey {
namespace {

TEST(ApplicationUpdater, GetsTheTrimmedKeyAndTheContextsSettings) {
  auto context = build_app_context(EmbeddedAssets{});
  ASSERT_TRUE(context.has_value()) << context.error();
  StateRegistry states;
  register_application_updater(states, identity::updater_pubkey_line, context->updater);

  const auto updater = states.try_get<ApplicationUpdater>();
  ASSERT_NE(updater, nullptr);
  // The embedded line has 153 characters including its newline, so the stored key must have 152.
  // Adding the newline back has to give the original line.
  ASSERT_EQ(identity::updater_pubkey_line.size(), 153u);
  EXPECT_EQ(updater->public_key.size(), 152u);
  EXPECT_EQ(updater->public_key + "\n", identity::updater_pubkey_line);
  EXPECT_EQ(updater->public_key, context->updater.pubkey);
  EXPECT_EQ(updater->endpoints, context->updater.endpoints);
  EXPECT_EQ(updater->install_mode, "passive");
}

}  // namespace
}  // namespace tarnwey
