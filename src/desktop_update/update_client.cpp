/*
 * Runs one update check from settings gathered beforehand, and shapes the request for the package
 * it finds. A builder starts from the registration, checks endpoint lists and headers as they are
 * set, and hands out a Config once it has an endpoint, a target and a client. The check asks the
 * endpoints in order through a capped in-memory sink: a failed transfer or a status outside 200 to
 * 299 moves on to the next, while the first 2xx answer settles the result, good or bad. The
 * release returned carries its own timeout, headers and client settings, so the package request
 * needs no builder.
 */
#include "desktop_update/update_client.h"

#include <nlohmann/json.hpp>

#include "common/semantic_version.h"
#include "common/strict_json.h"
#include "common/text.h"

namespace tarnwey::update {
namespace {

// Explicit ASCII ranges keep the answer independent of the locale, and a byte above 0x7f is
// refused whether char is signed or not.
bool is_token_byte(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Keeps the manifest's bytes up to the receive cap and stops the transfer past it.
class ManifestSink final : public platform::HttpsSink {
 public:
  explicit ManifestSink(const std::function<bool()>& stop) : stop_(stop) {}
  void on_announced_length(std::optional<std::uint64_t>) override {}
  bool on_body(std::span<const std::uint8_t> bytes) override {
    // The body never grows past the cap, so the subtraction cannot wrap. With 1,048,000 bytes
    // held, a chunk of 576 still fits and one of 577 is dropped whole.
    if (bytes.size() > max_manifest_receive_bytes - body.size()) {
      over_cap = true;
      return false;
    }
    body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return keep_going();
  }
  bool keep_going() override { return !(stop_ && stop_()); }

  std::string body;
  // Lets the check report an oversized manifest instead of the transfer error that the sink's own
  // refusal leads to.
  bool over_cap = false;

 private:
  // A reference, not a copy: the function must outlive the sink. The check's own parameter does.
  const std::function<bool()>& stop_;
};

// The pointer looks into the object's own storage, so the text must be copied before the JSON
// value goes. A value that is no object, a missing key and a member of another type all give null.
const std::string* string_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

ClientSettings shaped(const ClientHook& hook) { return hook ? hook(ClientSettings{}) : ClientSettings{}; }

}  // namespace

// Target, headers, timeout and hook do not come from the registration. The target starts empty,
// and build() refuses until one is set.
UpdaterBuilder::UpdaterBuilder(const UpdaterRegistration& registration) {
  config_.endpoints = registration.endpoints;
  config_.public_key = registration.public_key;
  config_.client = registration.client;
  config_.ca_file = registration.ca_file;
  config_.connect_to = registration.connect_to;
}

std::expected<void, std::string> UpdaterBuilder::endpoints(std::vector<std::string> urls) {
  if (urls.empty()) return std::unexpected("no endpoint");
  for (const auto& url : urls) {
    if (!url.starts_with("https://") || url.size() == 8 || has_control_character(url) ||
        url.find(' ') != std::string::npos)
      return std::unexpected("endpoint is no HTTPS address: " + url);
  }
  // Assigned only after every address has passed, so a refusal leaves the former list in place.
  config_.endpoints = std::move(urls);
  return {};
}

std::expected<void, std::string> UpdaterBuilder::header(std::string_view name, std::string_view value) {
  if (name.empty()) return std::unexpected("empty header name");
  for (const char c : name) {
    if (!is_token_byte(c)) return std::unexpected("malformed header name");
  }
  for (const char c : value) {
    // Where char is signed, a byte such as 0xE9 would be negative and fall below 0x20; the cast
    // lets it pass. CR and LF are refused, so a value cannot begin another header line.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) return std::unexpected("malformed header value");
  }
  config_.headers.push_back(std::string(name) + ": " + std::string(value));
  return {};
}

std::expected<UpdaterBuilder::Config, std::string> UpdaterBuilder::build() const {
  if (config_.endpoints.empty()) return std::unexpected("no endpoint");
  if (config_.target.empty()) return std::unexpected("no target");
  if (!config_.client) return std::unexpected("no HTTP client");
  return config_;
}

std::expected<std::optional<AvailableRelease>, std::string> run_update_check(const UpdaterBuilder::Config& config,
                                                                           std::string_view running_version,
                                                                           const std::function<bool()>& stop) {
  // Read before any request, so an unreadable running version costs no network traffic.
  const auto running = parse_semantic_version(running_version);
  if (!running) return std::unexpected("the running version does not read");
  // The hook runs once per check, and its settings serve every endpoint as well as the release
  // returned.
  const ClientSettings client = shaped(config.hook);
  std::string last_failure = "no endpoint";
  for (const auto& endpoint : config.endpoints) {
    // A fresh sink for each endpoint keeps a partial body from a failed transfer out of the next
    // one.
    ManifestSink sink(stop);
    const platform::HttpsRequest request{.url = endpoint,
                                         .headers = config.headers,
                                         .total_limit = config.timeout,
                                         .connect_limit = client.connect_limit,
                                         .follow_redirects = client.follow_redirects,
                                         .ca_file = config.ca_file,
                                         .connect_to = config.connect_to};
    const auto status = config.client->get(request, sink);
    if (!status) {
      last_failure = sink.over_cap ? "the manifest is too large" : status.error().message;
      continue;
    }
    if (*status < 200 || *status > 299) {
      last_failure = "the manifest request answered " + std::to_string(*status);
      continue;
    }
    // Nested past the bound, a manifest is one the updater cannot read, before any tree exists.
    const auto manifest = parse_json_bounded(sink.body);
    if (manifest.is_discarded() || !manifest.is_object()) return std::unexpected("the manifest is no JSON object of readable depth");
    const std::string* version_text = string_member(manifest, "version");
    if (!version_text) return std::unexpected("the manifest has no version");
    const auto version = parse_semantic_version(*version_text);
    if (!version) return std::unexpected("the manifest's version does not read");
    // An equal or older version is a success without a release, not an error. This comes before
    // the platform lookup, so such a manifest need not name a package for this target.
    if (compare_precedence(*version, *running) <= 0) return std::optional<AvailableRelease>();

    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) return std::unexpected("the manifest has no platforms");
    const auto entry = platforms->find(config.target);
    if (entry == platforms->end()) return std::unexpected("the manifest names no package for " + config.target);
    const std::string* url = string_member(*entry, "url");
    const std::string* signature = string_member(*entry, "signature");
    if (!url || !url->starts_with("https://")) return std::unexpected("the package address does not read");
    if (!signature) return std::unexpected("the package signature is missing");
    // The received text can be moved out here because the parsed manifest owns its strings, so the
    // pointers above stay valid. The version keeps the manifest's spelling.
    return std::optional<AvailableRelease>(AvailableRelease{.version = *version_text,
                                                            .download_url = *url,
                                                            .signature = *signature,
                                                            .raw_manifest = std::move(sink.body),
                                                            .timeout = config.timeout,
                                                            .public_key = config.public_key,
                                                            .headers = config.headers,
                                                            .follow_redirects = client.follow_redirects,
                                                            .connect_limit = client.connect_limit});
  }
  return std::unexpected(last_failure);
}

platform::HttpsRequest package_request(const AvailableRelease& release, const UpdaterRegistration& registration) {
  platform::HttpsRequest request{.url = release.download_url,
                                 .headers = release.headers,
                                 .total_limit = release.timeout,
                                 .connect_limit = release.connect_limit,
                                 .follow_redirects = release.follow_redirects,
                                 .ca_file = registration.ca_file,
                                 .connect_to = registration.connect_to};
  // Added to the request's own copy of the headers, so the release stays unchanged and repeated
  // calls do not pile up Accept lines.
  request.headers.push_back("Accept: application/octet-stream");
  return request;
}

}  // namespace tarnwey::update
