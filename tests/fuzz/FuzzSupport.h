// Shared by the fuzz targets: an assertion becomes an abort (so the fuzzer
// keeps the input as a crash, and an -O2 host would have died there too),
// the input as the NUL-terminated text every compile stage reads, and the
// forked child a script runs in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A script's run budget in the run targets: run time, seen at the host's
// yields, then wall time.
constexpr uint64_t kFuzzRunBudgetNs = 50000000;
constexpr unsigned kFuzzRunSeconds = 5;

// Installs the aborting assertion handler; call once, before any input.
void FuzzAbortOnAssertion();

// The input up to its first NUL byte, as the engine takes a source.
std::string FuzzSourceText(uint8_t const* data, size_t size);

// Runs child in a forked process (it must end with _exit) and waits for it.
// An end other than exit status 0 or the wall-time alarm is a finding: the
// status is said on standard error and the process aborts.
void FuzzForkAndWait(std::function<void()> const& child);
