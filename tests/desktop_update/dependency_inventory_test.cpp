// Whether an engine configuration folder's installed plugin dependencies match their records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/sha256.h"
#include "desktop_update/package_verification.h"
#include "support/test_support.h"
#include "desktop_update/dependency_inventory.h"

namespace tarnwey::update {
namespace {

using tarnwey::testing::TempDir;
namespace fs = std::filesystem;

// The same text goes into the marker file and into the inventory's fingerprint member, which have
// to agree for a match.
const std::string fingerprint(64, 'a');

void put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  tarnwey::testing::write_file(path, bytes);
}

// Hashes the text's bytes as they are, giving the lower-case hex form that the inventory is
// expected to hold.
std::string sha(std::string_view text) {
  return sha256_hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A folder whose dependencies match their records; `files` are the installed files.
struct Installation {
  fs::path folder;
  // A map iterates in key order, and the cases below rely on it when they edit the list by index:
  // 0 is the plugin's dist/index.js, 1 its package.json and 2 zod/index.js.
  std::map<std::string, std::string> files{
      {"node_modules/@opencode-ai/plugin/dist/index.js", "export {}"},
      {"node_modules/@opencode-ai/plugin/package.json", R"({"name":"@opencode-ai/plugin","version":"1.2.3"})"},
      {"node_modules/zod/index.js", "zod"},
  };
  // The declared version, 1.2.3, is an exact one and equals the version in the installed plugin's
  // own package.json above.
  std::string package = R"({"name":"config","dependencies":{"@opencode-ai/plugin":"1.2.3"},"devDependencies":{}})";

  // Built from the present content of `files`, so calling it again after a change there gives a
  // list that agrees with the changed set.
  nlohmann::json inventory() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [path, text] : files) list.push_back({{"path", path}, {"bytes", text.size()}, {"sha256", sha(text)}});
    return {{"schemaVersion", 1}, {"fingerprint", fingerprint}, {"files", list}};
  }
  // Puts the files and the given records on disk without comparing them. A case can therefore pass
  // altered records and get a folder that disagrees with them.
  void write(const nlohmann::json& records) const {
    for (const auto& [path, text] : files) put(folder / path, text);
    put(folder / "package.json", package);
    // The marker holds the bare fingerprint with no line end; a case below shows that even one
    // added "\n" is refused.
    put(folder / ".tarnwey-plugin-dependencies", fingerprint);
    put(folder / ".tarnwey-plugin-dependencies-files.json", records.dump());
  }
};

TEST(DependencyInventory, MatchesOnlyExactlyWhatWasRecorded) {
  struct Case {
    std::string name;
    // Runs before anything is written and can alter the files, the package text or the records.
    std::function<void(Installation&, nlohmann::json&)> change;
    // Runs on the finished folder, for differences between disk and records that appear after the
    // installation.
    std::function<void(const fs::path&)> after = {};
    // Mismatch is the default, so a row has to say so when it expects a match.
    bool matches = false;
  };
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
         // Capital letters name the same digest value, yet the record is refused: the digest has
         // to be in lower-case hex.
         std::string digest = r["files"][0]["sha256"];
         for (auto& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         r["files"][0]["sha256"] = digest;
       }},
      {"marker with a line end", [](Installation&, nlohmann::json&) {},
       [](const fs::path& f) { put(f / ".tarnwey-plugin-dependencies", fingerprint + "\n"); }},
      {"schema 2", [](Installation&, nlohmann::json& r) { r["schemaVersion"] = 2; }},
      {"a fourth member", [](Installation&, nlohmann::json& r) { r["more"] = 1; }},
      {"an entry's extra member", [](Installation&, nlohmann::json& r) { r["files"][0]["mode"] = 1; }},
      {"no files", [](Installation& i, nlohmann::json& r) {
         // Disk and list are emptied together, so they agree with each other. The refusal shows
         // that agreement is not enough when nothing is installed.
         i.files.clear();
         r["files"] = nlohmann::json::array();
       }},
      {"a climbing path", [](Installation&, nlohmann::json& r) { r["files"][2]["path"] = "node_modules/a/../zod/index.js"; }},
      {"a doubled slash", [](Installation&, nlohmann::json& r) { r["files"][2]["path"] = "node_modules//zod/index.js"; }},
      {"a repeated path", [](Installation&, nlohmann::json& r) { r["files"].push_back(r["files"][2]); }},
      {"plugin entry not listed",
       [](Installation& i, nlohmann::json& r) {
         // The file leaves the disk and the list is rebuilt without it, so the two still agree.
         // What is missing is the plugin's entry file, which must be among the listed files.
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
    // A new folder for each case, so that an extra file or a link from one case cannot cause the
    // refusal expected in the next.
    TempDir dir;
    Installation installation{.folder = dir / "engine" / "config" / "opencode"};
    // The records are taken from the untouched installation. A case that changes `files` and wants
    // matching records has to rebuild them itself.
    nlohmann::json records = installation.inventory();
    c.change(installation, records);
    installation.write(records);
    if (c.after) c.after(installation.folder);
    EXPECT_EQ(build_dependency_inventory(installation.folder), c.matches) << c.name;
  }
}

// Each bound holds at its value and refuses one past it; the real values are the defaults.
TEST(DependencyInventory, EveryCountAndSizeLimitIsInclusive) {
  TempDir dir;
  Installation installation{.folder = dir / "engine" / "config" / "opencode"};
  const nlohmann::json records = installation.inventory();
  // One installation serves all the limits below; this works because checking a folder leaves it
  // as it was.
  installation.write(records);
  // The larger of the two package.json texts, 85 bytes against 48, is the smallest limit under
  // which both files fit.
  const std::size_t package_bytes =
      std::max(installation.package.size(), installation.files.at("node_modules/@opencode-ai/plugin/package.json").size());
  // Below "node_modules": @opencode-ai, plugin, dist, index.js, package.json, zod, index.js.
  const std::size_t entries = 7;
  // `set` writes one limit and `at` is the exact amount this installation uses of it.
  struct Case {
    std::string name;
    std::function<void(DependencyLimits&, std::size_t)> set;
    std::size_t at;
  };
  const Case cases[] = {
      {"listed files", [](DependencyLimits& l, std::size_t v) { l.files = v; }, installation.files.size()},
      {"entries met", [](DependencyLimits& l, std::size_t v) { l.entries = v; }, entries},
      {"inventory bytes", [](DependencyLimits& l, std::size_t v) { l.inventory_bytes = v; }, records.dump().size()},
      {"package.json bytes", [](DependencyLimits& l, std::size_t v) { l.package_json_bytes = v; }, package_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The other limits keep their large defaults, so the limit under test is the one that decides
    // the result.
    DependencyLimits at_bound;
    c.set(at_bound, c.at);
    EXPECT_TRUE(check_dependency_inventory(installation.folder, at_bound));
    DependencyLimits past_bound;
    // One less than what is used: with three listed files the limit becomes 2, and with seven
    // entries it becomes 6.
    c.set(past_bound, c.at - 1);
    EXPECT_FALSE(check_dependency_inventory(installation.folder, past_bound));
  }
  const DependencyLimits defaults;
  // The small installation never comes near the defaults, so their values are checked separately.
  EXPECT_EQ(defaults.files, 200000u);
  EXPECT_EQ(defaults.entries, 400001u);
  EXPECT_EQ(defaults.inventory_bytes, 32u * 1024 * 1024);
  EXPECT_EQ(defaults.package_json_bytes, 1024u * 1024);
}

}  // namespace
}  // namespace tarnwey::update
