/*
 * Pins how strictly the JSON kept with a backup is read. The header reader takes raw text and
 * tolerates members it does not know, while the dependency list is parsed first and refuses an
 * entry with an extra member. The plugin lookup works on an already parsed section and hands back
 * the value whatever its type.
 */
#include <gtest/gtest.h>

#include "common/strict_json.h"
#include "desktop_update/backup_records.h"

namespace tarnwey::update {
namespace {

TEST(ReadBackupHeader, ReadsTheHeaderOfAWholeManifest) {
  const std::string manifest = R"({
  "complete": true,
  "files": [
    {
      "path": "a/b.json",
      "bytes": 12,
      "sha256": "00"
    }
  ],
  "fromVersion": "0.1.35",
  "schemaVersion": 1,
  "toVersion": "0.1.36"
})";
  EXPECT_EQ(read_backup_header(manifest), (BackupHeader{1, "0.1.35", "0.1.36"}));
}

TEST(ReadBackupHeader, SkipsOtherMembersWhateverTheyHold) {
  // Repeated keys and a number too large for 64 bits pass here because they sit in members the
  // header does not use. The schema version runs up to 2^32 - 1.
  EXPECT_EQ(read_backup_header(R"( {"x":1.5,"x":[-0,1e300,{"y":null,"y":2}],"schemaVersion":4294967295,)"
                               R"("fromVersion":"a","toVersion":"b","status":99999999999999999999999} )"),
            (BackupHeader{4294967295u, "a", "b"}));
  // An array gives the fields by position: schema version, from, to. Zero is a readable schema
  // version; whether a version is supported is decided by the caller, as the backup cleanup does
  // when it refuses schema 2.
  EXPECT_EQ(read_backup_header("\t\r\n[0, \"x\", \"y\"]\n"), (BackupHeader{0, "x", "y"}));
}

TEST(ReadBackupHeader, RefusesBadHeaders) {
  // A repeated known member is refused, unlike a repeated unknown one. 1.0 fails although its
  // value is whole, 4294967296 is one past 32 bits, and a byte order mark or a form feed does not
  // count as JSON white space.
  const char* const refused[] = {
      R"({"schemaVersion":1,"fromVersion":"a"})",
      R"({"schemaVersion":-1,"fromVersion":"a","toVersion":"b"})",
      R"({"schemaVersion":1.5,"fromVersion":"a","toVersion":"b"})",
      R"({"schemaVersion":1.0,"fromVersion":"a","toVersion":"b"})",
      R"({"schemaVersion":4294967296,"fromVersion":"a","toVersion":"b"})",
      R"({"schemaVersion":"1","fromVersion":"a","toVersion":"b"})",
      R"({"schemaVersion":1,"fromVersion":7,"toVersion":"b"})",
      R"({"schemaVersion":1,"fromVersion":null,"toVersion":"b"})",
      R"({"schemaVersion":1,"fromVersion":["a"],"toVersion":"b"})",
      R"({"schemaVersion":1,"fromVersion":"a","toVersion":"b","toVersion":"b"})",
      R"([1,"a"])",
      R"([1,"a","b","c"])",
      R"(["a",1,"b"])",
      R"({"schemaVersion":1,"fromVersion":"a","toVersion":"b"} x)",
      R"({"schemaVersion":1,"fromVersion":"a","toVersion":"b"}{})",
      "\xEF\xBB\xBF{\"schemaVersion\":1,\"fromVersion\":\"a\",\"toVersion\":\"b\"}",
      "\f{\"schemaVersion\":1,\"fromVersion\":\"a\",\"toVersion\":\"b\"}",
      "",
      "   ",
      "\"text\"",
      "1",
      "null",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_backup_header(text), std::nullopt);
  }
}

// Gives nullopt both for text that does not parse and for a list that is refused, so a refused
// case below must stay valid JSON to test the list reader at all.
std::optional<std::vector<DependencyFile>> read_files(std::string_view json_text) {
  auto parsed = parse_strict_json(json_text);
  if (!parsed) return std::nullopt;
  return read_dependency_files(*parsed);
}

TEST(ReadDependencyFiles, ReadsEntriesAsObjectsOrArrays) {
  EXPECT_EQ(read_files("[]"), std::vector<DependencyFile>{});
  EXPECT_EQ(read_files(R"([{"sha256":"ab","path":"node_modules/x.js","bytes":18446744073709551615},["y",0,"cd"]])"),
            (std::vector<DependencyFile>{{"node_modules/x.js", UINT64_MAX, "ab"}, {"y", 0, "cd"}}));
}

TEST(ReadDependencyFiles, OneBadEntryRefusesTheList) {
  // The last case starts with a good entry: the list is taken whole or not at all, with no partial
  // result.
  const char* const refused[] = {
      R"({})",
      R"({"path":"x","bytes":1,"sha256":"a"})",
      R"([{"path":"x","bytes":1,"sha256":"a","mode":1}])",
      R"([{"path":"x","bytes":1}])",
      R"([{"path":"x","bytes":-1,"sha256":"a"}])",
      R"([{"path":"x","bytes":"1","sha256":"a"}])",
      R"([{"path":1,"bytes":1,"sha256":"a"}])",
      R"([{"path":"x","bytes":1,"sha256":null}])",
      R"([["x",1]])",
      R"([["x","a",1]])",
      R"([{"path":"x","bytes":1,"sha256":"a"},"x"])",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_files(text), std::nullopt);
  }
}

TEST(FindPluginDependency, MatchesTheWholeKeyExactly) {
  const auto section = nlohmann::json::parse(R"({"react":"19","@opencode-ai/plugin":"1.2.3"})");
  EXPECT_EQ(find_plugin_dependency(section), nlohmann::json("1.2.3"));
  // The number 7 comes back as it is, so a caller that needs a version string has to check the
  // type itself.
  EXPECT_EQ(find_plugin_dependency(nlohmann::json::parse(R"({"@opencode-ai/plugin":7})")), nlohmann::json(7));
  EXPECT_EQ(find_plugin_dependency(nlohmann::json::parse(R"({"@OpenCode-ai/plugin":"1"})")), std::nullopt);
  EXPECT_EQ(find_plugin_dependency(nlohmann::json::parse(R"({"@opencode-ai/plugin ":"1"})")), std::nullopt);
  EXPECT_EQ(find_plugin_dependency(nlohmann::json::parse(R"(["@opencode-ai/plugin"])")), std::nullopt);
}

}  // namespace
}  // namespace tarnwey::update
