// Enumerations in translation: the declaration makes no code. Its lines are
// checked against the symbols the pre-pass made (duplicate names, integer
// element and member types), and a member whose value names a constant takes
// that constant's value, the members after it counting on from there (the
// pre-pass reads literals only). EnumName.Member becomes the member's
// constant.
#include "Compiler/Frontend/Enums.h"

#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// The member lines seen so far in the open enum: each default member is the
// previous member's value plus one.
struct OpenEnum {
  EnumSymbol* symbol = nullptr;
  SrcContext const* compile = nullptr;
  bool hasPrevious = false;
  IRValue previous;
};
OpenEnum sOpen;

bool IsWide(EnumSymbol const* theEnum) { return theEnum->InstanceType().StorageSize() == 8; }

IRValue Successor(EnumSymbol const* theEnum, IRValue value) {
  if (IsWide(theEnum))
    value.uSInt64 = static_cast<int64_t>(static_cast<uint64_t>(value.uSInt64) + 1u);
  else
    value.uSInt32 = static_cast<int32_t>(static_cast<uint32_t>(value.uSInt32) + 1u);
  return value;
}

// An integer constant as a value of the enum's element type.
IRValue MemberValue(EnumSymbol const* theEnum, SemBase* constant) {
  long long whole = constant->GetValue().AsSInt64(constant->GetType());
  return IsWide(theEnum) ? IRValue::SInt64(whole) : IRValue::SInt32(static_cast<long>(static_cast<int32_t>(whole)));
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
    sOpen = OpenEnum();
    sOpen.symbol = static_cast<EnumSymbol*>(declared);
    sOpen.compile = gContext;
  } else {
    // Another declaration of the name came first; this one was not kept.
    Error(kDuplicateLocalName, ident->Location());
  }
  if (typeNode) {
    IRDataType type = typeNode->GetType();
    if (!type.IsInteger()) Error(kCompileError113, typeNode->Location());
    else if (type.Declaration()) Error(kCompileError114, typeNode->Location());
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
  if (member->SourceLine() != ident->Location().mStartLine) {
    // The name is declared again further down; the later member holds it.
    Error(kDuplicateLocalName, ident->Location());
    return ident;
  }
  bool tracked = sOpen.symbol == theEnum && sOpen.compile == gContext;
  if (value && value->IsConstant()) {
    if (!value->GetType().IsInteger()) {
      Error(kCompileError113, value->Location());
      return ident;
    }
    member->SetValue(MemberValue(theEnum, value));
  } else if (!value && tracked && sOpen.hasPrevious) {
    member->SetValue(Successor(theEnum, sOpen.previous));
  }
  if (tracked) {
    sOpen.hasPrevious = true;
    sOpen.previous = member->GetValue();
  }
  return ident;
}

// enum_definition = ... opt_enum_values "End" "Enum" EOL
SemBase* CompileEndEnum(SemBase* ident) {
  QX_ASSERT(gContext && ident);
  if (Symbol* open = gContext->blocks.CurrentEnum()) gContext->blocks.Leave(open);
  sOpen = OpenEnum();
  return SemCode::New(IRDataType(), &ident->Location());
}

// reference = IDENTIFIER "." IDENTIFIER [ "(" args ")" ]   where the first names an enum
SemBase* EnumScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                         FunctionResultMode mode) {
  QX_ASSERT(gContext && expr && ident);
  EnumSymbol* theEnum = EnumOf(expr);
  ConstantSymbol* member = theEnum ? theEnum->LookupConstant(ident->toString()) : nullptr;
  CompileErrorCode why = kCompileError11;
  if (member) {
    if (arguments) why = kCompileError6;
    else if (value) why = kCompileError115;
    else if (mode == kProhibitFunctionResult) why = kCompileError15;
    else {
      TacAddr const* literal = gContext->GetLiteral(member->GetValue(), member->GetType());
      QX_ASSERT(literal);
      return SemValue::New(literal, &ident->Location());
    }
  }
  return ExtensionLookup(expr, ident, arguments, value, mode, why);
}
