#pragma once
// One plain-HTTP POST to the local service on the loopback address: never through a proxy, never
// following a redirect, bounded in time, with the answer's body read only when asked for and
// then only up to a cap.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwey::platform {

struct LocalPost {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  std::chrono::milliseconds total_limit{12000};
  bool read_body = false;
  std::size_t max_body_bytes = 64 * 1024;  // a longer body fails the request
};

struct LocalAnswer {
  long status = 0;
  std::optional<std::string> body;  // only when `read_body` was asked for
};

class LocalHttpClient {
 public:
  virtual ~LocalHttpClient() = default;
  // Blocks until the answer has ended (its head, when the body is not read) or the limit passed;
  // fails with the client's text.
  virtual std::expected<LocalAnswer, std::string> post(const LocalPost& request) = 0;
};

std::shared_ptr<LocalHttpClient> make_local_http_client();

}  // namespace tarnwey::platform
