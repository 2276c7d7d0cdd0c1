/*
 * Checks the texts handed to Windows PowerShell and the reading of what comes back, without
 * starting a child process. A program path is simplified and hashed into a rule key, both go into
 * a JSON config, and the config travels as base64 in the first line of a fixed inspection or
 * repair script. The whole script is then encoded once more for the command line. The way back is
 * covered by the exit codes and the report parser. The tests share no state, but the rule key test
 * changes the locale of the whole process and must restore it.
 */
#include "lan_firewall/firewall_script.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <regex>
#include <set>
#include <unicode/locid.h>

#include "common/base64.h"
#include "common/strict_json.h"
#include "fakes/fake_firewall_host.h"
#include "lan_firewall/firewall_runner.h"

namespace tarnwey {
namespace {

// What stands before the base64 text in a script's first line. As base64 has no quote character,
// no program path can end the quoted string early.
constexpr std::string_view config_line_start =
    "$config = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('";

TEST(FirewallScript, EncodedCommandIsBase64OfUtf16LittleEndianWithoutMark) {
  // Six characters become twelve bytes, each letter followed by a zero byte, and these give
  // sixteen base64 characters without padding. A byte-order mark would change the start of the
  // text.
  EXPECT_EQ(encode_powershell_command("exit 0"), "ZQB4AGkAdAAgADAA");
  EXPECT_EQ(encode_powershell_command(""), "");
  // A character beyond the first plane travels as a surrogate pair.
  EXPECT_EQ(decode_strict_base64(encode_powershell_command("é😀")), std::string("\xE9\x00\x3D\xD8\x00\xDE", 6));
}

TEST(FirewallScript, ConfigIsCompactSortedAndSetByTheFirstLine) {
  // 65535 and 4294967295 are the largest 16-bit and 32-bit values; the process id must be written
  // unsigned, or it would come out as -1.
  const std::string config = firewall_script_config(R"(C:\Program Files\Tarnwey\runtime\node.exe)", "inspect", false,
                                                    65535, 4294967295u);
  EXPECT_EQ(config,
            R"({"action":"inspect","allowPublic":false,"key":"b8cbeacbf286c9a995425435","port":65535,)"
            R"("processId":4294967295,"program":"C:\\Program Files\\Tarnwey\\runtime\\node.exe"})");
  // Quotes and line ends in a path are escaped by the JSON, so the config stays on one line. The
  // key is computed from the raw path, not from its escaped form.
  EXPECT_EQ(firewall_script_config("/x/\"q\"\n/node", "repair", true, 0, 0),
            R"({"action":"repair","allowPublic":true,"key":")" + firewall_rule_key("/x/\"q\"\n/node") +
                R"(","port":0,"processId":0,"program":"/x/\"q\"\n/node"})");

  EXPECT_EQ(firewall_config_line("{}"), std::string(config_line_start) + "e30=')) | ConvertFrom-Json\n");

  const std::string inspect = build_firewall_script("/opt/node", "inspect", false, 1, 2);
  const std::string expected_line = firewall_config_line(firewall_script_config("/opt/node", "inspect", false, 1, 2));
  // The comparison below cuts off this line by its length, which makes sense only if the script
  // really starts with it.
  ASSERT_TRUE(inspect.starts_with(expected_line));
  EXPECT_EQ(inspect.substr(expected_line.size()), firewall_inspection_script());
  // Only exactly "inspect" picks the inspection script.
  for (const char* action : {"repair", "remove", "Inspect", "delete", ""}) {
    // The choice is by exact match, so a capital letter or an empty action leads to the repair
    // script, not the inspection.
    const std::string script = build_firewall_script("/opt/node", action, false, 0, 0);
    EXPECT_TRUE(script.ends_with(firewall_repair_script())) << action;
  }
}

TEST(FirewallScript, ArgumentsAndParameterText) {
  const auto arguments = powershell_arguments("exit 0");
  EXPECT_EQ(arguments, (std::vector<std::string>{"-NoLogo", "-NoProfile", "-NonInteractive", "-EncodedCommand",
                                                 "ZQB4AGkAdAAgADAA"}));
  // The same arguments joined by single spaces. None of them contains a space or a quote, so none
  // needs quoting.
  EXPECT_EQ(powershell_parameter_text("exit 0"), "-NoLogo -NoProfile -NonInteractive -EncodedCommand ZQB4AGkAdAAgADAA");
}

