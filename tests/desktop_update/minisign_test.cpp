/*
 * Checks signature verification with files made by the minisign command, with files built by
 * MinisignTestSigner, and with a verifier fed piece by piece. The fixtures tie the code to the
 * real tool's format, while the signer supplies cases that need a private key. Two failures are
 * kept apart: text that is not bounded, well-formed Base64 of UTF-8 gives manifest_invalid, and
 * text that decodes but does not match gives signature_invalid.
 */
#include <gtest/gtest.h>

#include "desktop_update/minisign.h"
#include "minisign_signer.h"
#include "support/test_support.h"

namespace tarnwey::update {
namespace {

using testing::MinisignTestSigner;
using testing::SignOptions;
using testing::base64;

// Made with the minisign command: a key pair, and signatures of payload.txt by it (prehashed and
// legacy) and by another key.
const std::filesystem::path fixtures_dir = std::filesystem::path(__FILE__).parent_path() / "fixtures";

std::string fixture(std::string_view name) { return tarnwey::testing::read_file(fixtures_dir / name); }

// Only a view: the text has to outlive the span.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Takes the plain minisign texts and wraps each in Base64, the form the tested function expects.
// The line break after the key shows that one is tolerated there.
std::expected<void, UpdateError> verify(std::string_view data, std::string_view signature_file,
                                      std::string_view public_key_file) {
  return verify_signature_with_key(as_bytes(data), base64(signature_file), base64(public_key_file) + "\n");
}

// Throws when the text is missing, so that a changed fixture cannot leave a case with an unaltered
// signature. Only the first match is replaced.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("text to replace is missing");
  return text.replace(at, from.size(), to);
}

TEST(MinisignCommandSignatures, PrehashedSignatureOfTheKeyIsAccepted) {
  const auto result = verify(fixture("payload.txt"), fixture("payload.txt.minisig"), fixture("minisign.pub"));
  // The streamed part is evaluated only when the expectation fails, which is the only time there
  // is an error to read.
  EXPECT_TRUE(result) << to_string(result.error());
}

TEST(MinisignCommandSignatures, EveryMismatchIsAnInvalidSignature) {
  const std::string data = fixture("payload.txt");
  const std::string key = fixture("minisign.pub");
  const std::string signature = fixture("payload.txt.minisig");
  struct Case {
    const char* name;
    std::string data;
    std::string signature;
  };
  std::string changed_data = data;
  // Flips one bit and keeps the length, so only the content can cause the refusal.
  changed_data[3] ^= 1;
  // The edited comments leave the signature of the data intact and break the global one; the
  // changed data does the reverse. To drop the last line, the search starts at size - 2, before
  // the final line break: for "a\nb\n" it finds index 1, and the + 1 keeps "a\n".
  const Case cases[] = {
      {"legacy signature", data, fixture("payload.txt.legacy.minisig")},
      {"foreign key", data, fixture("payload.txt.foreign.minisig")},
      {"edited trusted comment", data, replace_once(signature, "hashed", "hashes")},
      {"trusted comment dropped", data, replace_once(signature, "trusted comment: timestamp", "trusted comment: ")},
      {"truncated signature", data, signature.substr(0, signature.size() / 2)},
      {"global signature missing", data, signature.substr(0, signature.rfind('\n', signature.size() - 2) + 1)},
      {"one byte of data changed", changed_data, signature},
      {"data cut short", data.substr(0, data.size() - 1), signature},
      {"extra line", data, signature + "untrusted comment: more\n"},
      {"empty", data, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = verify(c.data, c.signature, key);
    // Has to stop here on an unexpected success, since a result holding a value has no error to
    // read.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), UpdateError::signature_invalid);
  }
}

TEST(VerifySignatureWithKey, TextsThatAreNoBoundedBase64AreAnInvalidManifest) {
  const std::string data = fixture("payload.txt");
  const std::string signature = base64(fixture("payload.txt.minisig"));
  const std::string key = base64(fixture("minisign.pub"));
  // Base64 ends in "=" only when the length is no multiple of three. Line breaks are added until
  // that holds, so that there is fill to cut off.
  std::string signature_needing_fill = fixture("payload.txt.minisig");
  while (signature_needing_fill.size() % 3 == 0) signature_needing_fill += "\n";
  const std::string unfilled = base64(signature_needing_fill).substr(0, base64(signature_needing_fill).find('='));
  struct Case {
    const char* name;
    std::string signature;
    std::string key;
  };
  // Each case spoils one of the two texts and leaves the other valid. The bytes ff fe encode to
  // proper Base64, so that case fails only on the decoded text. The 513 key bytes encode to 684
  // characters and are over the limit in either form.
  const Case cases[] = {
      {"signature with a line break", signature.substr(0, 40) + "\n" + signature.substr(40), key},
      {"signature without its fill", unfilled, key},
      {"signature over 4,096 bytes", base64(fixture("payload.txt.minisig") + std::string(4096, '\n')), key},
      {"signature of bytes that are no UTF-8", base64("\xff\xfe"), key},
      {"key that is no Base64", signature, "not base64!"},
      {"key over 512 bytes", signature, base64(std::string(513, 'k'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = verify_signature_with_key(as_bytes(data), c.signature, c.key);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), UpdateError::manifest_invalid);
  }
  // This key decodes to readable text, so it passes the outer checks and fails only as a minisign
  // key, with the other error.
  const auto no_key = verify_signature_with_key(as_bytes(data), signature, base64("untrusted comment: x\nnot a key\n"));
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error(), UpdateError::signature_invalid);
}

TEST(VerifyUpdateSignature, TheEmbeddedKeyReadsAndRefusesOtherKeysSignatures) {
  // A signature by any key but the release key must fail on the match, not on reading the key.
  const auto result = verify_update_signature(fixture("payload.txt"), base64(fixture("payload.txt.minisig")));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), UpdateError::signature_invalid);
}

