// Global declarations: GlobalSymbol and the member, type and module symbols
// derived from it, and the global and unit symbol tables.
// So far only the type-symbol skeleton that IRDataType refers to: link names,
// kinds, and a structure's laid-out size.
#pragma once

#include "Compiler/SymbolTable/SymbolTable.h"

// A declaration that can be merged from a source unit.
class GlobalSymbol : public Symbol {
 public:
  using Symbol::Symbol;
};

// A declaration that lives in a container's member table.
class MemberSymbol : public GlobalSymbol {
 public:
  using GlobalSymbol::GlobalSymbol;
};

// A type declaration; its link name is set by the resolver.
class TypeSymbol : public MemberSymbol {
 public:
  bool IsA(int kind) const override { return kind == kTypeSymbol; }
  string mLinkName;

 protected:
  using MemberSymbol::MemberSymbol;
};

class ObjectTypeSymbol : public TypeSymbol {
 public:
  bool IsA(int kind) const override {
    return kind == kObjectTypeSymbol || TypeSymbol::IsA(kind);
  }

 protected:
  using TypeSymbol::TypeSymbol;
};

class ClassSymbol : public ObjectTypeSymbol {
 public:
  explicit ClassSymbol(string const& name) : ObjectTypeSymbol(name) {}
  bool IsA(int kind) const override { return kind == kClass || ObjectTypeSymbol::IsA(kind); }
};

class DelegateSymbol : public TypeSymbol {
 public:
  explicit DelegateSymbol(string const& name) : TypeSymbol(name) {}
  bool IsA(int kind) const override { return kind == kDelegate || TypeSymbol::IsA(kind); }
};

class StructureSymbol : public TypeSymbol {
 public:
  explicit StructureSymbol(string const& name) : TypeSymbol(name) {}
  bool IsA(int kind) const override { return kind == kStructure || TypeSymbol::IsA(kind); }
  // 0 until the resolver lays the structure out.
  unsigned int GetStorageSize() const { return mStorageSize; }
  void SetStorageSize(unsigned int size) { mStorageSize = size; }

  unsigned int mStorageSize = 0;
};

class EnumSymbol : public TypeSymbol {
 public:
  explicit EnumSymbol(string const& name) : TypeSymbol(name) {}
  bool IsA(int kind) const override { return kind == kEnum || TypeSymbol::IsA(kind); }
};
