/*
 * Turns the updater's answer into a release that may be downloaded, into none, or into an error.
 * fetch_update_manifest_blocking sets up an updater, runs the check and passes an offered release
 * to validate_release. There the payload's signature is verified before read_metadata parses the
 * payload, and the record so gained is what the manifest's plain fields and the updater's offer
 * are compared with. The first rule that fails decides the error, and the functions share no
 * state.
 */
#include "desktop_update/fetch_manifest.h"

#include <nlohmann/json.hpp>

#include "common/sha256.h"
#include "common/strict_json.h"
#include "common/try.h"
#include "desktop_update/minisign.h"
#include "desktop_update/release_rules.h"

namespace tarnwey::update {
namespace {

constexpr std::string_view metadata_members[] = {"schemaVersion", "product", "version", "notes", "publishedAt",
                                                 "url",           "signature", "bytes",  "sha256"};

bool member_equals(const nlohmann::json& object, std::string_view key, std::string_view expected) {
  if (!object.is_object()) return false;
  const auto found = object.find(key);
  return found != object.end() && found->is_string() && found->get_ref<const std::string&>() == expected;
}

// Turns a condition into a result that TRY can pass up, so a rule can be written as one statement
// that leaves with manifest_invalid.
std::expected<void, UpdateError> require(bool holds) {
  if (!holds) return std::unexpected(UpdateError::manifest_invalid);
  return {};
}

}  // namespace

ClientSettings configure_update_client(ClientSettings settings, std::chrono::milliseconds connect_limit) {
  settings.follow_redirects = false;
  settings.connect_limit = connect_limit;
  return settings;
}

std::optional<Metadata> read_metadata(std::string_view payload) {
  const auto parsed = parse_strict_json(payload);
  // Nine members in total, with the nine names all found, leaves no room for an unknown one. Types
  // are checked here, ranges and formats in validate_release.
  if (!parsed || !parsed->is_object() || parsed->size() != std::size(metadata_members)) return std::nullopt;
  for (const auto member : metadata_members) {
    if (!parsed->contains(member)) return std::nullopt;
  }
  const auto& object = *parsed;
  // The bound keeps the cast below exact: 4294967297 would otherwise shrink to 1 and pass for the
  // accepted version. On a const value, operator[] needs the key to exist, which the loop above
  // has made sure of.
  const auto schema = unsigned_at_most(object["schemaVersion"], 0xFFFFFFFFULL);
  const auto bytes = unsigned_at_most(object["bytes"], ~0ULL);
  if (!schema || !bytes) return std::nullopt;
  Metadata record;
  record.schema_version = static_cast<std::uint32_t>(*schema);
  record.bytes = *bytes;
  const std::pair<std::string_view, std::string*> texts[] = {
      {"product", &record.product}, {"version", &record.version},     {"notes", &record.notes},
      {"publishedAt", &record.published_at}, {"url", &record.url}, {"signature", &record.signature},
      {"sha256", &record.sha256}};
  for (const auto& [key, target] : texts) {
    const auto& value = object[key];
    if (!value.is_string()) return std::nullopt;
    *target = value.get<std::string>();
  }
  return record;
}

ManifestOutcome validate_release(AvailableRelease release, std::string_view public_key, std::string_view host,
                                 std::string_view running_version) {
  const auto manifest = parse_json_bounded(release.raw_manifest);
  TRY(require(!manifest.is_discarded()));
  // 1. Written back compactly, the manifest stays small.
  TRY(require(compact_json_size(manifest) <= max_manifest_bytes));
  // 2-4. The signed payload and its signature.
  const auto tarnwey = manifest.is_object() ? manifest.find("tarnwey") : manifest.end();
  // For a manifest that is no object the iterator means nothing; the is_object test stands first
  // so that it is not used.
  TRY(require(manifest.is_object() && tarnwey != manifest.end() && tarnwey->is_object()));
  const auto payload_text = tarnwey->find("payload");
  TRY(require(payload_text != tarnwey->end() && payload_text->is_string()));
  // The signature covers these decoded bytes, so the spacing and member order of the payload are
  // fixed as signed.
  const std::string payload = TRY(decode_base64_bounded(payload_text->get_ref<const std::string&>(), max_payload_bytes));
  const auto payload_signature = tarnwey->find("signature");
  TRY(require(payload_signature != tarnwey->end() && payload_signature->is_string()));
  // 5. Signed by the release key.
  TRY(verify_signature_with_key(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()),
      payload_signature->get_ref<const std::string&>(), public_key));
  // 6-12. The payload's own rules.
  const auto record = read_metadata(payload);
  TRY(require(record.has_value()));
  TRY(require(record->schema_version == 1 && record->product == release_product));
  TRY(require(is_canonical_version(record->version)));
  TRY(require(is_trusted_artifact_url(record->url, record->version, host)));
  TRY(require(record->bytes >= 1 && record->bytes <= max_package_bytes));
  TRY(require(record->notes.size() <= max_notes_bytes));
  TRY(require(is_lower_hex(record->sha256, 64)));
  // 13-14. The manifest says what the payload says, for one target only.
  const auto platforms = manifest.find("platforms");
  // Stands in for a missing target: a null value has no members, so the comparisons below fail. It
  // must outlive the reference to it.
  const nlohmann::json no_entry;
  const nlohmann::json& entry = platforms != manifest.end() && platforms->is_object() && platforms->contains(release_target)
                                    ? platforms->at(std::string(release_target))
                                    : no_entry;
  TRY(require(member_equals(manifest, "version", record->version) && member_equals(manifest, "notes", record->notes) &&
              member_equals(manifest, "pub_date", record->published_at) && member_equals(entry, "url", record->url) &&
              member_equals(entry, "signature", record->signature)));
  // platforms can be dereferenced here, since without it the comparisons of entry would have
  // failed above.
  TRY(require(platforms->is_object() && platforms->size() == 1));
  // 15. The package signature reads as a minisign signature before anything is downloaded.
  const std::string signature_file = TRY(decode_base64_bounded(record->signature, max_package_signature_bytes));
  // Shows the format alone; whether the signature fits the package is found out during the
  // download.
  TRY(require(parse_minisign_signature(signature_file).has_value()));
  // 16-17. The updater offered this very release, and it is newer.
  TRY(require(release.version == record->version && release.download_url == record->url &&
              release.signature == record->signature));
  // An old release keeps a valid signature, so the signature alone would let a downgrade through.
  TRY(require(is_newer_version(release.version, running_version)));
  return std::optional<NewerRelease>(NewerRelease{std::move(release), std::move(*record)});
}

