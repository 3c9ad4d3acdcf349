// Type expressions of "As" clauses: built-in and declared type names, names
// reached through module paths, and array types with their ranks. A type that
// cannot be formed is a compile error, never an assertion: the node keeps a
// usable substitute so translation goes on.
#include "Compiler/Frontend/Parser.h"

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// IRDataType::AsArray takes at most this many.
constexpr long kMaxArrayDimensions = 255;

bool Unusable(IRDataType const& type) { return type.Null() || !type.IsResolved(); }

// The module a type name is looked up in; null in a parse without a global table.
ModuleSymbol* LookupScope() {
  Symbol* module = gContext->blocks.CurrentModule();
  return module ? static_cast<ModuleSymbol*>(module) : nullptr;
}

}  // namespace

SemBase* BasicType(int token) {
  QX_ASSERT(token == kTok_Class || token == kTok_Object);
  bool isClass = token == kTok_Class;
  SemBase* node = SemIdentifier::New(string(isClass ? "Class" : "Object"));
  node->SetType(IRDataType(isClass ? kClassType : kObjectType));
  return node;
}

void RecordTypeDependency(TypeSymbol* typeDecl) {
  QX_ASSERT(typeDecl);
  QX_ASSERT(gContext);
  if (!typeDecl->IsA(Symbol::kClass)) return;
  // Without dependency links there is nothing to mark, and the chain may be
  // as long as the script makes it.
  if (!gContext->RecordsDependencies()) return;
  for (ClassSymbol* c = static_cast<ClassSymbol*>(typeDecl); c; c = c->GetParent())
    gContext->RecordDependency(c->SourceUnit());
}

IRDataType ResolveType(string name) {
  QX_ASSERT(gContext);
  IRDataType type = IRDataType::Lookup(name);
  if (type.IsResolved()) return type;
  ModuleSymbol* module = LookupScope();
  TypeSymbol* found = module ? module->LookupType(name) : nullptr;
  if (!found) return type;
  RecordTypeDependency(found);
  return found->InstanceType();
}

SemBase* CompileType(SemBase* name) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  if (name->IsIdentifier()) name->SetType(ResolveType(name->toString()));
  if (Unusable(name->GetType())) Error(kUnknownType, name->Location());
  return name;
}

SemBase* CompileType(SemBase* typeNamespace, SemBase* name) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  if (!typeNamespace) return CompileType(name);
  ModuleSymbol* module = static_cast<ModuleSymbol*>(gContext->blocks.Root());
  SemBase* part = typeNamespace->IsList() ? typeNamespace->GetContents() : typeNamespace;
  for (; part && module; part = part->GetNext()) {
    module = module->LookupModule(part->toString());
    if (!module) Error(kNameNotFound, part->Location());
    else if (module->GetScope() == MemberSymbol::kPrivate) Error(kPrivateModule, part->Location());
    if (!typeNamespace->IsList()) break;
  }
  // No global table (a bare parse): the first part names no module either.
  if (!gContext->blocks.Root()) Error(kNameNotFound, typeNamespace->Location());
  if (module) {
    TypeSymbol* type = module->LookupType(name->toString());
    if (type) {
      if (type->GetScope() == MemberSymbol::kPrivate) Error(kPrivateType, name->Location());
      name->SetType(type->InstanceType());
    } else {
      Error(kUnknownType, name->Location());
    }
  }
  if (Unusable(name->GetType())) name->SetType(IRDataType(kSInt32Type));
  return name;
}

SemBase* ArrayRank(SemBase* commas) {
  QX_ASSERT(gContext);
  long long rank = 1;
  if (commas) {
    rank = 2;
    if (commas->IsList()) {
      rank = 1;
      for (SemBase* member = commas->GetContents(); member; member = member->GetNext()) ++rank;
    }
  }
  return SemValue::New(gContext->GetLiteral(rank, kSInt32Type), nullptr);
}

SemBase* ArrayType(SemBase* element, SemBase* rank) {
  QX_ASSERT(element);
  QX_ASSERT(rank);
  QX_ASSERT(rank->IsValue() && rank->IsConstant() && rank->GetType().GetMainType() == kSInt32Type);
  long dimensions = rank->GetValue().uSInt32;
  SemBase* node = SemIdentifier::New(element->toString(), element->Location());
  IRDataType type = element->GetType();
  if (dimensions < 1 || dimensions > kMaxArrayDimensions || type.IsArray() ||
      type.GetMainType() == kReferenceType) {
    // Not an array type that can be formed: the element type stands in.
    Error(kUnknownType, element->Location());
    node->SetType(type);
    return node;
  }
  node->SetType(type.AsArray(static_cast<unsigned int>(dimensions)));
  return node;
}
