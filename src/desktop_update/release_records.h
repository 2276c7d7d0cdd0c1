#pragma once
// What a successful check keeps about the newer release: the signed release record that was
// validated, and the release in the form the download and install take.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwey::update {

// The signed payload of the release manifest, as validated.
struct Metadata {
  std::uint32_t schema_version = 0;
  std::string product;
  std::string version;
  std::string notes;
  std::string published_at;
  std::string url;
  std::string signature;
  std::uint64_t bytes = 0;
  std::string sha256;
  bool operator==(const Metadata&) const = default;
};

// The release as the updater offered it, with what the check gave it for the download.
struct AvailableRelease {
  std::string version;
  std::string download_url;
  std::string signature;
  std::string raw_manifest;  // the manifest's JSON text
  std::chrono::milliseconds timeout{600000};
  std::string public_key;
  std::vector<std::string> headers;  // "Name: value"
  bool follow_redirects = false;
  std::chrono::milliseconds connect_limit{10000};
  bool operator==(const AvailableRelease&) const = default;
};

}  // namespace tarnwey::update
