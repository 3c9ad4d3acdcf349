// CompilerDelegate: the callbacks through which every stage of a compile
// reports progress and errors, and through which a caller can stop it.
// Every callback has a do-nothing default, so a receiver overrides only what
// it wants. The compile driver itself (Compiler) lives in compiler.h.
#pragma once

#include <cstdint>

#include "Compiler/Frontend/ParserError.h"
#include "Universal/ZORVstring.h"

class CompilerDelegate {
 public:
  // After parser actions that check progress; true stops parsing.
  virtual bool CompilerFrontendProgress(uint32_t line, uint32_t totalLines) {
    (void)line;
    (void)totalLines;
    return false;
  }
  // Not called by the compile described here; true would stop optimisation.
  virtual bool CompilerOptimizerProgress(uint32_t step, uint32_t total) {
    (void)step;
    (void)total;
    return false;
  }
  // After each generated TAC line; true cancels generation.
  virtual bool CompilerBackendProgress(uint32_t line, uint32_t totalLines) {
    (void)line;
    (void)totalLines;
    return false;
  }
  // Once per compile error, synchronously on the compiling thread.
  virtual void CompilerError(CompileError error) { (void)error; }
  // Not called by the compile described here.
  virtual void CompilerFailed(string message) { (void)message; }

 protected:
  // Receivers are owned by their makers, never deleted through this interface.
  ~CompilerDelegate() = default;
};
