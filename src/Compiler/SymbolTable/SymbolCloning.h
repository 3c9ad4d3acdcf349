// Shared by the container clones and the unit merge: which clone each
// source method became, so property accessors and event handlers can be
// pointed at the copies.
#pragma once

#include "Compiler/SymbolTable/MemberSymbols.h"

class ClonedMethods {
 public:
  void Add(MethodSymbol const* source, MethodSymbol* clone);
  // The clone made of source, or null when it was not cloned here.
  MethodSymbol* CloneOfMethod(MethodSymbol const* source) const;
  // Points clone's getter and setter at the copies of source's.
  void RelinkAccessors(PropertySymbol const* source, PropertySymbol* clone) const;

 private:
  SimpleVector<MethodSymbol const*> mSources;
  SimpleVector<MethodSymbol*> mClones;
};
