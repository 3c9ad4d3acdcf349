// QXScriptLinkerDelegate: how the script linker learns the addresses of
// functions outside the module (the runtime function table).
#pragma once

#include "Universal/ZORVstring.h"

class QXScriptLinkerDelegate {
 public:
  virtual ~QXScriptLinkerDelegate() = default;
  // The address of a function outside the module; 0 when there is none.
  virtual unsigned long LookupFunctionAddress(string name) = 0;
  // True when name belongs to the outside world, even if it has no address
  // (a runtime entry the host does not supply). A script definition of
  // such a name fails the link.
  virtual bool IsExternalName(string name) { return LookupFunctionAddress(name) != 0; }
};
