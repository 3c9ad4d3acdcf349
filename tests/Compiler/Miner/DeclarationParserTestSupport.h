// Helpers of the pre-pass tests: run ParseDeclarations and print the unit it
// yields as declaration text, with assertions turned into test failures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Compiler/CompileTestSupport.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "support/AssertCapture.h"

inline std::unique_ptr<UnitSymbolTable> ParseUnit(std::string const& source,
                                                  CompilerDelegate* delegate = nullptr) {
  return std::unique_ptr<UnitSymbolTable>(
      ParseDeclarations(string(""), string(source.c_str()), delegate));
}

// The unit's declaration text, or "<null>" when the pre-pass failed.
inline std::string UnitText(std::string const& source, CompilerDelegate* delegate = nullptr) {
  AssertCapture capture;
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit(source, delegate);
  if (!unit) return "<null>";
  return unit->MakePrototype().CString();
}

template <class T>
T* Find(SymbolTable const& table, char const* name, int kind) {
  LookupSet set = table.Lookup(string(name));
  while (set.Next())
    if (set.Value()->IsA(kind)) return static_cast<T*>(set.Value());
  return nullptr;
}
