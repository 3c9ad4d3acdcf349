// The engine's compile road for tests and the qxc driver program: the
// pre-pass over the text, the merge into a fresh global table, the resolver,
// restricted mode and Compiler::Compile with the engine's settings (intrinsic
// link names, target constants, IA-32). The text gets the newline the engine
// appends. Links the translators.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/compiler.h"

struct RoadError {
  int number;
  unsigned int line;  // as reported, counted from 0
  std::vector<std::string> parameters;
};


struct RoadResult {
  std::vector<RoadError> errors;
  std::string tac;        // the main body's TAC in its stable text form
  bool prepassOk = true;  // the pre-pass yielded a unit table
  bool compiled = false;  // Compile returned a module
  Ref<CodeModule> module;
  uint32_t processorFamily = 0;
  std::vector<std::string> failures;  // CompilerFailed messages
};

// Fills a Compiler as the engine's compile step does (without the delegate).
void ApplyEngineSettings(Compiler& compiler);

// Runs the road over text; adjust may change the settings before Compile.
// runtime, when given, is declared first as a unit of its own and not
// compiled, as the engine declares its runtime classes.
RoadResult RunRoad(std::string const& text,
                   std::function<void(Compiler&)> const& adjust = nullptr,
                   std::string const& runtime = std::string());

// The qxc output of a result: one "LINE: error NUMBER" line per error (LINE
// from 1), then with tac the TAC listing.
std::string QxcOutput(RoadResult const& result, bool tac);
// The qxc exit status: 0 without errors, else 1.
int QxcStatus(RoadResult const& result);
