// Known folders on Linux: the XDG data folder and the executable's own folder.
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "common/try.h"

namespace tarnwey::platform {
namespace {

// Finds the folder for user data and the place of the running program, from the environment, the
// user database and /proc. The data folder is tried in order: an absolute XDG_DATA_HOME, then
// .local/share under a home taken from HOME or, failing that, from the password entry. Nothing is
// created or checked for existence here.
std::optional<std::filesystem::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  // The XDG rules ignore relative values, and a relative home is no home.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> home_folder() {
  if (auto home = absolute_variable("HOME")) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size; the buffer then has 16384 bytes.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown user is no error to getpwuid_r: it returns 0 and leaves `found` null, so both are
  // checked. `pw_dir` points into `buffer`, hence the copy into a path below.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return std::nullopt;
  std::filesystem::path home(found->pw_dir);
  if (!home.is_absolute()) return std::nullopt;
  return home;
}

class LinuxKnownFolders final : public KnownFolders {
 public:
  std::expected<std::filesystem::path, std::string> user_data_folder() const override {
    if (auto data_home = absolute_variable("XDG_DATA_HOME")) return *data_home;
    if (auto home = home_folder()) return *home / ".local" / "share";
    return std::unexpected("the user's data folder is unknown: no home folder");
  }

  std::expected<std::filesystem::path, std::string> executable_path() const override {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("the executable's path is unknown: " + error.message());
    return path;
  }

  std::expected<std::filesystem::path, std::string> installation_folder() const override {
    // With the program at /opt/app/bin/tool this gives /opt/app/bin; a failure to read the link is
    // passed on as it is.
    auto executable = TRY(executable_path());
    return executable.parent_path();
  }
};

}  // namespace

std::unique_ptr<KnownFolders> make_known_folders() { return std::make_unique<LinuxKnownFolders>(); }

}  // namespace tarnwey::platform
