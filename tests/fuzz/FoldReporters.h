// The context the generated programs run with: the runner's (arguments and
// script name) and the Fold... methods that the differential checks call
// with a folded and a computed result (FoldingChecks.h). Each method
// compares its two results (Doubles and Singles bit for bit, any NaN equal
// to any NaN; strings byte for byte) and keeps those that differ.
#pragma once

#include <string>
#include <vector>

#include "host/HostClassRecords.h"

// A new context object with one reference (the class registered on first
// use), nil when none can be made.
HostObject* NewFoldContext(std::string const& scriptName);

// The checks seen since the last clear, and those whose results differed,
// each as "check TAG: folded A, computed B".
size_t FoldChecksSeen();
std::vector<std::string> const& FoldMismatches();
void ClearFoldChecks();
