// The manifest query end to end: the updater's request, its own reading, and every rule of the
// release check, against the loopback release host.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop_update/fetch_manifest.h"
#include "release_host.h"

namespace tarnwey::update {
namespace {

using testing::ReleaseHost;

// One patch below the 0.1.36 that the host packages by default, so an unaltered manifest counts as
// a newer release.
constexpr std::string_view running = "0.1.35";

// The host and its 4096-byte package are made once and shared, since starting the host means
// spawning a node process. Tests leave the package record alone and vary only the options sent
// along with it.
class FetchManifest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = new ReleaseHost();
    release_ = new nlohmann::json(host_->package(4096));
  }
  static void TearDownTestSuite() {
    delete release_;
    delete host_;
  }
  // The host outlives each test, and one test may have scripted a 500 or a 21-second delay on this
  // path, so both settings are stated afresh before the next.
  void SetUp() override { host_->route("/updates/stable/latest.json", {{"delayMs", 0}, {"status", 200}}); }

  // Publishes the manifest first, then queries it. The outcome has two layers: an error when the
  // check failed or the manifest was refused, and otherwise an optional that is empty when there
  // is no newer release.
  ManifestOutcome serve_and_fetch(nlohmann::json options = nlohmann::json::object(),
                                  const ManifestQuerySettings& settings = {}) const {
    host_->manifest(*release_, std::move(options));
    return fetch_update_manifest_blocking(host_->registration(), running, settings);
  }

  static ReleaseHost* host_;
  static nlohmann::json* release_;
};

ReleaseHost* FetchManifest::host_ = nullptr;
nlohmann::json* FetchManifest::release_ = nullptr;

TEST_F(FetchManifest, AcceptsASignedNewerReleaseWithItsRecord) {
  const auto outcome = serve_and_fetch();
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  ASSERT_TRUE(outcome->has_value());
  // The first dereference opens the expected, the second the optional; both were asserted above.
  const auto& [release, record] = **outcome;
  EXPECT_EQ(record.version, "0.1.36");
  EXPECT_EQ(record.url, (*release_)["url"]);
  EXPECT_EQ(record.bytes, 4096u);
  EXPECT_EQ(record.sha256, (*release_)["sha256"]);
  EXPECT_EQ(record.published_at, "2026-12-01T08:00:00Z");
  EXPECT_EQ(release.version, "0.1.36");
  EXPECT_EQ(release.download_url, record.url);
  EXPECT_EQ(release.timeout, std::chrono::seconds(600));
  EXPECT_FALSE(release.follow_redirects);
  EXPECT_EQ(release.connect_limit, std::chrono::seconds(10));

  const auto last = host_->log().back();
  EXPECT_EQ(last["path"], "/updates/stable/latest.json");
  // Asks caches on the way to check with the host first, so a stored copy of an older manifest is
  // not taken for the current one.
  EXPECT_EQ(last["headers"]["cache-control"], "no-cache");
}

TEST_F(FetchManifest, AReleaseNotNewerIsNoRelease) {
  for (const std::string version : {"0.1.35", "0.1.34"}) {
    SCOPED_TRACE(version);
    // Only the top-level version changes, so it no longer agrees with the payload's. The answer is
    // still no release rather than manifest_invalid, so a version that is not newer settles the
    // matter before the two are compared; 0.1.37 in BoundsAreInclusive gets past that point and is
    // refused.
    const auto outcome = serve_and_fetch({{"top", {{"version", version}}}});
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->has_value());
  }
}

TEST_F(FetchManifest, EveryRuleOfTheManifestHasItsCode) {
  // The host breaks one rule per number. Only number 5 touches what is reported as the signature;
  // the others must all give manifest_invalid, never check_failed.
  for (int rule = 1; rule <= 15; ++rule) {
    SCOPED_TRACE("rule " + std::to_string(rule));
    const auto outcome = serve_and_fetch({{"mutate", rule}});
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), rule == 5 ? UpdateError::signature_invalid : UpdateError::manifest_invalid);
  }
}

