// The version of the test build that stands for the next release: the test build with another
// version compiled in, as every real release carries its own.
#include "app/identity.gen.h"

namespace tarnwey::identity {
const std::string_view version = TARNWEY_TEST_BUILD_VERSION;
}  // namespace tarnwey::identity
