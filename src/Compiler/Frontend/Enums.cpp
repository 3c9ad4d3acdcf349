// Enumerations in translation: the declaration makes no code. Its lines are
// checked against the symbols the pre-pass made (duplicate names, integer
// element and member types). EnumName.Member becomes the member's constant;
// a member whose value names a constant takes that constant's value, the
// members after it counting on from there.
#include "Compiler/Frontend/Enums.h"

#include <cstdint>
#include <vector>

#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

bool IsWide(EnumSymbol const* theEnum) { return theEnum->InstanceType().StorageSize() == 8; }

// The module whose members hold the enumeration. Walked with a list of
// pending modules: nesting depth comes from script text.
ModuleSymbol* DeclaringModule(EnumSymbol const* theEnum) {
  std::vector<ModuleSymbol*> pending{static_cast<ModuleSymbol*>(gContext->blocks.Root())};
  while (!pending.empty()) {
    ModuleSymbol* module = pending.back();
    pending.pop_back();
    TypeSymbolIterator types = module->IterateTypes();
    while (types.Next())
      if (types.Value() == theEnum) return module;
    ModuleSymbolIterator inner = module->IterateModules();
    while (inner.Next()) pending.push_back(inner.Value());
  }
  return nullptr;
}

// The member's value. A member written with a constant's name, and each
// default member after it, carries that name from the pre-pass, its numeric
// part the distance from the constant; the name is looked up here, so a use
// translated before the declaration gets the same value. The name means
// what it means at the declaration, wherever the member is used.
IRValue MemberValue(EnumSymbol const* theEnum, ConstantSymbol const* member) {
  IRValue value = member->GetValue();
  if (value.uString.Length() == 0) return value;
  ModuleSymbol* module = DeclaringModule(theEnum);
  ConstantSymbol const* named = module ? module->LookupConstant(value.uString) : nullptr;
  // A name that is no integer constant was reported at the member's line.
  uint64_t base = 0;
  if (named && named->GetType().IsInteger())
    base = static_cast<uint64_t>(named->GetValue().AsSInt64(named->GetType()));
  IRValue resolved;
  if (IsWide(theEnum))
    resolved.uSInt64 = static_cast<int64_t>(base + static_cast<uint64_t>(value.uSInt64));
  else
    resolved.uSInt32 = static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(value.uSInt32));
  return resolved;
}

EnumSymbol* EnumOf(SemBase* expr) {
  TypeSymbol* decl = expr->GetType().Declaration();
  return decl && decl->IsA(Symbol::kEnum) ? static_cast<EnumSymbol*>(decl) : nullptr;
}

}  // namespace

// enum_definition = "Enum" IDENTIFIER opt_enum_type EOL enum_begin ...
SemBase* CompileEnum(SemBase* ident, SemBase* typeNode) {
  QX_ASSERT(gContext && ident);
  Symbol* module = gContext->blocks.CurrentModule();
  Symbol* declared =
      module ? static_cast<ModuleSymbol*>(module)->LookupDeclaration(
                   ident->toString(), gContext->mUnitName, ident->Location().mStartLine)
             : nullptr;
  if (declared && declared->IsA(Symbol::kEnum)) {
    gContext->blocks.Enter(declared);
  } else {
    // Another declaration of the name came first; this one was not kept.
    Error(kDuplicateLocalName, ident->Location());
  }
  if (typeNode) {
    IRDataType type = typeNode->GetType();
    if (!type.IsInteger()) Error(kEnumTypeNotInteger, typeNode->Location());
    else if (type.Declaration()) Error(kEnumTypeHasDeclaration, typeNode->Location());
  }
  return ident;
}

// enum_value = IDENTIFIER [ ( "=" | ":=" ) constant ] EOL
SemBase* CompileEnumValue(SemBase* ident, SemBase* value) {
  QX_ASSERT(gContext && ident);
  Symbol* open = gContext->blocks.CurrentEnum();
  if (!open) return ident;
  EnumSymbol* theEnum = static_cast<EnumSymbol*>(open);
  ConstantSymbol* member = theEnum->LookupConstant(ident->toString());
  if (!member) return ident;
  // The name is declared again further down; the later member holds it.
  // The line's value is checked all the same.
  if (member->SourceLine() != ident->Location().mStartLine) Error(kDuplicateLocalName, ident->Location());
  // A name that is no constant was reported (126) where the grammar read it.
  if (value && value->IsConstant() && !value->GetType().IsInteger())
    Error(kEnumTypeNotInteger, value->Location());
  return ident;
}

// enum_definition = ... opt_enum_values "End" "Enum" EOL
SemBase* CompileEndEnum(SemBase* ident) {
  QX_ASSERT(gContext && ident);
  if (Symbol* open = gContext->blocks.CurrentEnum()) gContext->blocks.Leave(open);
  return SemCode::New(IRDataType(), &ident->Location());
}

// reference = reference "." IDENTIFIER [ "(" args ")" ]   where the first names an enum
SemBase* EnumScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                         FunctionResultMode mode) {
  QX_ASSERT(gContext && expr && ident);
  EnumSymbol* theEnum = EnumOf(expr);
  ConstantSymbol* member = theEnum ? theEnum->LookupConstant(ident->toString()) : nullptr;
  CompileErrorCode why = kNameNotFound;
  if (member) {
    if (arguments) why = kTooManyArguments;
    else if (value) why = kConstantMisuse;
    else if (mode == kProhibitFunctionResult) why = kVariableUsedAsStatement;
    else {
      TacAddr const* literal = gContext->GetLiteral(MemberValue(theEnum, member), member->GetType());
      QX_ASSERT(literal);
      return SemValue::New(literal, &ident->Location());
    }
  }
  return ExtensionLookup(expr, ident, arguments, value, mode, why);
}
