#pragma once
// A session bus of the test's own, on the tests' bus configuration: it starts no service
// installed on the machine, only those in the service folder the test gives it.
#include <gio/gio.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwey::testing {

class PrivateBus {
 public:
  struct Options {
    std::filesystem::path services;  // the one folder of services it may start; none when empty
    bool session = true;             // point this process's session bus address at it
  };
  PrivateBus() : PrivateBus(Options{}) {}
  explicit PrivateBus(const Options& options);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  bool started() const { return pid_ > 0 && !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::string folder_;
  GPid pid_ = 0;
  std::string address_;
};

// The bus daemon's answer to ListActivatableNames on the bus at `address`: whether `name` is
// among the services it would start; none when it gave no answer.
std::optional<bool> activatable_on(const std::string& address, const std::string& name);

}  // namespace tarnwey::testing
