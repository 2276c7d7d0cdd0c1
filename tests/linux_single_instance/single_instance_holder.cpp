// Claims the single-instance name given as its argument in the runtime folder of its environment,
// writes "G" (it holds the name) or "X" to its output, and then waits to be killed.
#include <unistd.h>

#include <string>
#include <variant>

#include "platform/single_instance.h"

int main(int argc, char** argv) {
  using namespace tarnwey::platform;
  if (argc != 2) return 2;
  auto claim = claim_single_instance({.identifier = argv[1], .this_start = {}});
  const char state = claim && std::holds_alternative<std::unique_ptr<SingleInstanceGuard>>(*claim) ? 'G' : 'X';
  (void)!write(STDOUT_FILENO, &state, 1);
  while (true) pause();
}
