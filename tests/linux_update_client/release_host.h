#pragma once
// The loopback release host (tests/update_fixture/fixture-server.mjs) as the tests drive it:
// started once per suite, scripted over its control port, and an updater registration that
// reaches it through the test CA.
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop_update/update_client.h"
#include "support/test_support.h"

namespace tarnwey::update::testing {

class ReleaseHost {
 public:
  ReleaseHost();
  ~ReleaseHost();
  ReleaseHost(const ReleaseHost&) = delete;
  ReleaseHost& operator=(const ReleaseHost&) = delete;

  // A POST of `body` to the control path; answers the control's JSON.
  nlohmann::json control(const std::string& path, const nlohmann::json& body) const;
  nlohmann::json log() const;

  // A signed package of `size` bytes for `version`, served at its address.
  nlohmann::json package(std::size_t size, const std::string& version = "0.1.36", bool legacy = false) const;
  // Serves the manifest of `release` with the given options (mutate, payload, top, route, ...).
  void manifest(const nlohmann::json& release, nlohmann::json options = nlohmann::json::object()) const;
  void route(const std::string& path, const nlohmann::json& settings) const;

  UpdaterRegistration registration() const;
  static std::string public_key_text();  // the 152-character form

 private:
  tarnwey::testing::TempDir work_;
  int pid_ = -1;
  int input_ = -1;
  int port_ = 0;
  int control_port_ = 0;
  std::string ca_;
};

}  // namespace tarnwey::update::testing
