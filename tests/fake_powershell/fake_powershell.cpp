// A stand-in for Windows PowerShell, installed as "WindowsPowerShell/v1.0/powershell.exe" below
// a fake system folder. It checks what the runner hands it (the five arguments, the encoded
// command, the config line and the script after it), logs the run beside the program named in
// the config, and plays the scenario it finds there.
//
// "fake-powershell.json" beside the program (all optional):
//   "output":   the exact text to print instead of the report
//   "size":     pad the report so that it and its trailer are exactly this many bytes
//   "trailer":  what follows the report (default "\r\n", as PowerShell ends its output line)
//   "exit":     the inspection's exit code (default 0)
//   "sleepMs":  sleep this long after printing, before exiting
//   "grandchild": leave a child behind that holds standard output and sleeps for ten minutes;
//               its process id goes to "grandchild.pid"
//   "managedRuleCount": the report's member (default 0)
//   "repairExit": the repair script's exit code (default 0 for "repair" and "remove", else 13)
// Exit codes 91 to 98 mean that the runner handed over something wrong (see `fail`).
#include <unistd.h>

#include <unicode/unistr.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "lan_firewall/firewall_script.h"

namespace {

namespace fs = std::filesystem;
using tarnwey::decode_strict_base64;

constexpr std::string_view config_start = "$config = [System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('";
constexpr std::string_view config_end = "')) | ConvertFrom-Json\n";

int fail(int code, const std::string& why) {
  std::cerr << "fake powershell: " << why << "\n";
  return code;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string report_text(const nlohmann::json& config, const nlohmann::json& scenario) {
  // Keys deliberately out of order: whoever hands the report on sorts them.
  nlohmann::ordered_json report;
  report["program"] = config["program"];
  report["managedRuleCount"] = scenario.value("managedRuleCount", nlohmann::json(0));
  report["listener"] = "unknown";
  report["port"] = config["port"];
  report["processId"] = config["processId"];
  report["checkedAt"] = "2026-01-01T00:00:00.0000000Z";
  if (!scenario.contains("size")) return report.dump();
  report["padding"] = "";
  const std::string trailer = scenario.value("trailer", std::string("\r\n"));
  const std::size_t wanted = scenario["size"].get<std::size_t>();
  const std::size_t bare = report.dump().size() + trailer.size();
  if (wanted < bare) return report.dump();
  report["padding"] = std::string(wanted - bare, 'x');
  return report.dump();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return fail(91, "expected five arguments");
  const std::string expected[] = {"-NoLogo", "-NoProfile", "-NonInteractive", "-EncodedCommand"};
  for (int i = 0; i < 4; ++i) {
    if (argv[i + 1] != expected[i]) return fail(91, std::string("argument ") + argv[i + 1]);
  }
  const auto utf16 = decode_strict_base64(argv[5]);
  if (!utf16 || utf16->size() % 2 != 0) return fail(92, "the command is not Base64 of UTF-16");
  if (utf16->starts_with("\xFF\xFE")) return fail(93, "the command starts with a byte-order mark");
  std::u16string units;
  for (std::size_t i = 0; i < utf16->size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>((*utf16)[i]) | static_cast<unsigned char>((*utf16)[i + 1]) << 8);
  }
  std::string script;
  icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size())).toUTF8String(script);

  if (!script.starts_with(config_start)) return fail(94, "no config line");
  const std::size_t end = script.find(config_end);
  if (end == std::string::npos) return fail(94, "the config line does not end");
  const auto config_text = decode_strict_base64(std::string_view(script).substr(config_start.size(), end - config_start.size()));
  if (!config_text) return fail(94, "the config is not Base64");
  const auto config = nlohmann::json::parse(*config_text, nullptr, false);
  if (config.is_discarded() || !config.is_object() || config.size() != 6 || config.dump() != *config_text)
    return fail(95, "the config is not the compact sorted object: " + *config_text);
  const std::string program = config.value("program", "");
  const std::string action = config.value("action", "");
  if (config.value("key", "") != tarnwey::firewall_rule_key(program)) return fail(96, "the rule key does not match");
  const std::string body = script.substr(end + config_end.size());
  const bool inspect = action == "inspect";
  if (body != (inspect ? tarnwey::firewall_inspection_script() : tarnwey::firewall_repair_script()))
    return fail(97, "the script after the config line is not the right one");

  const fs::path folder = fs::path(program).parent_path();
  nlohmann::json scenario = nlohmann::json::object();
  if (fs::exists(folder / "fake-powershell.json")) scenario = nlohmann::json::parse(read_text(folder / "fake-powershell.json"));
  {
    nlohmann::json line = config;
    line.erase("key");
    line["pid"] = getpid();
    std::ofstream(folder / "fake-powershell.log", std::ios::app) << line.dump() << "\n";
  }

  if (!inspect) {
    const int standard = action == "repair" || action == "remove" ? 0 : 13;
    return scenario.value("repairExit", standard);
  }

  if (scenario.value("grandchild", false)) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      std::this_thread::sleep_for(std::chrono::minutes(10));
      _exit(0);
    }
    // Whole or not at all: tests wait for this file.
    std::ofstream(folder / "grandchild.pid.tmp") << grandchild;
    fs::rename(folder / "grandchild.pid.tmp", folder / "grandchild.pid");
  }
  const std::string output = scenario.contains("output")
                                 ? scenario["output"].get<std::string>()
                                 : report_text(config, scenario) + scenario.value("trailer", std::string("\r\n"));
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(scenario.value("sleepMs", 0)));
  return scenario.value("exit", 0);
}
