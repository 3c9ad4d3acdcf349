// ConstructNodes: the semantic nodes made while one top-level construct (a
// method, a class) is translated serve only to make its code. Once the code
// stands they can go at once (SemBase::EndNodesSince), so that a long source
// holds the nodes of one construct at a time, not of all. Only where nothing
// else can hold one of them: a construct at the top level of a compile
// without errors, with no lookahead token read at its end and no delegate
// stub list begun meanwhile. Relies on the compilation context and the
// parser's lookahead.
#pragma once

#include "Compiler/SemBase.h"

class Symbol;

class ConstructNodes {
 public:
  // Starts watching the nodes made from now on, when the construct about to
  // be translated is at the top level and the compile has no errors so far.
  void Begin();
  // Names the construct watched (its symbol is known only once resolved).
  void Own(Symbol* owner);
  // The construct's code in a node of its own, every other node made since
  // Begin gone, when owner is the construct watched and nothing else can
  // hold one of them; otherwise code as it is. Watching ends either way.
  SemCode* KeepOnlyTheCode(Symbol* owner, SemCode* code);

 private:
  bool mWatching = false;
  Symbol* mOwner = nullptr;
  SemBase::Generation mGeneration{};
  SemCode* mInvokerStubs = nullptr;
};
