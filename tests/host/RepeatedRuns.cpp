// Runs scripts many times in one host process, one after another in turn,
// and checks that memory stays flat: every run of a script prints what its
// first run printed, and after the last run the heap in use and the count of
// live host objects are within a small margin of what they were after the
// warm-up runs.
// usage: repeated_runs PLUGIN RUNS SCRIPT...
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostObjects.h"
#include "host/PluginSession.h"
#include "support/ReadFile.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
// Counts the allocator's per-thread cache as in use: run with it off
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=0), or it shows as growth.
size_t HeapInUse() { return mallinfo2().uordblks; }
#endif

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: repeated_runs PLUGIN RUNS SCRIPT...\n";
    return 2;
  }
  std::string error;
  if (!LoadPlugin(argv[1], &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  int runs = atoi(argv[2]);
  std::vector<std::string> names(argv + 3, argv + argc), sources, firsts(names.size());
  for (std::string const& name : names) sources.push_back(ReadFile(name));
  int const warmUp = 20 * int(names.size());
  constexpr size_t kMargin = 64 * 1024;

  std::string output;
  bool failed = false;
  size_t current = 0;
  ScriptEvents events;
  events.print = [&](std::string const& text) { output += text + "\n"; };
  events.compileError = [&](unsigned, int number, std::string const&) {
    std::cerr << names[current] << ": compile error " << number << "\n";
    failed = true;
  };
  events.runtimeError = [&](unsigned, std::string const& cls, std::string const&) {
    std::cerr << names[current] << ": runtime error " << cls << "\n";
    failed = true;
  };
  size_t warm = 0;
  int objects = 0;
  for (int run = 1; run <= runs && !failed; ++run) {
    current = size_t(run - 1) % names.size();
    output.clear();
    {
      // A new object and a new compile every time: the whole road is repeated.
      ScriptSession session(events);
      session.SetSource(sources[current]);
      session.Run();
    }
    if (size_t(run) <= names.size()) firsts[current] = output;
    if (output != firsts[current]) {
      std::cerr << "run " << run << " of " << names[current] << " printed differently:\n" << output;
      return 1;
    }
    if (run == warmUp) {
      warm = HeapInUse();
      objects = HostLiveObjectCount();
    }
  }
  if (failed) return 1;
  size_t last = HeapInUse();
  std::cout << runs << " runs of " << names.size() << " script(s); heap after warm-up " << warm
            << ", at the end " << last << "\n";
  if (last > warm + kMargin || HostLiveObjectCount() != objects) {
    std::cerr << "memory grew: " << (long long)(last - warm) << " bytes, host objects " << objects << " -> "
              << HostLiveObjectCount() << "\n";
    return 1;
  }
  return 0;
}
