#pragma once
// Native messages are written as their Chinese source text; `localise` gives the English text
// from the built-in catalog (the same table the page uses) when the language is exactly "en".
// Placeholders such as "{{error}}" stay in the result for the caller to fill.
#include <string>
#include <string_view>

namespace tarnwey {

std::string localise(std::string_view language, std::string_view message);

// How often the catalog has been parsed in this process: 0 until the first English lookup, then 1.
int catalog_parse_count();

}  // namespace tarnwey
