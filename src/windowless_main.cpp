// The Windows program until its window exists: runs start-up's setup step (data folders, settings, shared
// state) and serves the local bridge until the process is ended. The bridge writes its port to bridge.json in
// the data folder, which is how a user or a test finds it. Ends only when the bridge stops.
#include <cstdio>
#include <future>
#include <string>

#include "bridge/runtime.h"
#include "bridge/server.h"
#include "commands/program_state.h"

namespace {

constexpr unsigned IO_THREADS = 2;
constexpr unsigned BLOCKING_THREADS = 4;

void print_error(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

int main() {
  using namespace klangbro;
  const auto folders = resolve_program_folders();
  if (!folders) {
    print_error("the program could not start: " + folders.error());
    return 1;
  }
  const SharedState state = build_program_state(*folders);
  Runtime runtime{IO_THREADS, BLOCKING_THREADS};
  std::promise<std::string> stopped;
  start_bridge(runtime, state.bridge, [&stopped](const std::string& description) { stopped.set_value(description); });
  print_error("the local bridge stopped: " + stopped.get_future().get());
  return 1;
}
