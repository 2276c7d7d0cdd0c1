/*
 * Signs a small package with a throwaway key, builds a metadata record that matches it, and
 * expects both the direct check and the blocking one to accept it. Copies of that record, each
 * with one field spoiled, and then a changed package show which error a mismatch gives.
 */
#include <gtest/gtest.h>

#include "common/sha256.h"
#include "desktop_update/package_verification.h"
#include "minisign_signer.h"

namespace tarnwey::update {
namespace {

using testing::MinisignTestSigner;
using testing::SignOptions;
using testing::base64;

// The span borrows the text, so the string passed in must outlive its use.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(VerifyArtifact, ChecksSizeThenExactDigestThenSignature) {
  const MinisignTestSigner signer;
  const std::string package = "the package bytes";
  const std::string key = base64(signer.public_key_file());
  Metadata record;
  record.bytes = package.size();
  record.sha256 = sha256_hex(as_bytes(package));
  record.signature = base64(signer.signature_file(package));
  EXPECT_TRUE(verify_artifact(as_bytes(package), record, key).has_value());
  EXPECT_TRUE(verify_update_blocking(std::make_shared<const std::vector<std::uint8_t>>(package.begin(), package.end()),
                                     record, key)
                  .has_value());

  struct Case {
    std::string name;
    Metadata record;
    UpdateError error;
  };
  Metadata longer = record;
  longer.bytes += 1;
  Metadata upper = record;
  // The cast to unsigned char is needed because std::toupper is undefined for negative char
  // values.
  for (auto& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Metadata legacy = record;
  // Size and digest still match here, so only the signature, made without prehashing, can cause
  // the refusal.
  legacy.signature = base64(signer.signature_file(package, SignOptions{.prehashed = false, .trusted_comment = "t"}));
  Metadata unreadable = record;
  unreadable.signature = "not base64!";
  const Case cases[] = {{"size", longer, UpdateError::signature_invalid},
                        {"upper-case digest", upper, UpdateError::signature_invalid},
                        {"legacy signature", legacy, UpdateError::signature_invalid},
                        {"signature text not Base64", unreadable, UpdateError::manifest_invalid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verify_artifact(as_bytes(package), c.record, key).error(), c.error);
  }
  std::string changed = package;
  // Flipping one bit turns "the" into "uhe" but keeps the 17 bytes, so the size check cannot catch
  // it.
  changed[0] ^= 1;
  EXPECT_EQ(verify_artifact(as_bytes(changed), record, key).error(), UpdateError::signature_invalid);
}

}  // namespace
}  // namespace tarnwey::update
