/*
 * Checks how the start arguments choose a mode, and how a firewall run ends: its exit code, error,
 * printed lines and calls to the firewall. The first two tests look at the arguments alone. The
 * others go through `run_mode`, which performs one run against a `FakeFirewall` and collects what
 * can be observed. Together they fix the order of a run: locate the runtime, inspect, then act on
 * the number of managed rules, with only removal going on to an elevated call.
 */
#include "lan_firewall/firewall_modes.h"

#include <gtest/gtest.h>

#include "fakes/fake_firewall.h"

namespace tarnwey {
namespace {

using platform::StandardOutputWrite;
using testing::FakeFirewall;

// The first argument must match a mode exactly, including case and trailing spaces; otherwise it
// is a desktop start whatever follows, even if a mode name comes second. After a match the rest is
// strict: nothing, or a single "--silent". A second "--silent" or an empty string is a usage
// error, not a desktop start.
TEST(ProgramMode, OnlyTheExactFirstArgumentChoosesAFirewallMode) {
  struct Case {
    std::vector<std::string> arguments;
    ProgramMode expected;
  };
  const Case cases[] = {
      {{}, DesktopStart{}},
      {{"-ToastActivated"}, DesktopStart{}},
      {{"--help"}, DesktopStart{}},
      {{"--LAN-FIREWALL-INSPECT"}, DesktopStart{}},
      {{"--lan-firewall-Remove"}, DesktopStart{}},
      {{"--lan-firewall-inspect "}, DesktopStart{}},
      {{"-ToastActivated", "--lan-firewall-remove"}, DesktopStart{}},
      {{"x", "y", "z"}, DesktopStart{}},
      {{"--lan-firewall-inspect"}, FirewallRun{FirewallMode::inspect, false}},
      {{"--lan-firewall-inspect", "--silent"}, FirewallRun{FirewallMode::inspect, true}},
      {{"--lan-firewall-maintain"}, FirewallRun{FirewallMode::maintain, false}},
      {{"--lan-firewall-remove", "--silent"}, FirewallRun{FirewallMode::remove, true}},
      {{"--lan-firewall-inspect", "--SILENT"}, UsageError{}},
      {{"--lan-firewall-maintain", "now"}, UsageError{}},
      {{"--lan-firewall-remove", "--silent", "--silent"}, UsageError{}},
      {{"--lan-firewall-remove", ""}, UsageError{}},
  };
  for (const Case& c : cases) {
    const ProgramMode mode = select_program_mode(c.arguments);
    // Compares which alternative the variant holds. It has to be an ASSERT: with differing
    // alternatives, the `std::get` on the expected value below could throw.
    ASSERT_EQ(mode.index(), c.expected.index()) << ::testing::PrintToString(c.arguments);
    if (const auto* run = std::get_if<FirewallRun>(&mode)) {
      EXPECT_EQ(run->mode, std::get<FirewallRun>(c.expected).mode);
      EXPECT_EQ(run->silent, std::get<FirewallRun>(c.expected).silent);
    }
  }
}

// Unlike the mode, the switch is found past the first position. Another case, a single dash, an
// added "=1" or a leading space each make it a different argument.
TEST(ProgramMode, SilentSwitchIsMatchedExactly) {
  EXPECT_TRUE(has_silent_switch({"a", "--silent"}));
  EXPECT_FALSE(has_silent_switch({"--Silent", "-silent", "--silent=1", " --silent"}));
  EXPECT_FALSE(has_silent_switch({}));
}

// What one run leaves to check: its outcome, the lines it printed and the calls the firewall
// received.
struct ModeRun {
  FirewallModeOutcome outcome;
  std::vector<std::string> printed;
  std::vector<std::string> calls;
};

// Performs one run with a printer that keeps each line and reports `answer` as the result of
// writing it. With the default executable, the runtime is expected at /opt/tarnwey/runtime/node:
// the "runtime" folder beside the executable, then the name "node" passed below. Tests override
// `executable` to make that lookup fail.
ModeRun run_mode(FirewallMode mode, bool silent, FakeFirewall& firewall,
             StandardOutputWrite answer = StandardOutputWrite::written,
             std::expected<std::filesystem::path, std::string> executable = std::filesystem::path("/opt/tarnwey/Tarnwey")) {
  ModeRun run{.outcome = {}, .printed = {}, .calls = {}};
  run.outcome = run_firewall_mode({mode, silent}, executable, "node", firewall, [&](std::string_view line) {
    run.printed.emplace_back(line);
    return answer;
  });
  run.calls = firewall.calls();
  return run;
}

TEST(FirewallModes, InspectionComesFirstWithTheRuntimeBesideTheExecutable) {
  for (const FirewallMode mode : {FirewallMode::inspect, FirewallMode::maintain, FirewallMode::remove}) {
    FakeFirewall firewall;
    const ModeRun run = run_mode(mode, false, firewall);
    // Stops the test here on an empty list, for which `front` below would be undefined.
    ASSERT_FALSE(run.calls.empty());
    EXPECT_EQ(run.calls.front(), "inspect /opt/tarnwey/runtime/node 0 0");
  }
}

TEST(FirewallModes, InspectPrintsOneCompactSortedLine) {
  FakeFirewall firewall;
  // The keys are out of order at both levels, so the expected line proves that nested objects are
  // sorted too; "m" precedes "managedRuleCount" as its prefix. The é must come out unescaped. The
  // count is a string, which the other modes reject, but inspect passes the report on without
  // judging it and still ends with 0.
  firewall.report = nlohmann::json::parse(R"({"z": [1, {"b": true, "a": null}], "managedRuleCount": "x", "m": "é"})");
  const ModeRun run = run_mode(FirewallMode::inspect, false, firewall);
  EXPECT_EQ(run.outcome.exit_code, 0);
  ASSERT_EQ(run.printed.size(), 1u);
  EXPECT_EQ(run.printed[0], "{\"m\":\"é\",\"managedRuleCount\":\"x\",\"z\":[1,{\"a\":null,\"b\":true}]}\n");
}

// A write that fails loses the report, hence 20. With no output at all there was nobody to deliver
// it to, so the run counts as successful.
TEST(FirewallModes, AReportThatCannotBeDeliveredFailsOnlyWhenThereIsAnOutput) {
  FakeFirewall firewall;
  EXPECT_EQ(run_mode(FirewallMode::inspect, false, firewall, StandardOutputWrite::failed).outcome.exit_code, 20);
  EXPECT_EQ(run_mode(FirewallMode::inspect, false, firewall, StandardOutputWrite::no_output).outcome.exit_code, 0);
}

// Maintain accepts 0 or 2 rules and calls 1 or 3 incomplete. Remove is done at 0; with rules left
// it asks for elevation, unless it is silent, when it ends with "firewall_cleanup_required"
// instead.
TEST(FirewallModes, RuleCountDecidesMaintainAndRemove) {
  struct Case {
    const char* report;
    FirewallMode mode;
    bool silent;
    int exit_code;
    const char* error_code;
    bool elevated;
  };
  // The last eight rows hold no usable count, and both modes must then report a failed inspection
  // rather than treat it as 0. 2.0 and 0e0 are among them because JSON parsing makes them
  // floating-point values, not integers.
  const Case cases[] = {
      {R"({"managedRuleCount":0})", FirewallMode::maintain, false, 0, "", false},
      {R"({"managedRuleCount":2})", FirewallMode::maintain, false, 0, "", false},
      {R"({"managedRuleCount":1})", FirewallMode::maintain, false, 20, "firewall_incomplete", false},
      {R"({"managedRuleCount":3})", FirewallMode::maintain, true, 20, "firewall_incomplete", false},
      {R"({"managedRuleCount":0})", FirewallMode::remove, false, 0, "", false},
      {R"({"managedRuleCount":0})", FirewallMode::remove, true, 0, "", false},
      {R"({"managedRuleCount":1})", FirewallMode::remove, true, 20, "firewall_cleanup_required", false},
      {R"({"managedRuleCount":2})", FirewallMode::remove, false, 0, "", true},
      {R"({})", FirewallMode::maintain, false, 20, "firewall_inspection_failed", false},
      {R"({"managedRuleCount":-1})", FirewallMode::remove, false, 20, "firewall_inspection_failed", false},
      {R"({"managedRuleCount":2.0})", FirewallMode::maintain, false, 20, "firewall_inspection_failed", false},
      {R"({"managedRuleCount":0e0})", FirewallMode::remove, false, 20, "firewall_inspection_failed", false},
      {R"({"managedRuleCount":"2"})", FirewallMode::maintain, false, 20, "firewall_inspection_failed", false},
      {R"({"managedRuleCount":null})", FirewallMode::remove, false, 20, "firewall_inspection_failed", false},
      {R"({"managedRuleCount":true})", FirewallMode::maintain, false, 20, "firewall_inspection_failed", false},
      {R"([{"managedRuleCount":0}])", FirewallMode::maintain, false, 20, "firewall_inspection_failed", false},
  };
  for (const Case& c : cases) {
    FakeFirewall firewall;
    firewall.report = nlohmann::json::parse(c.report);
    const ModeRun run = run_mode(c.mode, c.silent, firewall);
    const std::string label = std::string(c.report) + (c.mode == FirewallMode::remove ? " remove" : " maintain");
    EXPECT_EQ(run.outcome.exit_code, c.exit_code) << label;
    // A run without an error is compared as the empty string, matching the "" in the table.
    EXPECT_EQ(run.outcome.error ? std::string(to_string(*run.outcome.error)) : "", c.error_code) << label;
    EXPECT_TRUE(run.printed.empty()) << label;
    // One call is the inspection alone; a second one is the elevated removal. The firewall is new
    // for each row, so calls from earlier rows can't add to the count.
    const bool elevated = run.calls.size() == 2;
    EXPECT_EQ(elevated, c.elevated) << label;
    if (elevated) {
      EXPECT_EQ(run.calls[1], "elevated remove /opt/tarnwey/runtime/node public=false");
    }
  }
}

// Covers three points of failure: the inspection itself, the elevated step after a good
// inspection, and the search for the runtime before either.
TEST(FirewallModes, FailuresOfTheFirewallEndWithTwenty) {
  FakeFirewall unavailable;
  unavailable.report = std::unexpected(FirewallError::unavailable);
  for (const FirewallMode mode : {FirewallMode::inspect, FirewallMode::maintain, FirewallMode::remove}) {
    const ModeRun run = run_mode(mode, false, unavailable);
    EXPECT_EQ(run.outcome.exit_code, 20);
    EXPECT_EQ(run.outcome.error, FirewallError::unavailable);
    EXPECT_TRUE(run.printed.empty());
  }

  FakeFirewall refused;
  // Two rules and no silent switch lead the run past the inspection to the elevated removal, so
  // the error that comes out must be the one from that second call.
  refused.report = nlohmann::json{{"managedRuleCount", 2}};
  refused.elevated_outcome = std::unexpected(FirewallError::cancelled);
  const ModeRun cancelled = run_mode(FirewallMode::remove, false, refused);
  EXPECT_EQ(cancelled.outcome.exit_code, 20);
  EXPECT_EQ(cancelled.outcome.error, FirewallError::cancelled);

  FakeFirewall untouched;
  // An error and an empty path are treated alike: without the executable's location there is no
  // runtime to name, and the run must end before the firewall is called at all.
  for (const auto& executable : {std::expected<std::filesystem::path, std::string>(std::unexpected("gone")),
                                 std::expected<std::filesystem::path, std::string>(std::filesystem::path())}) {
    const ModeRun run = run_mode(FirewallMode::inspect, false, untouched, StandardOutputWrite::written, executable);
    EXPECT_EQ(run.outcome.exit_code, 20);
    EXPECT_EQ(run.outcome.error, FirewallError::runtime_missing);
    EXPECT_TRUE(run.calls.empty());
  }
}

}  // namespace
}  // namespace tarnwey
