// The local service's standard output as the set-up reads it: lines split across pipe reads
// (the input's first byte sets the size of each read), CR/LF, invalid UTF-8 and overlong lines,
// then the check of every address a ready line announced. An announced address is the text of
// one line after the prefix, and one the check admits is exactly "http://127.0.0.1:<port>".
#include <algorithm>
#include <chrono>

#include "desktop/service_address.h"
#include "desktop/service_ready.h"
#include "fuzz_check.h"

namespace {

class ChunkedReader final : public tarnwey::platform::ByteReader {
 public:
  ChunkedReader(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::expected<std::size_t, std::error_code> read(std::span<char> buffer) override {
    const std::size_t count = std::min({buffer.size(), chunk_, bytes_.size()});
    std::copy_n(bytes_.data(), count, buffer.data());
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace tarnwey;
  if (size == 0) return 0;
  const std::size_t chunk = std::size_t{data[0]} * 64 + 1;
  const auto output = fuzz::as_text(data + 1, size - 1);

  auto channel = make_ready_channel();
  service_ready_reader_thread(std::move(channel.sender), std::make_unique<ChunkedReader>(output, chunk));
  while (auto address = channel.receiver.receive(std::chrono::milliseconds(0))) {
    FUZZ_CHECK(address->find('\n') == std::string::npos);
    FUZZ_CHECK(address->size() + ready_prefix.size() <= longest_service_line);
    FUZZ_CHECK(output.find(std::string(ready_prefix) + *address) != std::string_view::npos);
    if (check_service_address(*address)) {
      FUZZ_CHECK(address->starts_with("http://127.0.0.1:"));
      const std::string_view port = std::string_view(*address).substr(17);
      FUZZ_CHECK(port.size() == 5 && port >= "49152" && port <= "65535");
    }
  }
  return 0;
}
