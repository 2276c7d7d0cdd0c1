// Addresses from the page and the web view: the URL parser and the origin rule behind the
// navigation filter, the capability set's address patterns and its admission. An origin is
// "null" or exactly "scheme://host[:port]" of an admitted scheme, and reads back as itself.
#include "app/capabilities.h"
#include "app/web_url.h"
#include "desktop/main_window.h"
#include "fuzz_check.h"

namespace {
constexpr std::string_view service_origin = "http://127.0.0.1:49200";
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  const auto text = fuzz::as_text(data, size);
  const auto url = parse_web_url(text);
  if (url) {
    const std::string origin = origin_of(*url);
    FUZZ_CHECK(origin == serialise_origin(text));
    if (origin == "null") {
      FUZZ_CHECK(has_opaque_origin(*url));
    } else {
      FUZZ_CHECK(!has_opaque_origin(*url));
      const auto reread = parse_web_url(origin);
      FUZZ_CHECK(reread.has_value());
      FUZZ_CHECK(origin_of(*reread) == origin);
      FUZZ_CHECK(reread->path == "/" && reread->query.empty() && reread->fragment.empty());
      FUZZ_CHECK(reread->username.empty() && reread->password.empty());
      const auto scheme = reread->scheme;
      FUZZ_CHECK(scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp");
    }
  }
  if (admit_navigation(std::string(service_origin), text)) FUZZ_CHECK(url && origin_of(*url) == service_origin);

  (void)admit_command(builtin_permission_tables(), "desktop_info", {"main", "main", std::string(text)});
  if (const auto pattern = compile_url_pattern(text)) {
    (void)pattern->matches(service_origin);
    (void)pattern->matches(text);
  }
  return 0;
}
