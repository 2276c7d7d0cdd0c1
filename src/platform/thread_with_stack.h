#pragma once
// A thread with a chosen stack size, for work that needs more stack than the default.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace tarnwey::platform {

// Starts `body` on a new thread with `stack_bytes` of stack and the given name, and waits until
// it ends. Fails (without running `body`) when the thread cannot be started.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::string& name,
                                                          std::function<void()> body);

}  // namespace tarnwey::platform
