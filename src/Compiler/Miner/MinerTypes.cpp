// Pass 2 of the resolver: every type name the pre-pass recorded is bound to
// the declaration it denotes, looked up from the module that holds the
// declaration, outward through its containers, then as a dotted path from
// the top. A name no module declares stays a named type; later stages
// report it where they need the type.
#include <vector>

#include "Compiler/Miner/Miner.h"
#include "Compiler/Miner/MinerInternal.h"
#include "Universal/assertToDebugStr.h"

namespace {

// The newest own member of that kind, else the containers' outward. Walked in
// a loop: the nesting depth comes from script text.
Symbol* LookupOutward(ModuleSymbol* module, string const& name, int kind) {
  for (ModuleSymbol* m = module; m; m = m->Container()) {
    if (m->IsA(Symbol::kGlobalSymbolTable)) {
      // The global table also sees the public types of its top-level modules.
      if (kind == Symbol::kTypeSymbol) return m->LookupType(name);
      return m->LookupModule(name);
    }
    LookupSet set = m->mMembers.Lookup(name);
    while (set.Next())
      if (set.Value()->IsA(kind)) return set.Value();
  }
  return nullptr;
}

TypeSymbol* LookupTypeByPath(ModuleSymbol* module, string name) {
  TypeSymbol* found = static_cast<TypeSymbol*>(LookupOutward(module, name, Symbol::kTypeSymbol));
  if (found) return found;
  ModuleSymbol* top = module;
  while (top->Container()) top = top->Container();
  int dot;
  while (top && (dot = CharInStr(0, name, '.')) >= 0) {
    top = static_cast<ModuleSymbol*>(LookupOutward(top, left(name, dot), Symbol::kModule));
    name = mid(name, dot + 1);
  }
  if (!top) return nullptr;
  return static_cast<TypeSymbol*>(LookupOutward(top, name, Symbol::kTypeSymbol));
}

}  // namespace

IRDataType ResolveOneType(ModuleSymbol* module, IRDataType type) {
  IRDataType t = type;
  bool reference = false;
  if (t.GetMainType() == kReferenceType) {
    reference = true;
    t = t.AsElement();
  }
  unsigned int dimensions = t.GetDimensions();
  if (dimensions != 0) t = t.AsElement();
  // A reference to a reference or an array of arrays cannot be written.
  if (t.GetMainType() == kReferenceType || t.GetMainType() == kArrayType) return type;
  if (t.IsResolved() || !module) return type;

  TypeSymbol* sym = LookupTypeByPath(module, t.ToString());
  if (!sym) return type;

  IRDataType result = sym->InstanceType();
  // Only plain declared types can be made arrays or references of.
  if (result.GetMainType() == kArrayType || result.GetMainType() == kReferenceType) return type;
  if (dimensions != 0) result = result.AsArray(dimensions);
  if (reference) result = result.AsReference();
  return result;
}

void ResolveParameterType(ModuleSymbol* module, ParameterSymbol* param) {
  QX_ASSERT(param);
  param->SetType(ResolveOneType(module, param->GetType()));
  if (param->GetMode() != ParameterSymbol::kRequired) {
    ParameterDefaultValue value = param->mDefaultValue;
    value.type = ResolveOneType(module, value.type);
    param->mDefaultValue = value;
  }
}

void ResolveMethodTypes(ModuleSymbol* module, TypeSymbol* owner, MethodSymbol* method) {
  QX_ASSERT(method);
  method->SetReturnType(ResolveOneType(module, method->GetReturnType()));
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterSymbol* param = method->GetParameter(i);
    if (param->mRole == ParameterSymbol::kImplicitSelf) {
      // A module method has no self; should one come along, it stays untyped.
      if (owner) param->SetType(owner->InstanceType());
    } else {
      ResolveParameterType(module, param);
    }
  }
}

void ResolveConstantType(ModuleSymbol* module, ConstantSymbol* constant) {
  QX_ASSERT(constant);
  constant->SetType(ResolveOneType(module, constant->GetType()));
}

