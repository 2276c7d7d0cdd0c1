#pragma once
// The null-ended pointer lists that exec and spawn take for a program's arguments and environment.
#include <string>
#include <vector>

namespace tarnwey::platform {

// Pointers into `texts`, which must outlive them and stay unchanged, with the closing null.
inline std::vector<char*> exec_pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace tarnwey::platform
