#pragma once
// The libcurl easy handle as both of our HTTP clients set it up: libcurl initialised once per
// process, the address, one protocol only, no signals (requests run on worker threads), the
// whole-request time limit, redirects only when asked for, the header lines and the body writer.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tarnwey::platform {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// `lines` as a libcurl list (headers, connect-to routes); null for none.
CurlList curl_list(const std::vector<std::string>& lines);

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