TEST(TestSignerSignatures, PrehashedAcceptedLegacyAndForeignIdsRefused) {
  const MinisignTestSigner signer;
  const std::string data = "release bytes";
  EXPECT_TRUE(verify(data, signer.signature_file(data), signer.public_key_file()));
  // Empty data and an empty trusted comment are valid as long as they are what was signed.
  EXPECT_TRUE(verify("", signer.signature_file(""), signer.public_key_file()));
  EXPECT_TRUE(verify(data, signer.signature_file(data, {.trusted_comment = ""}), signer.public_key_file()));

  EXPECT_FALSE(verify(data, signer.signature_file(data, {.prehashed = false}), signer.public_key_file()));
  // The same key under another id: the ids must match as well.
  const auto renamed = signer.with_key_id({8, 7, 6, 5, 4, 3, 2, 1});
  // The key and the signature bytes would match; the id alone causes the refusal. The next check
  // shows that the new id works with its own public key file.
  EXPECT_FALSE(verify(data, renamed.signature_file(data), signer.public_key_file()));
  EXPECT_TRUE(verify(data, renamed.signature_file(data), renamed.public_key_file()));
  // A trusted comment under the global signature of another one.
  const std::string first = signer.signature_file(data, {.trusted_comment = "first"});
  const std::string second = signer.signature_file(data, {.trusted_comment = "second"});
  // Start of the last line, which holds the global signature.
  const std::size_t first_global = first.rfind('\n', first.size() - 2) + 1;
  const std::size_t second_global = second.rfind('\n', second.size() - 2) + 1;
  // Control case: the file is cut and joined again unchanged, which proves the cut is in the right
  // place. The refusal below then comes from the swapped global signature.
  EXPECT_TRUE(verify(data, second.substr(0, second_global) + second.substr(second_global), signer.public_key_file()));
  EXPECT_FALSE(verify(data, second.substr(0, second_global) + first.substr(first_global), signer.public_key_file()));
}

TEST(TestSignerSignatures, WindowsLineEndsAreRead) {
  const MinisignTestSigner signer;
  std::string crlf;
  // The signer ends lines with "\n" only, so this turns each line end into "\r\n" and changes
  // nothing else.
  for (const char c : signer.signature_file("x")) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_TRUE(verify("x", crlf, signer.public_key_file()));
}

TEST(MinisignVerifier, StreamingInPiecesMatchesOnePass) {
  const MinisignTestSigner signer;
  std::string data(100'000, '\0');
  // The pattern repeats every 256 bytes. Pieces of 4,099 bytes are 3 over a multiple of that, so
  // each starts at a different point of it and a misplaced piece would change the digest.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
  const auto key = parse_minisign_public_key(signer.public_key_file());
  const auto signature = parse_minisign_signature(signer.signature_file(data));
  // Both are dereferenced below, so the test must end here if either failed to parse.
  ASSERT_TRUE(key && signature);

  MinisignVerifier in_pieces(*key, *signature);
  // Makes 24 full pieces and a last one of 1,624 bytes, which substr shortens by itself.
  for (std::size_t at = 0; at < data.size(); at += 4099) {
    in_pieces.update(as_bytes(std::string_view(data).substr(at, 4099)));
  }
  EXPECT_TRUE(in_pieces.finish());

  MinisignVerifier one_short(*key, *signature);
  // Leaves out the first byte, so 99,999 of the 100,000 signed bytes arrive and finish must refuse
  // them.
  one_short.update(as_bytes(std::string_view(data).substr(1)));
  EXPECT_FALSE(one_short.finish());
}

}  // namespace
}  // namespace tarnwey::update
