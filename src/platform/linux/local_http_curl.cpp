// The loopback HTTP client on libcurl. No proxy is ever used: an empty proxy and "*" as the
// no-proxy list override libcurl's reading of the proxy environment variables.
#include "platform/linux/curl_request.h"
#include "platform/local_http.h"

#include <string_view>

namespace tarnwey::platform {
namespace {

struct Received {
  const LocalPost& request;
  CURL* handle = nullptr;
  std::string body;
  bool over_cap = false;
  bool head_ended = false;  // the final answer's head has been read whole
};

// The blank line that ends a head. An interim answer (1xx) has one too; only the final answer's
// counts. When the body is not wanted the transfer stops there: a body that breaks off or never
// comes cannot take the status with it.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line != "\r\n" && line != "\n") return length;
  long status = 0;
  curl_easy_getinfo(received.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return length;
  received.head_ended = true;
  return received.request.read_body ? length : 0;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t length = size * count;
  if (!received.request.read_body) return length;
  if (received.body.size() + length > received.request.max_body_bytes) {
    received.over_cap = true;
    return CURL_WRITEFUNC_ERROR;
  }
  received.body.append(data, length);
  return length;
}

class CurlLocalHttpClient final : public LocalHttpClient {
 public:
  std::expected<LocalAnswer, std::string> post(const LocalPost& request) override {
    const auto headers = curl_list(request.headers);
    if (!headers) return std::unexpected("no memory for the request");
    Received received{request, nullptr, {}, false, false};
    const CurlHandle curl = new_curl_request({.url = request.url,
                                              .protocol = "http",
                                              .total_limit = request.total_limit,
                                              .follow_redirects = false,
                                              .headers = headers->get(),
                                              .write_body = on_write,
                                              .write_data = &received});
    if (!curl) return std::unexpected("no HTTP client");
    CURL* handle = curl.get();
    received.handle = handle;
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));

    const CURLcode code = curl_easy_perform(handle);
    if (received.over_cap) return std::unexpected("the answer is too long");
    const bool stopped_after_head = !request.read_body && received.head_ended;
    if (code != CURLE_OK && !stopped_after_head) return std::unexpected(curl_easy_strerror(code));
    LocalAnswer answer;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    if (request.read_body) answer.body = std::move(received.body);
    return answer;
  }
};

}  // namespace

std::shared_ptr<LocalHttpClient> make_local_http_client() { return std::make_shared<CurlLocalHttpClient>(); }

}  // namespace tarnwey::platform
