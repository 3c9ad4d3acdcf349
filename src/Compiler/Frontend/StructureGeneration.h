// What the structure translators share: literals, temporaries, the frame of
// a generated function and the structure a type names. Internal to
// Structures.cpp and StructureFields.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/ZORVstring.h"

namespace structures {

// Where generated code finds a string body's text pointer, byte length and
// encoding tag (the body layout is shared with generated code).
constexpr long kStringBufferOffset = 4;
constexpr long kStringLengthOffset = 12;
constexpr long kStringEncodingOffset = 16;
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(stringStorage, buffer) == kStringBufferOffset, "string body layout");
static_assert(offsetof(stringStorage, length) == kStringLengthOffset, "string body layout");
static_assert(offsetof(stringStorage, encoding) == kStringEncodingOffset, "string body layout");
#endif

inline TacAddr const* Int32(long n) { return gContext->GetLiteral(static_cast<long long>(n), kSInt32Type); }
inline TacAddr const* Text(string const& text) { return gContext->GetLiteral(text); }
inline TacAddr const* Temp(SemBase* code, IRDataType const& type) {
  return code->NewTemp(type, nullptr)->GetAddr();
}

inline void Put(SemBase* code, TacAddr const* argument) {
  code->AddLine(TacOpcode::PutParam, argument, nilTacAddr, nilTacAddr);
}
inline void CallNamed(SemBase* code, string const& linkName, TacAddr const* result) {
  code->AddLine(TacOpcode::Call, Text(linkName), nilTacAddr, result);
}
inline void CallEntry(SemBase* code, long intrinsic, TacAddr const* result) {
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(intrinsic), nilTacAddr, result);
}

inline StructureSymbol* StructureOf(IRDataType type) {
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  TypeSymbol* decl = type.GetMainType() == kStructureType ? type.Declaration() : nullptr;
  return decl && decl->IsA(Symbol::kStructure) ? static_cast<StructureSymbol*>(decl) : nullptr;
}

inline string SwapperName(StructureSymbol* s) { return QualifyName(s->mLinkName, string("EndianSwap")); }
// F.Get, F.Set, F.EndianSwap of a field.
inline string FieldFunctionName(StructureFieldSymbol* field, char const* which) {
  return QualifyName(field->mLinkName, string(which));
}

// The common frame of a generated function: its code, its scope, Enter.
struct Generated {
  SemCode* code;
  Generated(string const& linkName, string const& localName) : code(SemCode::New(IRDataType(), nullptr)) {
    int table = PushSymTable(new MethodSymbolTable(localName));
    code->AddLine(TacOpcode::Enter, Text(linkName), Int32(table), nilTacAddr);
  }
  // The accessor `which` of a field, named after it.
  Generated(StructureFieldSymbol* field, char const* which)
      : Generated(FieldFunctionName(field, which), QualifyName(field->Name(), string(which))) {}
  TacAddr const* Param(IRDataType const& type) {
    TacAddr const* p = Temp(code, type);
    code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, p);
    return p;
  }
  SemCode* Finish(TacAddr const* result) {
    code->AddLine(TacOpcode::Leave, result, nilTacAddr, nilTacAddr);
    PopSymTable();
    // The function's scope holds its temporaries now; the node's list goes.
    code->Temporaries()->deleteAll();
    return code;
  }
};

// A value computed by code before the base's code, so nothing it runs can
// move the storage the base points into.
inline SemBase* ValueFirst(SemBase* rhs, IRDataType const& type, SemBase* code) {
  return CompileRefAs(rhs, type, code);
}

}  // namespace structures
