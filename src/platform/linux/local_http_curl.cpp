// The loopback HTTP client on libcurl. No proxy is ever used: an empty proxy and "*" as the
// no-proxy list override libcurl's reading of the proxy environment variables.
#include <curl/curl.h>

#include <mutex>

#include "platform/local_http.h"

namespace tarnwey::platform {
namespace {

struct Received {
  const LocalPost& request;
  std::string body;
  bool over_cap = false;
};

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
  CurlLocalHttpClient() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  std::expected<LocalAnswer, std::string> post(const LocalPost& request) override {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected("no HTTP client");
    using List = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
    List headers(nullptr, curl_slist_free_all);
    for (const auto& header : request.headers) headers.reset(curl_slist_append(headers.release(), header.c_str()));

    Received received{request, {}, false};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_limit.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);

    const CURLcode code = curl_easy_perform(handle);
    if (received.over_cap) return std::unexpected("the answer is too long");
    if (code != CURLE_OK) return std::unexpected(curl_easy_strerror(code));
    LocalAnswer answer;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    if (request.read_body) answer.body = std::move(received.body);
    return answer;
  }
};

}  // namespace

std::shared_ptr<LocalHttpClient> make_local_http_client() { return std::make_shared<CurlLocalHttpClient>(); }

}  // namespace tarnwey::platform
