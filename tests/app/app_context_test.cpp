/*
 * Checks the application context that build_app_context puts together: the product identity, the
 * updater settings and key, the window icon, the permission tables and the assets handed in. Most
 * tests build a fresh context over an empty asset set through one helper and compare it with
 * literal values, with the stored source files or with the accessor functions. The last test
 * passes a small asset set of its own to show that the context serves what it was given.
 */
#include "app/app_context.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <string>

#include "app/capabilities.h"
#include "app/identity.gen.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

// Gives an empty text for input that EVP_DecodeBlock rejects. The output starts as long as the
// input, which is more than enough, as four characters decode to at most three bytes, and is then
// cut to the length reported.
std::string base64_decode(const std::string& text) {
  std::string out(text.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return {};
  out.resize(static_cast<std::size_t>(n));
  while (!text.empty() && text.back() == '=' && !out.empty() && out.back() == '\0') {
    out.pop_back();  // EVP_DecodeBlock keeps the fill as zero bytes
    break;
  }
  return out;
}

// A failed build is recorded as a test failure, but the caller still gets an empty context, so its
// own checks run on and fail without reading a missing value. The error text is read only in the
// failing case.
AppContext built_context() {
  auto context = build_app_context(EmbeddedAssets());
  EXPECT_TRUE(context.has_value()) << context.error();
  return context ? std::move(*context) : AppContext{};
}

TEST(AppContext, CarriesTheProductIdentity) {
  const AppContext context = built_context();
  EXPECT_EQ(context.config.product_name, "Tarnwey");
  EXPECT_EQ(context.config.main_binary_name, "Tarnwey");
  EXPECT_EQ(context.config.version, "0.1.35");
  EXPECT_EQ(context.config.identifier, "com.tarnwey.desktop");
  EXPECT_TRUE(context.config.declared_windows.empty());
  EXPECT_FALSE(context.config.content_security_policy.has_value());
  EXPECT_FALSE(context.config.with_global_object);
  EXPECT_EQ(context.config.capabilities, std::vector<std::string>{"desktop-main"});
  // The paths here and in the icon list are compared as the configured text; this test does not
  // open them.
  EXPECT_EQ(context.config.frontend_dist, "../dist");
  EXPECT_EQ(context.config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.ico"}));

  EXPECT_EQ(context.package_info.name, "Tarnwey");
  EXPECT_EQ(context.package_info.version, (SemanticVersion{0, 1, 35, "", ""}));
  EXPECT_EQ(context.package_info.authors, "");
  EXPECT_EQ(context.package_info.description, "Tarnwey human and AI task collaboration desktop client");
  EXPECT_EQ(context.package_info.description.size(), 54u);
  EXPECT_EQ(context.package_info.package_name, "tarnwey-desktop");
}

TEST(AppContext, UpdaterSettingsKeepTheirMemberOrderAndOneKey) {
  const AppContext context = built_context();
  ASSERT_EQ(context.config.plugins.size(), 1u);
  const auto& updater = context.config.plugins.at("updater");
  // Has to be an ASSERT: the iterator below is advanced twice and read each time, which is valid
  // only with three members present.
  ASSERT_EQ(updater.size(), 3u);
  auto member = updater.begin();
  EXPECT_EQ(member.key(), "endpoints");
  EXPECT_EQ((++member).key(), "pubkey");
  EXPECT_EQ((++member).key(), "windows");
  EXPECT_EQ(updater["windows"].dump(), R"({"installMode":"passive"})");

  // A build made from this repository names no release host, so it has no endpoint.
  if (identity::updater_artifact_host.empty()) {
    EXPECT_TRUE(updater["endpoints"].empty());
  } else {
    ASSERT_EQ(updater["endpoints"].size(), 1u);
    EXPECT_EQ(updater["endpoints"][0], "https://" + std::string(identity::updater_artifact_host) +
                                           "/updates/stable/latest.json");
  }

  // The key handed to the updater is the stored one without its line feed, and it is the same
  // text in both places.
  const std::string key = updater["pubkey"];
  // The stored text has 153 characters including its line feed, as the identity source test below
  // checks, which leaves 152 here.
  EXPECT_EQ(key.size(), 152u);
  EXPECT_EQ(key, updater_public_key());
  EXPECT_EQ(key, context.updater.pubkey);
  EXPECT_EQ(context.updater.install_mode, "passive");

  // A minisign public key file: a comment line and the key line ("Ed" and 40 bytes in Base64).
  const std::string file = base64_decode(key);
  // The key is Base64 around a whole two-line text, and its second line is Base64 again. Only the
  // outer layer is decoded here.
  ASSERT_TRUE(file.starts_with("untrusted comment: ")) << file;
  const std::size_t line_end = file.find('\n');
  ASSERT_NE(line_end, std::string::npos);
  const std::string key_line = file.substr(line_end + 1);
  // "Ed" and 40 bytes are 42 bytes, which Base64 writes as 56 characters without fill; the line
  // feed makes 57.
  EXPECT_EQ(key_line.size(), 57u) << key_line;
  // The bytes of "Ed" are 0x45 0x64. Their first two groups of six bits are 17 and 22, the Base64
  // letters "R" and "W".
  EXPECT_TRUE(key_line.starts_with("RW")) << key_line;
  EXPECT_TRUE(key_line.ends_with("\n"));
}

TEST(AppContext, TheIdentitySourceKeepsTheKeyWithItsLineFeed) {
  // The macro must expand to a string literal, because the rest of the path is joined to it at
  // compile time.
  const auto identity = tarnwey::testing::read_file(TARNWEY_ICON_DIR "/../../config/app-identity.json");
  const auto json = nlohmann::json::parse(identity);
  const std::string stored = json["updater"]["pubkey"];
  EXPECT_EQ(stored.size(), 153u);
  EXPECT_EQ(stored, updater_public_key() + "\n");
  // Searches the whole source text, not just the updater part, so private key material marked with
  // this word would fail the test wherever it stood.
  EXPECT_EQ(identity.find("PRIVATE"), std::string::npos);
}

TEST(AppContext, DefaultWindowIconIsTheStoredThirtyTwoPixelImage) {
  const AppContext context = built_context();
  EXPECT_EQ(context.default_window_icon.width, 32u);
  EXPECT_EQ(context.default_window_icon.height, 32u);
  // 32 by 32 pixels at four bytes each make 4096. This must hold before the comparison below,
  // which reads that many bytes from the bare pointer.
  ASSERT_EQ(context.default_window_icon.rgba.size(), 4096u);
  // A reference to the bytes in the executable, not a copy.
  EXPECT_EQ(context.default_window_icon.rgba.data(), default_window_icon_rgba().data());
  const std::string stored = tarnwey::testing::read_file(TARNWEY_ICON_DIR "/32x32.rgba");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(context.default_window_icon.rgba.data()), 4096), stored);
}