TEST_F(FetchManifest, BoundsAreInclusive) {
  struct Case {
    std::string name;
    nlohmann::json options;
    bool accepted;
  };
  // The limit counts bytes, not characters: 6,000 two-byte characters fill it exactly, and one
  // more "n" makes 12,001 bytes though only 6,001 characters.
  const std::string twelve_thousand(12000, 'n');
  std::string accented;  // "é" is two UTF-8 bytes
  for (int i = 0; i < 6000; ++i) accented += "\xc3\xa9";
  // Limits are tried in pairs, at the last accepted value and one past it. The 1 GiB is only a
  // number in the manifest, 1024 * 1024 * 1024 = 1073741824; the package itself stays at 4096
  // bytes.
  const Case cases[] = {
      {"bytes at 1 GiB", {{"payload", {{"bytes", 1073741824}}}}, true},
      {"bytes past 1 GiB", {{"payload", {{"bytes", 1073741825}}}}, false},
      {"12,000 bytes of notes", {{"notes", twelve_thousand}}, true},
      {"12,000 bytes of two-byte characters", {{"notes", accented}}, true},
      {"12,001 bytes of notes", {{"notes", accented + "n"}}, false},
      {"a top-level version other than the payload's", {{"top", {{"version", "0.1.37"}}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = serve_and_fetch(c.options);
    if (c.accepted) {
      ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
      EXPECT_TRUE(outcome->has_value());
    } else {
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error(), UpdateError::manifest_invalid);
    }
  }
}

// A manifest otherwise valid and signed, with one member nested deep: refused by the updater's
// reading before any tree is built, so no later walk of the tree can exhaust the stack.
TEST_F(FetchManifest, ADeeplyNestedManifestFailsTheCheck) {
  for (const int levels : {65, 100000}) {
    SCOPED_TRACE(levels);
    const auto outcome = serve_and_fetch({{"nesting", levels}});
    ASSERT_FALSE(outcome.has_value());
    // check_failed, not manifest_invalid, shows that the refusal came from the updater's reading
    // and not from the release check.
    EXPECT_EQ(outcome.error(), UpdateError::check_failed);
  }
  // The counterpart: an unknown member 60 levels deep is accepted, so it is the depth that is
  // refused above and not the extra member.
  const auto outcome = serve_and_fetch({{"nesting", 60}});
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  EXPECT_TRUE(outcome->has_value());
}

TEST_F(FetchManifest, TheValidationRefusesADeepManifestOfItsOwn) {
  const auto outcome = serve_and_fetch();
  ASSERT_TRUE(outcome.has_value() && outcome->has_value());
  // Calling validate_release directly goes around the updater's reading, which would have stopped
  // such a manifest first.
  AvailableRelease offered = (*outcome)->release;
  ASSERT_TRUE(offered.raw_manifest.ends_with("}"));
  const std::size_t levels = 100000;
  // Inserted just before the closing brace, with as many closing brackets as opening ones, so the
  // text remains well-formed JSON and differs by its depth.
  offered.raw_manifest.insert(offered.raw_manifest.size() - 1,
                              ",\"nested\":" + std::string(levels, '[') + std::string(levels, ']'));
  EXPECT_EQ(validate_release(offered, ReleaseHost::public_key_text(), "updates.test", running).error(),
            UpdateError::manifest_invalid);
}

// The updater read its release from the same manifest, so the last two rules are broken on the
// offered release itself.
TEST_F(FetchManifest, TheOfferedReleaseMustMatchAndBeNewer) {
  const auto outcome = serve_and_fetch();
  ASSERT_TRUE(outcome.has_value() && outcome->has_value());
  const AvailableRelease offered = (*outcome)->release;
  const auto key = ReleaseHost::public_key_text();
  // The untouched offer passes, so each refusal below comes from the one thing changed.
  EXPECT_TRUE(validate_release(offered, key, "updates.test", running).has_value());

  AvailableRelease other_version = offered;
  other_version.version = "0.1.37";
  AvailableRelease other_address = offered;
  // The port 443 is the default for https, so both addresses lead to the same place; it is refused
  // all the same because the text differs from the manifest's.
  other_address.download_url = "https://updates.test:443" + offered.download_url.substr(std::string("https://updates.test").size());
  AvailableRelease other_signature = offered;
  other_signature.signature += "=";
  for (const auto& release : {other_version, other_address, other_signature}) {
    EXPECT_EQ(validate_release(release, key, "updates.test", running).error(), UpdateError::manifest_invalid);
  }
  // Here the offer is intact and the running version has caught up with it: equal is not newer.
  EXPECT_EQ(validate_release(offered, key, "updates.test", "0.1.36").error(), UpdateError::manifest_invalid);
  // Another release host does not trust the address.
  EXPECT_EQ(validate_release(offered, key, "downloads.example", running).error(), UpdateError::manifest_invalid);
}

TEST_F(FetchManifest, AFailedRequestIsAFailedCheck) {
  struct Case {
    std::string name;
    nlohmann::json route;
  };
  const Case cases[] = {
      {"a redirect", {{"status", 302}, {"location", "https://updates.test/elsewhere.json"}}},
      {"a temporary redirect", {{"status", 307}, {"location", "https://updates.test/elsewhere.json"}}},
      {"a server error", {{"status", 500}}},
      {"a shortened answer", {{"resetAfter", 100}, {"dripBytes", 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The manifest behind each route is valid, so the failure can come only from how the answer is
    // delivered.
    const auto outcome = serve_and_fetch({{"route", c.route}});
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), UpdateError::check_failed);
  }
  EXPECT_NE(host_->log().back()["path"], "/elsewhere.json");
}

TEST_F(FetchManifest, AnAnswerSlowerThanTheLimitFailsTheCheck) {
  // At the real limit: the answer comes after 21 seconds.
  const auto outcome = serve_and_fetch({{"route", {{"delayMs", 21000}}}});
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), UpdateError::check_failed);
}

TEST_F(FetchManifest, AManifestPastTheReceiveCapIsDroppedMidway) {
  // 2 MiB of padding, sent slowly enough that the whole answer could not have gone out.
  const auto outcome = serve_and_fetch(
      {{"top", {{"padding", std::string(2 * 1024 * 1024, 'x')}}}, {"route", {{"dripBytes", 65536}, {"dripMs", 100}}}});
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), UpdateError::check_failed);
  // At 64 KiB every 100 ms the 2 MiB take 32 pieces, about 3.2 seconds. An unfinished answer shows
  // that the client hung up on the way instead of reading it all and refusing it afterwards.
  EXPECT_EQ(host_->log().back()["completed"], false);
}

TEST_F(FetchManifest, AProxyThatCannotBeReachedFailsTheCheck) {
  // Both spellings are cleared, since either may be read, and a NO_PROXY from the developer's
  // environment could exempt the host and hide the failure.
  const std::string names[] = {"HTTPS_PROXY", "https_proxy", "NO_PROXY", "no_proxy"};
  std::map<std::string, std::string> saved;
  for (const auto& name : names) {
    // Copied into a string at once, because the pointer from getenv may not outlast the unsetenv
    // that follows. Names that were not set stay out of the map and so remain unset afterwards.
    if (const char* value = std::getenv(name.c_str())) saved[name] = value;
    ::unsetenv(name.c_str());
  }
  // Port 9 on loopback: nothing listens there.
  ::setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
  const auto outcome = serve_and_fetch();
  ::unsetenv("HTTPS_PROXY");
  // Restored before the assertions: a failed ASSERT leaves the function, and later tests would
  // inherit the changed environment.
  for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), UpdateError::check_failed);
}

}  // namespace
}  // namespace tarnwey::update