TEST(FirewallScript, VerbatimPrefixesAreDropped) {
  struct Case {
    const char* path;
    const char* program;
  };
  // The prefix is dropped only before `UNC\` or before a letter, a colon and a backslash. `1:` has
  // no letter and `C:node.exe` no backslash after the colon, so both stay whole. In the last case
  // the lone byte FF is not valid UTF-8 and becomes the replacement character, EF BF BD.
  const Case cases[] = {
      {R"(\\?\UNC\server\share\node.exe)", R"(\\server\share\node.exe)"},
      {R"(\\?\C:\node.exe)", R"(C:\node.exe)"},
      {R"(C:\node.exe)", R"(C:\node.exe)"},
      {R"(\\?\1:\node.exe)", R"(\\?\1:\node.exe)"},
      {R"(\\?\C:node.exe)", R"(\\?\C:node.exe)"},
      {"/opt/tarnwey/runtime/node", "/opt/tarnwey/runtime/node"},
      {"/opt/\xFF/node", "/opt/\xEF\xBF\xBD/node"},
  };
  for (const Case& c : cases) EXPECT_EQ(simplify_program_path(c.path), c.program) << c.path;
}

TEST(FirewallScript, RuleKeysFollowTheFullUnicodeLowerCaseWhateverTheLocale) {
  struct Case {
    const char* path;
    const char* key;
  };
  // The first three paths differ in the direction of the slashes, in case and in the prefix, yet
  // must share one key, since they name the same program.
  const Case cases[] = {
      {R"(C:\Program Files\Tarnwey\runtime\node.exe)", "b8cbeacbf286c9a995425435"},
      {"c:/program files/TARNWEY/runtime/node.exe", "b8cbeacbf286c9a995425435"},
      {R"(\\?\C:\Program Files\Tarnwey\runtime\node.exe)", "b8cbeacbf286c9a995425435"},
      // A capital sigma at the end of a word becomes final sigma.
      {"C:\\Users\\\xCE\x9F\xCE\x94\xCE\xA5\xCE\xA3\xCE\xA3\xCE\x95\xCE\x91\xCE\xA3\\Tarnwey\\runtime\\node.exe",
       "48879e8d3bd5fe16341f8bd4"},
  };
  const auto check = [&](const char* under) {
    for (const Case& c : cases) {
      EXPECT_EQ(firewall_rule_key(simplify_program_path(c.path)), c.key) << c.path << " under " << under;
    }
  };
  check("the default locale");

  // Under Turkish rules "I" would become a dotless "ı" and change the key.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "the Turkish locale is missing (scripts/setup.sh)";
  // ICU keeps a default locale of its own beside the C library's, so both are switched for the
  // second check and both are put back at the end.
  const icu::Locale previous_icu = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  check("Turkish");
  // With Turkish lower-casing the two letters would end up different, and so would their keys.
  EXPECT_EQ(firewall_rule_key("I"), firewall_rule_key("i"));
  icu::Locale::setDefault(previous_icu, status);
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(FirewallScript, PowerShellIsFoundBelowTheSystemFolderWithItsForwardSlashes) {
  auto host = std::make_shared<testing::FakeFirewallHost>();
  // There are no child processes to give it: looking for PowerShell only builds a path, and the
  // elevated run must stop before it starts anything.
  FirewallRunner runner(host, nullptr);
  ASSERT_FALSE(runner.find_powershell());
  EXPECT_EQ(runner.find_powershell().error(), FirewallError::unavailable);
  const auto elevated = runner.run_firewall_elevated("/opt/node", "repair", false);
  ASSERT_FALSE(elevated);
  EXPECT_EQ(elevated.error(), FirewallError::unavailable);
  EXPECT_TRUE(host->elevated_starts().empty());
  host->folder = "/sys32";
  EXPECT_EQ(runner.find_powershell().value().string(), "/sys32/WindowsPowerShell/v1.0/powershell.exe");
  // A slash at the end of the folder must not be doubled in the path.
  host->folder = "/sys32/";
  EXPECT_EQ(runner.find_powershell().value().string(), "/sys32/WindowsPowerShell/v1.0/powershell.exe");
}

// The script's exit codes mean what the runner makes of them.
TEST(FirewallScript, RepairExitCodesMatchTheRunnersTable) {
  // Reads the codes out of the script's own text, so that a code added there fails this test until
  // the expected set, and with it the runner's table, is looked at again.
  const std::string script(firewall_repair_script());
  std::set<std::uint32_t> codes;
  const std::regex returned(R"(\breturn (\d+)\b)");
  for (auto match = std::sregex_iterator(script.begin(), script.end(), returned); match != std::sregex_iterator(); ++match)
    codes.insert(static_cast<std::uint32_t>(std::stoul((*match)[1])));
  EXPECT_EQ(codes, (std::set<std::uint32_t>{0, 12, 13, 14}));
  EXPECT_TRUE(repair_exit_outcome(0).has_value());
  EXPECT_EQ(repair_exit_outcome(12).error(), FirewallError::rule_conflict);
  EXPECT_EQ(repair_exit_outcome(13).error(), FirewallError::runtime_missing);
  EXPECT_EQ(repair_exit_outcome(14).error(), FirewallError::repair_failed);
  // The script never returns 1 itself; a code outside the table counts as a failed repair.
  EXPECT_EQ(repair_exit_outcome(1).error(), FirewallError::repair_failed);
}

// The longest command line either script can need stays within Windows' 32,767 characters
// (terminating NUL included): a program of 260 characters of three UTF-8 bytes each, a system
// folder of 260 characters, the widest port and process id.
TEST(FirewallScript, TheWorstCaseCommandLineFitsWindowsLimit) {
  // Three bytes for one character is the most UTF-8 needs per UTF-16 unit. Each such character
  // becomes 4 base64 characters in the config, 8 bytes in UTF-16 and so almost 11 characters on
  // the command line. The loop stops at 774 bytes, which is 3 + 257 = 260 characters.
  std::string program = "C:\\";
  while (program.size() < 3 + 257 * 3) program += "\xE4\xB8\xAD";  // "中"
  const std::filesystem::path system_folder = "C:\\" + std::string(257, 'S');
  const std::filesystem::path powershell = system_folder / "WindowsPowerShell/v1.0/powershell.exe";
  struct Run {
    const char* name;
    std::string script;
  };
  // Only the inspection is given a port and a process id, so the widest values are used there; the
  // repair passes zeros.
  const Run runs[] = {
      {"inspection", build_firewall_script(program, "inspect", false, 65535, 4294967295u)},
      {"repair", build_firewall_script(program, "repair", false, 0, 0)},
  };
  for (const Run& run : runs) {
    // "<powershell>" <parameters> and the NUL; every character here is ASCII, one UTF-16 unit.
    const std::size_t characters = 1 + powershell.string().size() + 1 + 1 + powershell_parameter_text(run.script).size() + 1;
    // The difference is taken with signs, so that a line that is too long prints a negative number
    // instead of wrapping round to a huge one.
    std::printf("%s script: command line of %zu characters, %zd to spare\n", run.name, characters,
                static_cast<std::ptrdiff_t>(32767) - static_cast<std::ptrdiff_t>(characters));
    EXPECT_LE(characters, 32767u) << run.name;
  }
}

}  // namespace
}  // namespace tarnwey

namespace tarnwey {
namespace {

// The report comes from a script run on the user's machine: a value nested past the bound is
// refused before any tree is built from it, even one that fits the output cap.
TEST(FirewallReport, NestingPastTheBoundIsRefused) {
  // Gives `depth` arrays inside one another: a depth of 2 is `[[]]`.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The surrounding object is a level of its own, so the arrays inside it may reach one less than
  // the bound. The fourth output stays within the byte cap, so only its depth can refuse it. The
  // last one lacks its first bracket, `[[]]]`, and is simply not valid JSON.
  const struct {
    std::string output;
    bool parses;
  } cases[] = {
      {nested(max_json_nesting), true},
      {"{\"managedRuleCount\":2,\"rules\":" + nested(max_json_nesting - 1) + "}", true},
      {nested(max_json_nesting + 1), false},
      {nested(max_firewall_report_bytes / 2), false},
      {nested(3).substr(1), false},
  };
  // A failure names the length only, since the text itself can be as long as the output cap.
  for (const auto& run : cases) EXPECT_EQ(parse_firewall_report(run.output).has_value(), run.parses) << run.output.size();
}

}  // namespace
}  // namespace tarnwey
