#pragma once
// One HTTPS GET with hard limits, as the update check and the package download need it: the
// caller sees the status, the announced length and every piece of the body as it arrives, and
// can stop the transfer at any moment. Redirects are never followed unless asked for; a 3xx
// answer is handed back as its status.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwey::platform {

struct HttpsRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::chrono::milliseconds total_limit{20000};
  std::chrono::milliseconds connect_limit{10000};
  bool follow_redirects = false;
  // Empty in shipped builds: the system CA store and the address's own host. Tests point these
  // at a throw-away CA and a loopback server.
  std::string ca_file;
  std::vector<std::string> connect_to;  // "host:port:address:port"
};

// Called on the transferring thread.
class HttpsSink {
 public:
  virtual ~HttpsSink() = default;
  // The "Content-Length" when the answer carries one written as a plain decimal number.
  virtual void on_announced_length(std::optional<std::uint64_t> length) = 0;
  // false stops the transfer, which then fails.
  virtual bool on_body(std::span<const std::uint8_t> bytes) = 0;
  // Asked repeatedly while the transfer waits; false stops it.
  virtual bool keep_going() = 0;
};

enum class HttpsFailureKind { connect, timeout, stopped, other };

struct HttpsFailure {
  HttpsFailureKind kind = HttpsFailureKind::other;
  std::string message;
};

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // Blocks until the answer has ended; gives its status (any status, 3xx included).
  virtual std::expected<long, HttpsFailure> get(const HttpsRequest& request, HttpsSink& sink) = 0;
};

std::shared_ptr<HttpsClient> make_https_client();

}  // namespace tarnwey::platform