ManifestOutcome fetch_update_manifest_blocking(const UpdaterRegistration& registration, std::string_view running_version,
                                               const ManifestQuerySettings& settings) {
  UpdaterBuilder builder(registration);
  if (!builder.endpoints(registration.endpoints)) return std::unexpected(UpdateError::manifest_invalid);
  builder.public_key(registration.public_key);
  builder.target(std::string(release_target));
  builder.timeout(settings.check_limit);
  if (!builder.header("Cache-Control", "no-cache")) return std::unexpected(UpdateError::manifest_invalid);
  builder.client_hook([limit = settings.connect_limit](ClientSettings client) {
    return configure_update_client(client, limit);
  });
  const auto updater = builder.build();
  if (!updater) return std::unexpected(UpdateError::manifest_invalid);

  auto offered = run_update_check(*updater, running_version, settings.stop);
  // Three outcomes: a failed check, no offer, which is a success with an empty value, and an offer
  // that still has to be validated.
  if (!offered) return std::unexpected(UpdateError::check_failed);
  if (!*offered) return std::optional<NewerRelease>();
  auto accepted = TRY(validate_release(std::move(**offered), registration.public_key, registration.host, running_version));
  // Replaces whatever limit came with the offer: the check had 20 seconds by default, the package
  // gets ten minutes.
  accepted->release.timeout = settings.download_limit;
  return accepted;
}

}  // namespace tarnwey::update
