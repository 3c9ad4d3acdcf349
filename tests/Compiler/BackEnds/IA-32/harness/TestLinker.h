// TestLinker: lays the functions of a CodeModule into one executable block
// (mapped read-write, filled, fix-ups resolved, then made read+execute) and
// resolves calls, globals, function addresses and literals against the
// module's own functions, stubs given by name, and a zeroed globals area.
// CallChecked calls generated code through a thunk that fills EBX, ESI, EDI
// and EBP with patterns and reports whether they survived.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Compiler/BackEnds/codestorage.h"

class TestLinker {
 public:
  TestLinker() = default;
  ~TestLinker();
  TestLinker(TestLinker const&) = delete;
  TestLinker& operator=(TestLinker const&) = delete;

  // A name that calls, globals or function addresses resolve to.
  void AddSymbol(std::string const& name, void* address) { mSymbols[name] = address; }
  // Links the module; false (with mError set) when a name stays unresolved.
  bool Link(CodeModule& module);

  void* Function(std::string const& name) const;
  // The address of a global laid out by the linker (or given by AddSymbol).
  void* Global(std::string const& name) const;
  template <class F>
  F FunctionAs(std::string const& name) const {
    return reinterpret_cast<F>(Function(name));
  }

  std::string mError;

 private:
  bool Resolve(std::string const& name, uint32_t* address) const;

  unsigned char* mCode = nullptr;
  size_t mCodeSize = 0;
  std::vector<uint64_t> mGlobalData;  // 8-byte aligned backing store
  std::map<std::string, void*> mSymbols;
  std::map<std::string, uint32_t> mFunctions;  // name -> offset in mCode
  std::map<std::string, void*> mGlobals;
  std::vector<std::string> mLiterals;  // kept alive for the literal fix-ups
};

struct CheckedCall {
  uint32_t eax = 0;
  uint32_t edx = 0;
  bool calleeSavedIntact = false;  // EBX, ESI, EDI, EBP as the thunk set them
  uint32_t argumentBytesPopped = 0;  // by the callee (stdcall), 0 for cdecl
};

// Calls fn with 32-bit arguments (first argument at the lowest address) and
// ESP 16-byte aligned at the call.
CheckedCall CallChecked(void* fn, std::vector<uint32_t> const& args);
