// Whether an engine configuration folder's installed plugin dependencies match their records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "desktop_update/package_verification.h"
#include "support/test_support.h"
#include "update_backup/dependency_inventory.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
namespace fs = std::filesystem;

// The marker file and the inventory both carry this text, so they agree unless a case changes one
// of them.
const std::string fingerprint(64, 'a');

void put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  tarnwey::testing::write_file(path, bytes);
}

std::string sha(std::string_view text) {
  return sha256_hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A folder whose dependencies match their records; `files` are the installed files.
struct Installation {
  // Has to be set by whoever creates the object; the other members start out as a matching
  // installation.
  fs::path folder;
  // The map sorts by path, which fixes the order of the inventory: entry 0 is the plugin's
  // dist/index.js, 1 its package.json and 2 zod's index.js. The cases below rely on these
  // positions.
  std::map<std::string, std::string> files{
      {"node_modules/@opencode-ai/plugin/dist/index.js", "export {}"},
      {"node_modules/@opencode-ai/plugin/package.json", R"({"name":"@opencode-ai/plugin","version":"1.2.3"})"},
      {"node_modules/zod/index.js", "zod"},
  };
  std::string package = R"({"name":"config","dependencies":{"@opencode-ai/plugin":"1.2.3"},"devDependencies":{}})";

  // Describes the files as they are at the time of the call, so a later change to them needs a new
  // inventory.
  nlohmann::json inventory() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [path, text] : files) list.push_back({{"path", path}, {"bytes", text.size()}, {"sha256", sha(text)}});
    return {{"schemaVersion", 1}, {"fingerprint", fingerprint}, {"files", list}};
  }
  // The records come in separately from the files, so a case can store records that disagree with
  // what is installed.
  void write(const nlohmann::json& records) const {
    for (const auto& [path, text] : files) put(folder / path, text);
    put(folder / "package.json", package);
    put(folder / ".tarnwey-plugin-dependencies", fingerprint);
    put(folder / ".tarnwey-plugin-dependencies-files.json", records.dump());
  }
};

TEST(DependencyInventory, MatchesOnlyExactlyWhatWasRecorded) {
  struct Case {
    std::string name;
    // Runs before anything is written and can alter the files, the package text or the records;
    // the next member runs on the finished folder.
    std::function<void(Installation&, nlohmann::json&)> change;
    std::function<void(const fs::path&)> after = {};
    // Cases are expected to be refused unless they say otherwise, and only the untouched
    // installation does.
    bool matches = false;
  };
  // Each case departs from the matching state in one respect, so its name tells which rule refused
  // it. "ZOD" has the three bytes of "zod", so the size agrees and only the digest can tell them
  // apart.
  const std::vector<Case> cases{
      {"as recorded", [](Installation&, nlohmann::json&) {}, {}, true},
      {"an extra file", [](Installation&, nlohmann::json&) {},
       [](const fs::path& f) { put(f / "node_modules" / "extra.js", "x"); }},
      {"a listed file missing", [](Installation&, nlohmann::json&) {},
       [](const fs::path& f) { fs::remove(f / "node_modules" / "zod" / "index.js"); }},
      {"same size, other bytes", [](Installation&, nlohmann::json&) {},
       [](const fs::path& f) { put(f / "node_modules" / "zod" / "index.js", "ZOD"); }},
      {"upper-case digest",
       [](Installation&, nlohmann::json& r) {
         std::string digest = r["files"][0]["sha256"];
         // The cast matters because toupper is undefined for negative values, which a plain char
         // can hold.
         for (auto& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         r["files"][0]["sha256"] = digest;
       }},
      {"marker with a line end", [](Installation&, nlohmann::json&) {},
       [](const fs::path& f) { put(f / ".tarnwey-plugin-dependencies", fingerprint + "\n"); }},
      {"schema 2", [](Installation&, nlohmann::json& r) { r["schemaVersion"] = 2; }},
      {"a fourth member", [](Installation&, nlohmann::json& r) { r["more"] = 1; }},
      {"an entry's extra member", [](Installation&, nlohmann::json& r) { r["files"][0]["mode"] = 1; }},
      {"no files", [](Installation& i, nlohmann::json& r) {
         // Files and records are emptied together, so they still agree and the refusal is for
         // having none.
         i.files.clear();
         r["files"] = nlohmann::json::array();
       }},
      {"a climbing path", [](Installation&, nlohmann::json& r) { r["files"][2]["path"] = "node_modules/a/../zod/index.js"; }},
      {"a doubled slash", [](Installation&, nlohmann::json& r) { r["files"][2]["path"] = "node_modules//zod/index.js"; }},
      {"a repeated path", [](Installation&, nlohmann::json& r) { r["files"].push_back(r["files"][2]); }},
      {"plugin entry not listed",
       [](Installation& i, nlohmann::json& r) {
         // The records were made before this change, so they are built again; otherwise the case
         // would fail for a missing file and not for the absent plugin entry.
         i.files.erase("node_modules/@opencode-ai/plugin/dist/index.js");
         r = i.inventory();
       }},
      {"a second dependency",
       [](Installation& i, nlohmann::json&) { i.package = R"({"dependencies":{"@opencode-ai/plugin":"1.2.3","x":"1"}})"; }},
      {"devDependencies null",
       [](Installation& i, nlohmann::json&) { i.package = R"({"dependencies":{"@opencode-ai/plugin":"1.2.3"},"devDependencies":null})"; }},
      {"a declared range", [](Installation& i, nlohmann::json&) { i.package = R"({"dependencies":{"@opencode-ai/plugin":"^1.2.3"}})"; }},
      {"a link below node_modules", [](Installation&, nlohmann::json&) {},
       [](const fs::path& f) { fs::create_symlink(f / "package.json", f / "node_modules" / "link"); }},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps files left by one from counting as extra files in the next.
    TempDir dir;
    Installation installation{.folder = dir / "engine" / "config" / "opencode"};
    nlohmann::json records = installation.inventory();
    c.change(installation, records);
    installation.write(records);
    // Most cases leave this empty, and calling an empty std::function throws.
    if (c.after) c.after(installation.folder);
    EXPECT_EQ(build_dependency_inventory(installation.folder), c.matches) << c.name;
  }
}

}  // namespace
}  // namespace tarnwey::update
