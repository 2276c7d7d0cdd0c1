// The HTTPS client on libcurl. Proxies come from the standard environment variables, which is
// libcurl's own reading (https_proxy, HTTPS_PROXY, no_proxy): Linux's counterpart of the system
// proxy settings.
#include <cctype>
#include <string_view>

#include "platform/https_client.h"
#include "platform/linux/curl_request.h"

namespace tarnwey::platform {
namespace {

// What libcurl's callbacks share with get during one request. It lives on get's stack, which is
// enough because the callbacks run inside curl_easy_perform.
struct Transfer {
  HttpsSink& sink;
  // Set just before a callback aborts the transfer, so that get can tell the sink's wish from a
  // failure.
  bool stopped_by_sink = false;
};

// Trims blanks and the line end, then takes digits only: " 1048576\r\n" gives 1048576, while an
// empty value, "-1" or "12, 12" gives none.
std::optional<std::uint64_t> decimal_length(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  // The largest 19-digit number, just under 10^19, fits in 64 bits (about 1.8 * 10^19), so the sum
  // below cannot overflow.
  if (value.empty() || value.size() > 19) return std::nullopt;
  std::uint64_t length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return length;
}

// The name must be given in lower case, as only the line's letters are lowered. Requiring the
// colon right after it keeps a longer header with the same beginning from matching.
bool header_named(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  }
  return true;
}

// Called for one header line at a time, status lines included. For the length, sizeof counts the
// closing null, so 15 characters are skipped: the 14 of the name and its colon. Returning anything
// but the byte count would make libcurl end the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // A new status line starts a new answer (an interim 1xx): its length is forgotten.
  if (line.starts_with("HTTP/")) transfer.sink.on_announced_length(std::nullopt);
  else if (header_named(line, "content-length"))
    transfer.sink.on_announced_length(decimal_length(line.substr(sizeof("content-length"))));
  return size * count;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!transfer.sink.on_body({reinterpret_cast<const std::uint8_t*>(data), length})) {
    transfer.stopped_by_sink = true;
    // Ends the transfer whatever the length; a 0 would pass for success on an empty piece.
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// libcurl calls this even while no data arrives, so the sink can also stop a stalled transfer. Any
// answer but 0 aborts it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.sink.keep_going()) return 0;
  transfer.stopped_by_sink = true;
  return 1;
}

// Running out of connect_limit also ends as a timeout, since libcurl has one code for both limits;
// connect means a refused connection or a name that did not resolve.
HttpsFailureKind failure_kind(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpsFailureKind::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpsFailureKind::timeout;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
      return HttpsFailureKind::stopped;
    default:
      return HttpsFailureKind::other;
  }
}

class CurlHttpsClient final : public HttpsClient {
 public:
  // Blocks until the transfer ends, calling the sink on this thread. A completed exchange gives
  // its HTTP status whatever it is, so a 404 is a value here and not a failure. The lists and the
  // transfer are declared before the handle, so they are destroyed after it and its pointers to
  // them hold throughout.
  std::expected<long, HttpsFailure> get(const HttpsRequest& request, HttpsSink& sink) override {
    const auto headers = curl_list(request.headers);
    const auto connect_to = curl_list(request.connect_to);
    if (!headers || !connect_to) return std::unexpected(HttpsFailure{HttpsFailureKind::other, "no memory for the request"});
    Transfer transfer{sink};
    const CurlHandle curl = new_curl_request({.url = request.url,
                                              .protocol = "https",
                                              .total_limit = request.total_limit,
                                              .follow_redirects = request.follow_redirects,
                                              .headers = headers->get(),
                                              .write_body = on_write,
                                              .write_data = &transfer});
    if (!curl) return std::unexpected(HttpsFailure{HttpsFailureKind::other, "no HTTP client"});
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "tarnwey-updater/1");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_limit.count()));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host in the address.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Replaces libcurl's default bundle file rather than adding to it.
    if (!request.ca_file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, request.ca_file.c_str());
    // Changes only where the connection goes; the certificate is still checked against the
    // address's host.
    if (*connect_to) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to->get());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    // Progress calls are off by default, and without this on_progress would not run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Large reads keep the per-piece cost low for big packages.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 512L * 1024L);

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
      // The flag is looked at first, so a stop by the sink is reported as stopped whichever code
      // libcurl ends with.
      const auto kind = transfer.stopped_by_sink ? HttpsFailureKind::stopped : failure_kind(code);
      return std::unexpected(HttpsFailure{kind, curl_easy_strerror(code)});
    }
    long status = 0;
    // After redirects this is the status of the last answer.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
};

}  // namespace

std::shared_ptr<HttpsClient> make_https_client() { return std::make_shared<CurlHttpsClient>(); }

}  // namespace tarnwey::platform
