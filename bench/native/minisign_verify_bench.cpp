// Verifies a minisign signature over a large file with our streaming verifier and with the
// minisign command on the same file, and prints the ratio of the two times last.
//
//   minisign_verify_bench <file> <signature file> <public key file> [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "desktop_update/minisign.h"

// Two benchmarks check one signature over one file, the first inside this process and the second
// by running the minisign command, and main divides their mean times. main sets the global paths
// before it starts the benchmarks, which read them from there. RatioReporter prints the usual
// table and keeps the means as they are reported, so the ratio can be worked out only after the
// runs have returned.
extern char** environ;

namespace {

std::string data_path;
std::string signature_path;
std::string public_key_path;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One streaming pass over the file: read a piece, hash it, read the next.
bool verify_with_tarnwey(const tarnwey::update::MinisignPublicKey& key,
                         const tarnwey::update::MinisignSignature& signature) {
  tarnwey::UniqueFd fd(::open(data_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  tarnwey::update::MinisignVerifier verifier(key, signature);
  // One buffer of 1 << 20 = 1,048,576 bytes serves the whole pass, so its size does not grow with
  // the file.
  std::vector<std::uint8_t> buffer(1 << 20);
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
    // Only the bytes just read are passed on: a read may fill less than the buffer, and the rest
    // may still hold the previous piece.
    verifier.update({buffer.data(), static_cast<std::size_t>(got)});
  }
  return verifier.finish();
}

void BM_TarnweyStreamingVerify(benchmark::State& state) {
  // The key and the signature are parsed before the timed loop, so they add nothing to the
  // measured time.
  const auto key = tarnwey::update::parse_minisign_public_key(slurp(public_key_path));
  const auto signature = tarnwey::update::parse_minisign_signature(slurp(signature_path));
  if (!key || !signature) {
    state.SkipWithError("the key or the signature does not read");
    return;
  }
  for (auto _ : state) {
    if (!verify_with_tarnwey(*key, *signature)) {
      state.SkipWithError("verification failed");
      return;
    }
  }
}

void BM_MinisignCommand(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> args{"minisign", "-V", "-q", "-p", public_key_path, "-x", signature_path, "-m", data_path};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn returns.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "minisign", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("minisign could not be started");
      return;
    }
    int status = 0;
    // The wait is inside the timed loop, so process start and exit count too. Only a normal exit
    // with status 0 passes.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("minisign -V failed");
      return;
    }
  }
}

// The repetitions make the library produce the mean that the reporter looks for; real time is used
// because a child's work is not in this process's own CPU time.
BENCHMARK(BM_TarnweyStreamingVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_MinisignCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// Keeps the mean real time of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean" && !run.error_occurred) {
        // The key is the bare function name, without the "/iterations:5" style suffixes of the
        // printed name, so main can look it up.
        means[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> means;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <file> <signature file> <public key file> [benchmark flags]\n", argv[0]);
    return 2;
  }
  data_path = argv[1];
  signature_path = argv[2];
  public_key_path = argv[3];
  std::vector<char*> rest{argv[0]};
  for (int i = 4; i < argc; ++i) rest.push_back(argv[i]);
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto ours = reporter.means.find("BM_TarnweyStreamingVerify");
  const auto theirs = reporter.means.find("BM_MinisignCommand");
  // A skipped or filtered-out benchmark leaves no mean, and a zero divisor is refused here as
  // well.
  if (ours == reporter.means.end() || theirs == reporter.means.end() || theirs->second <= 0) {
    std::printf("ratio: unavailable (a benchmark failed)\n");
    return 1;
  }
  std::printf("tarnwey verify mean: %.1f ms, minisign -V mean: %.1f ms\n", ours->second, theirs->second);
  std::printf("ratio (tarnwey / minisign -V, below 1 is faster): %.3f\n", ours->second / theirs->second);
  return 0;
}
