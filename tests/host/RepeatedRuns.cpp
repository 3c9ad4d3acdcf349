// Runs one script many times in one host process and checks that memory
// stays flat: every run prints the same, and the heap in use after the last
// run is within a small margin of what it was after the warm-up runs.
// usage: repeated_runs PLUGIN SCRIPT RUNS
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/HostObjects.h"
#include "host/PluginSession.h"
#include "support/ReadFile.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
size_t HeapInUse() { return mallinfo2().uordblks; }
#endif

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: repeated_runs PLUGIN SCRIPT RUNS\n";
    return 2;
  }
  std::string error;
  if (!LoadPlugin(argv[1], &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::string source = ReadFile(argv[2]);
  int runs = atoi(argv[3]);
  constexpr int kWarmUp = 20;
  constexpr size_t kMargin = 64 * 1024;

  std::string output, first;
  bool failed = false;
  ScriptEvents events;
  events.print = [&](std::string const& text) { output += text + "\n"; };
  events.compileError = [&](unsigned, int number, std::string const&) {
    std::cerr << "compile error " << number << "\n";
    failed = true;
  };
  events.runtimeError = [&](unsigned, std::string const& cls) {
    std::cerr << "runtime error " << cls << "\n";
    failed = true;
  };
  size_t warm = 0;
  int objects = 0;
  for (int run = 1; run <= runs && !failed; ++run) {
    output.clear();
    {
      // A new object and a new compile every time: the whole road is repeated.
      ScriptSession session(events);
      session.SetSource(source);
      session.Run();
    }
    if (run == 1) first = output;
    if (output != first) {
      std::cerr << "run " << run << " printed differently:\n" << output;
      return 1;
    }
    if (run == kWarmUp) {
      warm = HeapInUse();
      objects = HostLiveObjectCount();
    }
  }
  if (failed) return 1;
  size_t last = HeapInUse();
  std::cout << runs << " runs; heap after warm-up " << warm << ", at the end " << last << "\n";
  if (last > warm + kMargin || HostLiveObjectCount() != objects) {
    std::cerr << "memory grew: " << (last - warm) << " bytes, host objects " << objects << " -> "
              << HostLiveObjectCount() << "\n";
    return 1;
  }
  return 0;
}