void ResolvePropertyType(ModuleSymbol* module, PropertySymbol* property) {
  QX_ASSERT(property);
  property->SetType(ResolveOneType(module, property->GetType()));
}

void ResolveFieldType(ModuleSymbol* module, StructureFieldSymbol* field) {
  QX_ASSERT(field);
  field->SetType(ResolveOneType(module, field->GetType()));
}

void ResolveClassTypes(ModuleSymbol* module, ClassSymbol* c) {
  QX_ASSERT(c);
  c->SetSuperclassType(ResolveOneType(module, c->GetSuperclassType()));
  {
    MethodSymbolIterator it = c->IterateMethods();
    while (it.Next()) ResolveMethodTypes(module, c, it.Value());
  }
  {
    PropertySymbolIterator it = c->IterateProperties();
    while (it.Next()) ResolvePropertyType(module, it.Value());
  }
  {
    EventSymbolIterator it = c->IterateEvents();
    while (it.Next()) ResolveMethodTypes(module, c, it.Value());
  }
  {
    ConstantSymbolIterator it = c->IterateConstants();
    while (it.Next()) ResolveConstantType(module, it.Value());
  }
  for (unsigned int i = 0; i < c->CountImplementedInterfaces(); ++i)
    c->ReplaceImplementedInterface(i, ResolveOneType(module, c->GetImplementedInterface(i)));
}

void ResolveInterfaceTypes(ModuleSymbol* module, InterfaceSymbol* i) {
  QX_ASSERT(i);
  MethodSymbolIterator it = i->IterateMethods();
  while (it.Next()) ResolveMethodTypes(module, i, it.Value());
}

void ResolveStructureTypes(ModuleSymbol* module, StructureSymbol* s) {
  QX_ASSERT(s);
  FieldSymbolIterator it = s->IterateFields();
  while (it.Next()) ResolveFieldType(module, it.Value());
}

void ResolveEnumTypes(ModuleSymbol* module, EnumSymbol* e) {
  (void)module;
  QX_ASSERT(e);
  ConstantSymbolIterator it = e->IterateConstants();
  while (it.Next()) it.Value()->SetType(e->InstanceType());
}

void ResolveDelegateTypes(ModuleSymbol* module, DelegateSymbol* d) {
  QX_ASSERT(d);
  ResolveMethodTypes(module, d, d->Invoker());
}

void ResolveModuleTypes(ModuleSymbol* root) {
  QX_ASSERT(root);
  for (ModuleSymbol* module : miner::ModulesDepthFirst(root)) {
    {
      MethodSymbolIterator it = module->IterateMethods();
      while (it.Next()) ResolveMethodTypes(module, nullptr, it.Value());
    }
    {
      PropertySymbolIterator it = module->IterateProperties();
      while (it.Next()) ResolvePropertyType(module, it.Value());
    }
    {
      ConstantSymbolIterator it = module->IterateConstants();
      while (it.Next()) ResolveConstantType(module, it.Value());
    }
    TypeSymbolIterator it = module->IterateTypes();
    while (it.Next()) {
      TypeSymbol* type = it.Value();
      if (type->IsA(Symbol::kClass))
        ResolveClassTypes(module, static_cast<ClassSymbol*>(type));
      else if (type->IsA(Symbol::kInterface))
        ResolveInterfaceTypes(module, static_cast<InterfaceSymbol*>(type));
      else if (type->IsA(Symbol::kStructure))
        ResolveStructureTypes(module, static_cast<StructureSymbol*>(type));
      else if (type->IsA(Symbol::kEnum))
        ResolveEnumTypes(module, static_cast<EnumSymbol*>(type));
      else if (type->IsA(Symbol::kDelegate))
        ResolveDelegateTypes(module, static_cast<DelegateSymbol*>(type));
      else
        QX_ASSERT_AT(false, __FILE__, __LINE__, "unknown type of type");
    }
  }
}
