// Builders for resolver tests: declarations made by hand into a unit table,
// merged into a global table and resolved as a compile does, and look-ups of
// the merged clones by name.
#pragma once

#include <initializer_list>
#include <vector>

#include "Compiler/Miner/Miner.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

inline IRDataType Ty(SimpleDataType t) { return IRDataType(t); }
inline IRDataType Named(char const* name) { return IRDataType(string(name)); }

inline ParameterSymbol* Param(char const* name, IRDataType type,
                              ParameterSymbol::Role role = ParameterSymbol::kPlain) {
  ParameterSymbol* p = new ParameterSymbol(string(name));
  p->SetType(type);
  p->mRole = role;
  return p;
}

// An instance method gets the implicit self first; dispatch Vtable unless said.
inline MethodSymbol* Method(char const* name, std::initializer_list<IRDataType> params,
                            bool instance = true, IRDataType ret = IRDataType(),
                            MemberSymbol::Scope scope = MemberSymbol::kPublic) {
  MethodSymbol* m = new MethodSymbol(string(name));
  if (instance) m->AddParameter(ParameterSymbol::NewImplicitSelf());
  int n = 0;
  for (IRDataType const& t : params) {
    char pname[] = {'p', char('0' + n++), 0};
    m->AddParameter(Param(pname, t));
  }
  m->SetReturnType(ret);
  m->SetScope(scope);
  m->SetDispatchMethod(instance && scope != MemberSymbol::kPrivate ? MethodSymbol::Vtable
                                                                     : MethodSymbol::Normal);
  return m;
}

inline MethodSymbol* Event(char const* name) {
  MethodSymbol* e = new MethodSymbol(string(name));
  e->AddParameter(ParameterSymbol::NewImplicitSelf());
  e->SetDispatchMethod(MethodSymbol::Event);
  e->SetScope(MemberSymbol::kPrivate);
  return e;
}

inline PropertySymbol* Property(char const* name, IRDataType type, bool custom = false,
                                bool shared = false) {
  PropertySymbol* p = new PropertySymbol(string(name));
  p->SetType(type);
  p->mCustomAccessors = custom;
  p->mShared = shared;
  return p;
}

inline ClassSymbol* Class(char const* name, char const* super = nullptr) {
  ClassSymbol* c = new ClassSymbol(string(name));
  if (super) c->SetSuperclassType(Named(super));
  return c;
}

inline StructureFieldSymbol* Field(char const* name, IRDataType type, uint32_t stringSize = 0) {
  StructureFieldSymbol* f = new StructureFieldSymbol(string(name));
  f->SetType(type);
  f->mStringSize = stringSize;
  return f;
}

// name(upperBound) As element, as the pre-pass records it.
inline StructureFieldSymbol* ArrayField(char const* name, IRDataType element, int32_t upperBound,
                                        uint32_t stringSize = 0) {
  StructureFieldSymbol* f = Field(name, element.AsArray(1), stringSize);
  f->mUpperBound = upperBound;
  return f;
}

inline ConstantSymbol* Constant(char const* name, int32_t value) {
  ConstantSymbol* c = new ConstantSymbol(string(name));
  c->SetType(Ty(kSInt32Type));
  c->SetValue(IRValue::SInt32(value));
  return c;
}

// Methods (events left out) in member order.
template <class Owner>
std::vector<MethodSymbol*> MethodsOf(Owner* owner) {
  std::vector<MethodSymbol*> out;
  MethodSymbolIterator it = owner->IterateMethods();
  while (it.Next()) out.push_back(it.Value());
  return out;
}

template <class T>
T* TypeIn(ModuleSymbol* m, char const* name) {
  return static_cast<T*>(m->LookupType(string(name)));
}

// The declarations of one source unit, merged and resolved on demand.
struct ResolvedUnit {
  UnitSymbolTable unit{string("unit")};
  GlobalSymbolTable global;
  void Resolve(CompilerDelegate* delegate = nullptr) {
    global.MergeUnitSymbols(&unit, string("info"));
    ResolveDeclarations(&global, delegate);
  }
};
