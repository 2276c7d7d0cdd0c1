#pragma once
// Writing to the process's standard output, telling apart a process that has none (a windowed
// program started without a redirected handle) from a write that failed.
#include <string_view>

namespace tarnwey::platform {

enum class StandardOutputWrite { written, no_output, failed };

// Writes all of `bytes` and flushes them. A closed reader is a failed write, never a signal
// that ends the process.
StandardOutputWrite write_standard_output(std::string_view bytes);

}  // namespace tarnwey::platform
