#include "Compiler/Frontend/ExternalDeclarations.h"

#include <algorithm>
#include <vector>

#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Functions.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

SourceLocation CurrentLine() { return SourceLocation(static_cast<unsigned int>(current_line())); }

bool IsKeyword(SemBase* node, char const* word) {
  return node && node->IsIdentifier() && node->toString() == word;
}

bool StartsWithPlugin(string const& library) {
  return library.Length() >= 7 && left(library, 7) == "plugin:";
}

ClassSymbol* OpenClass() {
  Symbol* owner = gContext->blocks.CurrentClass();
  return owner && owner->IsA(Symbol::kClass) ? static_cast<ClassSymbol*>(owner) : nullptr;
}

// The open module when it is a script's module (not the global table).
ModuleSymbol* OpenModule() {
  Symbol* module = gContext->blocks.CurrentModule();
  if (!module || module == gContext->blocks.Root() || !module->IsA(Symbol::kModule)) return nullptr;
  return static_cast<ModuleSymbol*>(module);
}

// The parameters of a method's own Declare: one per name, with the pending role
// (Assigns, Extends) and default value.
void AddDeclaredParameters(MethodSymbol* method, SemBase* parameters) {
  SimpleVector<SemBase*> items = ParameterItems(parameters);
  ParameterSymbol::Role role = ParameterSymbol::kPlain;
  bool hasDefault = false;
  ParameterDefaultValue pendingDefault;
  for (unsigned long i = 0; i < items.size(); ++i) {
    SemBase* item = items[i];
    if (!item->IsIdentifier()) {
      if (item->IsConstant()) {
        pendingDefault = ParameterDefaultValue(item->GetValue(), item->GetType());
        hasDefault = true;
      }
      continue;
    }
    if (IsKeyword(item, "ASSIGNS")) {
      role = ParameterSymbol::kAssigns;
      continue;
    }
    // Extends marks its parameter as method headings do.
    if (IsKeyword(item, "EXTENDS")) {
      role = ParameterSymbol::kExtends;
      continue;
    }
    if (IsKeyword(item, "BYREF") || IsKeyword(item, "BYVAL") || IsKeyword(item, "PARAMARRAY") ||
        IsKeyword(item, "OPTIONAL"))
      continue;
    ParameterSymbol* parameter = new ParameterSymbol(item->toString());
    parameter->SetType(item->GetType());
    parameter->mRole = role;
    if (hasDefault) parameter->SetDefaultValue(pendingDefault);
    method->AddParameter(parameter);
    role = ParameterSymbol::kPlain;
    hasDefault = false;
  }
}

// The selector's own parameter: second, or third for a selector text
// beginning with "#"; last when there are not enough parameters before it.
void AddSelectorParameter(MethodSymbol* method, string const& selector) {
  ParameterSymbol* sel = new ParameterSymbol(string("_sel"));
  sel->SetType(IRDataType(kPtrType));
  sel->SetMode(ParameterSymbol::kOptional);
  unsigned int position = selector.Length() > 0 && selector[0] == '#' ? 2 : 1;
  if (method->CountParameters() > position - 1)
    method->InsertParameter(position, sel);
  else
    method->AddParameter(sel);
}

}  // namespace

// library_spec = IDENTIFIER
SemBase* CompileExternLib(SemBase* ident) {
  QX_ASSERT(gContext);
  QX_ASSERT(gContext->mSymbols);
  QX_ASSERT(ident);
  string name = ident->toString();
  ConstantSymbol* constant = gContext->mSymbols->LookupConstant(name);
  if (!constant) {
    if (ClassSymbol* owner = OpenClass()) constant = owner->LookupConstant(name);
  }
  if (!constant) {
    Symbol* module = gContext->blocks.CurrentModule();
    if (module && module->IsA(Symbol::kModule))
      constant = static_cast<ModuleSymbol*>(module)->LookupConstant(name);
  }
  if (constant && constant->GetType().GetMainType() == kStringType)
    return SemValue::New(gContext->GetLiteral(constant->GetValue(), constant->GetType()), &ident->Location());
  Error(kLibraryNotAString, ident->Location());
  return SemValue::New(gContext->GetLiteral(string()), &ident->Location());
}

// opt_alias = IDENTIFIER STRING_LITERAL
SemBase* CompileExternAlias(SemBase* keyword, SemBase* text) {
  if (!keyword)
    Error(kSyntaxError, CurrentLine());
  else if (!IsKeyword(keyword, "Alias") && !IsKeyword(keyword, "Selector"))
    Error(kSyntaxError, keyword->Location());
  return ConcatList(keyword, text);
}

