// The version parser: an accepted text is exactly the text its parts spell, release versions
// are the pre-release- and build-free ones, and precedence is a consistent order.
#include <string>

#include "common/semantic_version.h"
#include "fuzz_check.h"

namespace {

std::string spelled(const tarnwey::SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  const auto text = fuzz::as_text(data, size);
  // Two versions in one input: before and after the first space.
  const std::size_t space = text.find(' ');
  const auto left = parse_semantic_version(text.substr(0, space));
  if (left) {
    FUZZ_CHECK(spelled(*left) == text.substr(0, space));
    FUZZ_CHECK(compare_precedence(*left, *left) == 0);
    FUZZ_CHECK(parse_release_version(text.substr(0, space)).has_value() ==
               (left->pre_release.empty() && left->build.empty()));
  }
  if (space == std::string_view::npos || !left) return 0;
  const auto right = parse_semantic_version(text.substr(space + 1));
  if (!right) return 0;
  const auto forward = compare_precedence(*left, *right);
  const auto backward = compare_precedence(*right, *left);
  FUZZ_CHECK((forward < 0) == (backward > 0));
  FUZZ_CHECK((forward == 0) == (backward == 0));
  if (forward == 0) FUZZ_CHECK(left->major == right->major && left->pre_release == right->pre_release);
  return 0;
}
