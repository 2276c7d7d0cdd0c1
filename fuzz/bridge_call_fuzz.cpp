// A page's call as it reaches the shell: the bridge message's decoding (size cap, token, JSON),
// then, for a call to one of the 22 commands, the capability set's admission from the window's
// address and the argument decoding of that command. A message the decoder accepts, written out
// again, decodes to the same call.
#include "app/capabilities.h"
#include "desktop/command_table.h"
#include "fuzz_check.h"
#include "platform/bridge_message.h"

namespace {
constexpr std::string_view token = "fuzz-token";
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  const auto message = fuzz::as_text(data, size);
  const auto call = platform::decode_bridge_message(message, token);
  if (!call) return 0;
  FUZZ_CHECK(message.starts_with(token) && message[token.size()] == '\n');
  const auto again = platform::decode_bridge_message(platform::encode_bridge_message(token, {{"command", call->command}, {"args", call->args}}), token);
  FUZZ_CHECK(again && again->command == call->command && again->args == call->args);

  const auto* rules = command_arg_rules(call->command);
  if (!rules) return 0;
  (void)admit_command(builtin_permission_tables(), call->command, {"main", "main", "http://127.0.0.1:49200/"});
  const auto args = decode_command_args(call->command, call->args, *rules);
  if (!args) {
    FUZZ_CHECK(args.error().starts_with("invalid args"));
    return 0;
  }
  for (const auto& [key, value] : *args) FUZZ_CHECK(call->args.is_object() && call->args.contains(key));
  return 0;
}