CompileErrorCode TestExternalType(IRDataType const& declared) {
  IRDataType type = declared.GetMainType() == kReferenceType ? declared.AsElement() : declared;
  switch (type.GetMainType()) {
    case kStringType:
      return kExternalStringType;
    case kArrayType:
      return kExternalArrayType;
    case kObjectType:
    case kVariantType:
      return kExternalObjectType;
    default:
      return kNoCompileError;
  }
}

void TestItemForDeclareLegality(SemBase* item) {
  QX_ASSERT(item);
  CompileErrorCode code = TestExternalType(item->GetType());
  if (code != kNoCompileError) Error(code, item->Location());
}

namespace {

// Steps 2 to 5 of a Declare, each reporting its own error: the library text
// (64 without one), a class member's clash with a property or a constant
// (22), the restricted-mode refusal when asked (132), and the types an
// external function cannot take (49 to 51). Answers the library text.
string CheckExternDeclaration(SemBase* ident, SemBase* library, SemBase* params, SemBase* returnType,
                              bool refuse) {
  // 2. The library text.
  string libraryText;
  if (library && library->IsConstant())
    libraryText = library->GetValue().uString;
  else
    Error(kLibraryNotAString, CurrentLine());
  // 3. A class member may not share a property's or a constant's name.
  if (ClassSymbol* owner = OpenClass()) {
    if (!gContext->blocks.CurrentMethod() &&
        (owner->LookupProperty(ident->toString()) || owner->LookupConstant(ident->toString())))
      Error(kDuplicateLocalName, ident->Location());
  }
  // 4. No external code in restricted compiles.
  if (refuse) Error(kRestrictedDeclare, ident->Location());
  // 5. What an external function cannot take; a plug-in library takes anything.
  if (!StartsWithPlugin(libraryText)) {
    SimpleVector<SemBase*> items = ParameterItems(params);
    for (unsigned long i = 0; i < items.size(); ++i) TestItemForDeclareLegality(items[i]);
    if (returnType) TestItemForDeclareLegality(returnType);
  }
  return libraryText;
}

}  // namespace

// external_method = ("Sub" | "Function") IDENTIFIER ... "Lib" library_spec opt_alias
//                   opt_external_parameters [external_return_type]
SemBase* CompileExternDeclaration(SemBase* ident, SemBase* library, SemBase* alias, SemBase* params,
                                  SemBase* returnType) {
  QX_ASSERT(gContext);
  QX_ASSERT(ident);
  // 1. The link ID: the alias text, else the declared name.
  bool selector = false;
  string linkID;
  if (alias) {
    QX_ASSERT(alias->IsList());
    SemBase* keyword = alias->GetContents();
    selector = keyword && keyword->toString() == "selector";
    SemBase* text = keyword ? keyword->GetNext() : nullptr;
    if (text && text->IsConstant()) linkID = text->GetValue().uString;
  }
  if (linkID.Length() == 0) linkID = ident->toString();
  // 2. to 5.
  string libraryText = CheckExternDeclaration(ident, library, params, returnType, gContext->mRestrictedMode);
  Symbol* method = gContext->blocks.CurrentMethod();
  SemBase* result = SemCode::New(IRDataType(), &ident->Location());
  // 6. Module and class members were declared by the pre-pass.
  if (!method) return result;
  // 7. to 10. The method of a Declare inside a method, in its current table.
  MethodSymbol* external = new MethodSymbol(ident->toString());
  if (selector)
    gContext->mSymbols->ObjCDeclarationMode();
  else
    external->SetDispatchMethod(MethodSymbol::Normal);
  external->SetLinkID(linkID);
  external->SetSourceLibrary(libraryText);
  external->SetExternal(true);
  if (returnType) external->SetReturnType(returnType->GetType());
  AddDeclaredParameters(external, params);
  if (selector) AddSelectorParameter(external, linkID);
  gContext->mSymbols->AddMethod(external);
  gContext->mSymbols->NormalDeclarationMode();
  return result;
}

// --- restricted mode over the pre-pass's declarations

