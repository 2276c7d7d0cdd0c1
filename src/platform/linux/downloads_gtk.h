#pragma once
// Where WebKit's downloads land: a folder of the user's (their Downloads folder unless told
// otherwise), under a free name, never over an existing file.
#include <webkit2/webkit2.h>

#include <string>

namespace tarnwey::platform {

// Sends every download that `context` starts to `folder` (empty: the user's Downloads folder).
void route_downloads(WebKitWebContext* context, const std::string& folder);

}  // namespace tarnwey::platform