TEST(AppContext, HoldsThePermissionTablesOfTheCapabilitySet) {
  const AppContext context = built_context();
  ASSERT_NE(context.permission_tables, nullptr);
  // Compares counts only: as many commands are allowed as there are native command names.
  EXPECT_EQ(context.permission_tables->allowed_commands.size(), native_command_names().size());
  // The two origins differ in their URL alone, both with the labels "main", so the refusal of the
  // second shows that the page address decides and that a matching window is not enough.
  const CallOrigin page{.window_label = "main", .webview_label = "main", .url = "http://127.0.0.1:4312/"};
  EXPECT_TRUE(admit_command(*context.permission_tables, "desktop_info", page).has_value());
  const CallOrigin elsewhere{.window_label = "main", .webview_label = "main", .url = "https://example.com/"};
  EXPECT_FALSE(admit_command(*context.permission_tables, "desktop_info", elsewhere).has_value());
}

TEST(AppContext, TakesTheAssetsItIsGiven) {
  const std::string plain = "x";
  const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{0, 0}};
  // "\x0b\x00\x80\x78\x03" is the Brotli stream of the single byte "x".
  static const std::uint8_t stream[] = {0x0b, 0x00, 0x80, 0x78, 0x03};
  // Static, like the stream it points to, so that the bytes stay in place for as long as the asset
  // set refers to them.
  static const EmbeddedAsset slots[] = {{"/x", stream}};
  auto context = build_app_context(EmbeddedAssets(slots, {.k1 = 7, .displacements = pairs}, {"'sha256-a'"}));
  // An ASSERT, since the lines below dereference the result.
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->assets.entries().size(), 1u);
  // The slot holds the compressed stream, so getting "x" back shows that the lookup also
  // decompresses.
  EXPECT_EQ(context->assets.get("/x"), plain);
  // The set has no "/index.html", yet the digest list passed in is returned for it: the digests
  // belong to the set, not to a stored page.
  EXPECT_EQ(context->assets.digests("/index.html"), std::vector<std::string>{"'sha256-a'"});
}

}  // namespace
}  // namespace tarnwey
