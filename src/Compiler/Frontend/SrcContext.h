// SrcContext: the compilation context of the one compile in progress,
// reached through gContext (null between compiles).
// So far only what the symbol tables use: it registers itself as gContext and
// records which merged source units the compile's look-ups meet.
#pragma once

#include "Compiler/SymbolTable/SymbolTable.h"
#include "Universal/assertToDebugStr.h"

class SrcContext;

inline SrcContext* gContext = nullptr;

class SrcContext {
 public:
  // Only one context may exist at a time.
  SrcContext() {
    QX_ASSERT(nullptr == gContext);
    gContext = this;
  }
  virtual ~SrcContext() {
    if (gContext == this) gContext = nullptr;
  }
  SrcContext(SrcContext const&) = delete;
  SrcContext& operator=(SrcContext const&) = delete;

  // Marks the unit as used by this compile; null is ignored.
  void RecordDependency(SourceUnitDependencyLink* link) {
    if (link) link->Touch();
  }
};
