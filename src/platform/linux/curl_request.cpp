/*
 * Prepares what a libcurl request starts from: a list of lines and an easy handle with the common
 * options set. A caller builds the list first and passes its raw pointer in the settings; the
 * handle stores only that pointer, so the list must outlive the transfer.
 */
#include "platform/linux/curl_request.h"

#include <mutex>

namespace tarnwey::platform {

std::optional<CurlList> curl_list(const std::vector<std::string>& lines, CurlAppend append) {
  CurlList list(nullptr, curl_slist_free_all);
  for (const auto& line : lines) {
    // A failed append answers null and leaves the list as it was, still ours to free.
    curl_slist* longer = append(list.get(), line.c_str());
    if (!longer) return std::nullopt;
    (void)list.release();
    // From the second line on, longer is the same head node as before, so without the release
    // above this reset would free the list it is meant to keep.
    list.reset(longer);
  }
  return list;
}

CurlHandle new_curl_request(const CurlRequestSettings& settings) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return curl;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, settings.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, settings.protocol);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, settings.protocol);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, settings.follow_redirects ? 1L : 0L);
  // libcurl reads 0 as no time limit.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_limit.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (settings.headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, settings.headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, settings.write_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, settings.write_data);
  return curl;
}

}  // namespace tarnwey::platform
