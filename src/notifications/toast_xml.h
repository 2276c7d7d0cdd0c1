#pragma once
// The toast document a Windows toast is built from; kept byte-exact so every backend that
// receives the same request sees the same text.
#include <string>
#include <string_view>

namespace tarnwey {

// "&" first, so the entities made by the later replacements stay intact.
std::string escape_xml(std::string_view text);

// `<toast launch="…"><visual><binding template="ToastGeneric"><text>…</text><text>…</text>
// </binding></visual>[<audio silent="true"/>]</toast>` with no white space between elements.
std::string toast_xml(std::string_view target, std::string_view title, std::string_view body, bool silent);

}  // namespace tarnwey
