// The release manifest validation. The first byte picks the road:
//   even: the rest is the manifest as the release host sent it, checked against the fuzz key;
//   odd:  the rest is the signed payload, which the target signs with the fuzz key and wraps in
//         a manifest and an offered release that repeat its values, so every rule after the
//         signature sees fuzzed values.
// Whatever is accepted holds every promise the download relies on, and on the second road a
// payload is accepted exactly when its values keep those promises.
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/text.h"
#include "common/base64.h"
#include "desktop_update/fetch_manifest.h"
#include "desktop_update/minisign.h"
#include "desktop_update/release_rules.h"
#include "fuzz_check.h"

namespace {

using namespace tarnwey;
using namespace tarnwey::update;

constexpr std::string_view host = "updates.test";
constexpr std::string_view running_version = "0.1.35";
constexpr std::array<std::uint8_t, 32> secret_seed = {0x5a, 0x11, 0x7e, 0x02, 0x9c, 0x43, 0xd8, 0x6b, 0x20, 0xf1, 0x3e,
                                                      0x87, 0x64, 0xba, 0x0d, 0x59, 0xc2, 0x7f, 0x18, 0xe5, 0x4a, 0x93,
                                                      0x2c, 0xd6, 0x71, 0x0e, 0xb8, 0x35, 0x9f, 0x46, 0xe0, 0x1b};
constexpr std::string_view key_id = "fuzzkey!";

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

EVP_PKEY* signing_key() {
  static const std::unique_ptr<EVP_PKEY, PkeyDeleter> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret_seed.data(), secret_seed.size()));
  FUZZ_CHECK(key != nullptr);
  return key.get();
}

std::string ed25519_sign(std::string_view message) {
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> context(EVP_MD_CTX_new());
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  FUZZ_CHECK(context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, signing_key()) == 1);
  FUZZ_CHECK(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1);
  return signature;
}

// The Base64 of a minisign public-key file of the fuzz key, as the updater is configured.
const std::string& public_key_text() {
  static const std::string text = [] {
    std::array<std::uint8_t, 32> raw{};
    std::size_t length = raw.size();
    FUZZ_CHECK(EVP_PKEY_get_raw_public_key(signing_key(), raw.data(), &length) == 1);
    const std::string key_line = encode_base64("Ed" + std::string(key_id) + std::string(raw.begin(), raw.end()));
    return encode_base64("untrusted comment: fuzz key\n" + key_line + "\n");
  }();
  return text;
}

// The Base64 of a minisign signature file over `data` (prehashed, as minisign -S makes them).
std::string sign_file(std::string_view data) {
  std::array<unsigned char, 64> prehash{};
  unsigned int length = 0;
  FUZZ_CHECK(EVP_Digest(data.data(), data.size(), prehash.data(), &length, EVP_blake2b512(), nullptr) == 1);
  const std::string signature = ed25519_sign(std::string_view(reinterpret_cast<const char*>(prehash.data()), 64));
  const std::string trusted = "timestamp:0";
  const std::string global = ed25519_sign(signature + trusted);
  return encode_base64("untrusted comment: fuzz\n" + encode_base64("ED" + std::string(key_id) + signature) +
                       "\ntrusted comment: " + trusted + "\n" + encode_base64(global) + "\n");
}

bool is_lower_hex_digest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool package_signature_reads(std::string_view text) {
  const auto file = decode_base64_bounded(text, max_package_signature_bytes);
  return file && parse_minisign_signature(*file).has_value();
}

// Every promise an accepted release makes to the download and the install.
bool keeps_promises(const Metadata& record) {
  return record.schema_version == 1 && record.product == release_product && is_canonical_version(record.version) &&
         is_newer_version(record.version, running_version) && is_trusted_artifact_url(record.url, record.version, host) &&
         record.bytes >= 1 && record.bytes <= max_package_bytes && record.notes.size() <= max_notes_bytes &&
         is_lower_hex_digest(record.sha256) && package_signature_reads(record.signature);
}

void check_accepted(const ManifestOutcome& outcome, const AvailableRelease& offered) {
  if (!outcome || !*outcome) return;
  const NewerRelease& accepted = **outcome;
  FUZZ_CHECK(keeps_promises(accepted.record));
  FUZZ_CHECK(accepted.release == offered);
  FUZZ_CHECK(offered.version == accepted.record.version && offered.download_url == accepted.record.url &&
             offered.signature == accepted.record.signature);
}

// The manifest as the release host sends it, offered as the updater would read it.
void check_sent_manifest(std::string_view text) {
  AvailableRelease offered;
  offered.raw_manifest = std::string(text);
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  const auto text_at = [](const nlohmann::json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                                   : std::string();
  };
  if (parsed.is_object()) {
    offered.version = text_at(parsed, "version");
    if (parsed.contains("platforms") && parsed["platforms"].is_object() &&
        parsed["platforms"].contains(std::string(release_target))) {
      const auto& entry = parsed["platforms"][std::string(release_target)];
      offered.download_url = text_at(entry, "url");
      offered.signature = text_at(entry, "signature");
    }
  }
  check_accepted(validate_release(offered, public_key_text(), host, running_version), offered);
}

// A payload signed with the fuzz key and repeated faithfully everywhere it is repeated.
void check_signed_payload(std::string_view payload) {
  const auto record = read_metadata(payload);
  if (record) {
    // What the reader accepts, written again, reads back the same.
    const nlohmann::json written = {{"schemaVersion", record->schema_version}, {"product", record->product},
                                    {"version", record->version},             {"notes", record->notes},
                                    {"publishedAt", record->published_at},    {"url", record->url},
                                    {"signature", record->signature},         {"bytes", record->bytes},
                                    {"sha256", record->sha256}};
    FUZZ_CHECK(read_metadata(written.dump()) == record);
  }
  const Metadata values = record.value_or(Metadata{});
  const nlohmann::json manifest = {
      {"version", values.version},
      {"notes", values.notes},
      {"pub_date", values.published_at},
      {"platforms", {{std::string(release_target), {{"url", values.url}, {"signature", values.signature}}}}},
      {"tarnwey", {{"payload", encode_base64(payload)}, {"signature", sign_file(payload)}}}};
  AvailableRelease offered;
  offered.version = values.version;
  offered.download_url = values.url;
  offered.signature = values.signature;
  offered.raw_manifest = manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  const auto outcome = validate_release(offered, public_key_text(), host, running_version);
  check_accepted(outcome, offered);
  const bool acceptable = record && is_valid_utf8(payload) && payload.size() <= max_payload_bytes &&
                          offered.raw_manifest.size() <= max_manifest_bytes && keeps_promises(*record);
  FUZZ_CHECK(outcome.has_value() == acceptable);
  FUZZ_CHECK(acceptable || outcome.error() == UpdateError::manifest_invalid);
  if (acceptable) FUZZ_CHECK(*outcome && (**outcome).record == *record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0) return 0;
  const auto rest = fuzz::as_text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    check_sent_manifest(rest);
  } else {
    check_signed_payload(rest);
  }
  return 0;
}
