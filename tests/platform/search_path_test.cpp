/*
 * Checks how the runtime folder is put in front of an inherited search path, once by POSIX and
 * once by Windows rules. Both fail when the folder itself cannot be written as an entry, but they
 * differ on empty entries: POSIX drops them, Windows keeps them.
 */
#include "platform/search_path.h"

#include <gtest/gtest.h>

namespace tarnwey::platform {
namespace {

struct JoinCase {
  const char* name;
  // None means the variable is not set, which Windows joining treats as one empty entry.
  std::optional<std::string> inherited;
  std::string first;
  std::optional<std::string> joined;  // none: the joining error
};

// In a POSIX search path an empty entry means the current folder, so a stray colon would make
// programs there runnable by name.
TEST(PosixSearchPath, PutsTheRuntimeFirstAndNeverProducesAnEmptyEntry) {
  // A colon inside a folder name cannot be escaped, hence the error in the last row.
  const JoinCase cases[] = {
      {"absent", std::nullopt, "/opt/t/runtime", "/opt/t/runtime"},
      {"empty", "", "/opt/t/runtime", "/opt/t/runtime"},
      {"ordinary", "/usr/bin:/bin", "/opt/t/runtime", "/opt/t/runtime:/usr/bin:/bin"},
      {"empty entries dropped", ":/usr/bin::/bin:", "/opt/t/runtime", "/opt/t/runtime:/usr/bin:/bin"},
      {"runtime holding the separator", "/usr/bin", "/opt/a:b/runtime", std::nullopt},
  };
  for (const auto& c : cases) {
    auto joined = join_search_path_posix(c.first, c.inherited);
    if (c.joined) {
      ASSERT_TRUE(joined) << c.name;
      EXPECT_EQ(*joined, *c.joined) << c.name;
    } else {
      EXPECT_FALSE(joined) << c.name;
    }
  }
}

TEST(WindowsSearchPath, SplitsOutsideQuotesAndQuotesEntriesWithTheSeparator) {
  // Quotes are taken off and put back only where an entry holds a semicolon: `C:\A;B` gets them
  // again, `C:\Program Files\x` does not.
  const JoinCase cases[] = {
      {"absent gives one empty entry", std::nullopt, R"(C:\T\runtime)", R"(C:\T\runtime;)"},
      {"ordinary", R"(C:\Windows;C:\Tools)", R"(C:\T\runtime)", R"(C:\T\runtime;C:\Windows;C:\Tools)"},
      {"empty entries kept", R"(C:\A;;C:\B)", R"(C:\T\runtime)", R"(C:\T\runtime;C:\A;;C:\B)"},
      {"quoted entry with separator", R"("C:\A;B";C:\C)", R"(C:\T\runtime)", R"(C:\T\runtime;"C:\A;B";C:\C)"},
      {"quotes removed", R"("C:\Program Files\x")", R"(C:\T\runtime)", R"(C:\T\runtime;C:\Program Files\x)"},
      {"runtime holding a quote", R"(C:\A)", R"(C:\T"\runtime)", std::nullopt},
  };
  for (const auto& c : cases) {
    auto joined = join_search_path_windows(c.first, c.inherited);
    if (c.joined) {
      ASSERT_TRUE(joined) << c.name;
      EXPECT_EQ(*joined, *c.joined) << c.name;
    } else {
      EXPECT_FALSE(joined) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarnwey::platform
