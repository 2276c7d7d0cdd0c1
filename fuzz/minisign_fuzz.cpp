// The minisign key and signature readers, and a verification with whatever they accept: the
// input is a key file, a line "--", then a signature file.
#include <span>
#include <string>

#include "common/base64.h"
#include "desktop_update/minisign.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  using namespace tarnwey::update;
  const auto text = tarnwey::fuzz::as_text(data, size);
  const std::size_t split = text.find("\n--\n");
  const auto key_text = text.substr(0, split);
  const auto signature_text = split == std::string_view::npos ? std::string_view{} : text.substr(split + 4);
  const auto key = parse_minisign_public_key(key_text);
  const auto signature = parse_minisign_signature(split == std::string_view::npos ? text : signature_text);
  if (key && signature) {
    MinisignVerifier verifier(*key, *signature);
    verifier.update(std::span(data, size));
    (void)verifier.finish();
  }
  // The Base64-wrapped road the updater takes, with the texts as they come.
  const std::string wrapped_key = encode_base64(key_text);
  (void)verify_signature_with_key(std::span(data, size), encode_base64(signature_text), wrapped_key);
  (void)verify_signature_with_key(std::span(data, size), signature_text, key_text);
  return 0;
}
