// Stands for the desktop in a test of what its end does to the service: starts `script` with
// /bin/sh as a contained child through the real supervisor, then marks "started" in the working
// folder and waits to be killed.
//   tarnwey-contained-tree-probe <program folder> <working folder> <script>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/child_process.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  using namespace tarnwey::platform;
  const std::filesystem::path folder = argv[2];
  auto processes = make_child_processes(argv[1]);
  ChildLaunch launch;
  launch.program = "/bin/sh";
  launch.arguments = {"-c", argv[3]};
  launch.working_directory = folder;
  launch.environment = {{"PATH", "/usr/bin:/bin"}};
  launch.input = ChildStream::null_device;
  launch.error = ChildStream::null_device;
  launch.contain_tree = true;
  auto started = processes->start(launch);
  if (!started) return 1;
  if (std::FILE* mark = std::fopen((folder / "started.tmp").c_str(), "w")) std::fclose(mark);
  std::filesystem::rename(folder / "started.tmp", folder / "started");
  while (true) ::pause();
}
