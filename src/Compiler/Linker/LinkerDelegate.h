// LinkerDelegate: how a link reports progress and failure to whoever asked
// for it. The defaults never stop a link and ignore failures.
#pragma once

#include "Universal/ZORVstring.h"

class LinkerDelegate {
 public:
  virtual ~LinkerDelegate() = default;
  // True asks the linker to stop.
  virtual bool LinkerProgress() { return false; }
  // The first failure of a link, as "Linker failed with error #<code> <text>".
  virtual void LinkerFailed(string message) { (void)message; }
};
