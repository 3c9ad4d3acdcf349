// DirectiveForesight: what conditional compilation will make of an #if or
// #elseif condition, asked by the declaration pre-pass before the parse, so
// that it records only the declarations of the branches the parse compiles.
// The compile driver answers it (Compiler, with the compile's own
// conditional compilation); the pre-pass only holds this interface.
#pragma once

#include "Universal/ZORVstring.h"

class DirectiveForesight {
 public:
  // kUnknown: the answer depends on what only the parse knows (a script
  // constant, say), or the condition would be refused; the pre-pass then
  // records every branch of the block.
  enum Outcome { kUnknown, kFalse, kTrue };

  virtual ~DirectiveForesight() = default;
  // condition: the source text after "#if" or "#elseif", without a "Then".
  virtual Outcome Foresee(bool elseIf, string const& condition) = 0;
};