namespace {

// The record retriever every class and interface is declared with (the
// runtime's classes bind theirs to runtime entries).
MethodSymbol* Retriever(Symbol* owner) {
  MethodList retrievers;
  if (owner->IsA(Symbol::kClass))
    retrievers = static_cast<ClassSymbol*>(owner)->MethodDeclarationListOwner::LookupMethods(
        string("__Lookup"), kAllMethods);
  else if (owner->IsA(Symbol::kInterface))
    retrievers = static_cast<InterfaceSymbol*>(owner)->MethodDeclarationListOwner::LookupMethods(
        string("__Lookup"), kAllMethods);
  return retrievers && retrievers->size() > 0 ? (*retrievers)[0] : nullptr;
}

}  // namespace

void RefuseRestrictedExternals(ModuleSymbol* root) {
  QX_ASSERT(gContext);
  QX_ASSERT(root);
  if (!gContext->mRestrictedMode) return;
  std::vector<unsigned int> lines;
  // The root's own methods are the runtime's and the host's.
  ForEachUnitDeclaration(root, [root, &lines](Symbol* symbol, Symbol* owner) {
    if (owner == root || !symbol->IsA(Symbol::kMethod)) return;
    MethodSymbol* method = static_cast<MethodSymbol*>(symbol);
    if (method->External() && method != Retriever(owner)) lines.push_back(method->SourceLine());
  });
  std::stable_sort(lines.begin(), lines.end());
  for (unsigned int line : lines) Error(kRestrictedDeclare, SourceLocation(line));
}

// external_method in restricted mode
void RefuseExternDeclaration(SemBase* ident, SemBase* library, SemBase* params, SemBase* returnType) {
  QX_ASSERT(gContext);
  QX_ASSERT(ident);
  CheckExternDeclaration(ident, library, params, returnType, !RefusedBeforeTheParse(ident));
}

bool RefusedBeforeTheParse(SemBase* name) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  if (!gContext->mRestrictedMode || gContext->blocks.CurrentMethod()) return false;
  string text = name->toString();
  unsigned int line = name->Location().mStartLine;
  MethodSymbol* declared = nullptr;
  if (ClassSymbol* owner = OpenClass())
    declared = owner->LookupMethodDeclaration(text, gContext->mUnitName, line);
  else if (ModuleSymbol* module = OpenModule())
    declared = module->LookupMethodDeclaration(text, gContext->mUnitName, line);
  return declared && declared->External();
}

// --- Ptr memory access

bool IsPotentialPtrMethodName(SemBase* ident) {
  QX_ASSERT(ident);
  // Asked for every member of a Ptr: a name that is no type stays silent here.
  IRDataType type = ResolveType(ident->toString());
  if (!type.IsResolved() || type.Null()) return false;
  return type.IsExternalString() || !type.RefCounted();
}

SemBase* HandlePtrMethodCall(SemBase* expr, SemBase* ident, SemBase* args, SemBase* value,
                             FunctionResultMode mode) {
  QX_ASSERT(expr);
  QX_ASSERT(ident);
  SourceLocation location = expr->Location() + ident->Location();
  if (value && mode == kRequireFunctionResult) Error(kValueRequired, location);
  if (!value && mode == kProhibitFunctionResult) Error(kFunctionCalledAsStatement, location);
  if (gContext->mRestrictedMode) Error(kRestrictedPointerAccess, location);
  SemBase* typed = CompileType(ident);
  QX_ASSERT(typed);
  IRDataType type = typed->GetType();
  bool structure = type.GetMainType() == kStructureType;
  IRDataType resultType = value ? IRDataType() : structure ? type.AsReference() : type;
  SemCode* code = SemCode::New(resultType, &location);
  SemBase* pointer = CompileRefAs(expr, IRDataType(kPtrType), code);
  TacAddr const* offset = nilTacAddr;
  bool first = true;
  for (SemBase* arg = args && args->IsList() ? args->GetContents() : args; arg;
       arg = args->IsList() ? arg->GetNext() : nullptr) {
    if (!first) Error(kTooManyArguments, arg->Location());
    first = false;
    offset = CompileRefAs(arg, IRDataType(kSInt32Type), code)->GetAddr();
  }
  if (value) {
    SemBase* converted = CompileRefAs(value, type, code);
    code->AddLine(TacOpcode::Poke, converted->GetAddr(), offset, pointer->GetAddr());
  } else if (!structure) {
    code->AddLine(TacOpcode::Peek, pointer->GetAddr(), offset, code->GetAddr());
  } else if (offset != nilTacAddr) {
    code->AddLine(TacOpcode::Add, pointer->GetAddr(), offset, code->GetAddr());
  } else {
    code->AddLine(TacOpcode::Store, pointer->GetAddr(), nilTacAddr, code->GetAddr());
  }
  return code;
}
