#pragma once
// The libcurl easy handle as both of our HTTP clients set it up: libcurl initialised once per
// process, the address, one protocol only, no signals (requests run on worker threads), the
// whole-request time limit, redirects only when asked for, the header lines and the body writer.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwey::platform {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

using CurlAppend = curl_slist* (*)(curl_slist*, const char*);

// `lines` as a libcurl list (headers, connect-to routes); null for none. None at all when a line
// cannot be added (libcurl is out of memory): a request never goes out with some lines missing.
std::optional<CurlList> curl_list(const std::vector<std::string>& lines, CurlAppend append = curl_slist_append);

struct CurlRequestSettings {
  const std::string& url;
  const char* protocol;  // "http" or "https"; nothing else is spoken
  std::chrono::milliseconds total_limit;
  bool follow_redirects = false;
  curl_slist* headers = nullptr;  // kept alive by the caller for the request
  curl_write_callback write_body = nullptr;
  void* write_data = nullptr;
};

// A new handle with the settings above; null when libcurl cannot make one.
CurlHandle new_curl_request(const CurlRequestSettings& settings);

}  // namespace tarnwey::platform
