// Declarations inside code: access-scope words, local constants, Dim and
// Static clauses with their bounds and initial values, and statement blocks.
// Script faults are compile errors with a substitute, so the parse goes on.
#include "Compiler/Frontend/Parser.h"

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Initialization.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// IRDataType::AsArray takes at most this many.
constexpr unsigned long kMaxArrayDimensions = 255;

// Stands in for a reserved word used as a name. The space keeps it out of
// reach of source text, so it can never clash with a real declaration.
char const kPlaceholderName[] = "% bogus";

bool IsPlaceholder(SemBase* name) { return name->toString() == kPlaceholderName; }

// Whether the current module lies directly in the global symbol table. With
// no module open at all there is no container to check against: false.
bool ModuleInGlobalTable() {
  Symbol* module = gContext->blocks.CurrentModule();
  if (!module) return false;
  if (module->IsA(Symbol::kGlobalSymbolTable)) return true;
  // A module not placed in any table yet is nested in nothing either.
  ModuleSymbol* container = static_cast<ModuleSymbol*>(module)->Container();
  return !container || container->IsA(Symbol::kGlobalSymbolTable);
}

}  // namespace

SemBase* CompileScope(int token) {
  QX_ASSERT(gContext);
  QX_ASSERT(token == kTok_Private || token == kTok_Protected || token == kTok_Global ||
            token == kTok_Public);
  if (token == kTok_Private || token == kTok_Protected) return nullptr;
  bool inClass = gContext->blocks.CurrentClass() != nullptr;
  if (token == kTok_Global) {
    if (inClass) Error(kGlobalOnClassMember);
    else if (!ModuleInGlobalTable()) Error(kScopeInNestedModule);
    return nullptr;
  }
  // Public: only a module member nested below the global table's own modules.
  Symbol* module = gContext->blocks.CurrentModule();
  if (!inClass && module && !ModuleInGlobalTable()) Error(kScopeInNestedModule);
  return nullptr;
}

SemBase* CompileReservedIdentifier() {
  QX_ASSERT(gContext);
  Error(kReservedIdentifier);
  return SemIdentifier::New(string(kPlaceholderName));
}

namespace {

// A Const line outside methods declares what the pre-pass recorded there; a
// constant of the name that an earlier compiled Const line of the same
// class, module or top level declared makes this one a duplicate (lines that
// conditional compilation skipped are never met).
void CheckConstantDeclaredOnce(SemBase* name) {
  Symbol* owner = gContext->blocks.CurrentClass();
  if (!owner || !owner->IsA(Symbol::kClass)) owner = gContext->blocks.CurrentModule();
  SymbolTable const* members = nullptr;
  if (owner && owner->IsA(Symbol::kClass)) members = &static_cast<ClassSymbol*>(owner)->mMembers;
  else if (owner && owner->IsA(Symbol::kModule)) members = &static_cast<ModuleSymbol*>(owner)->mMembers;
  if (!members) return;
  string text = name->toString();
  Symbol* declared = members->LookupDeclaration(text, gContext->mUnitName, name->Location().mStartLine);
  if (!declared || !declared->IsA(Symbol::kConstant)) return;
  bool twice = false;
  LookupSet same = members->Lookup(text);
  while (!twice && same.Next())
    twice = same.Value() != declared && gContext->mConstantsDeclared.count(same.Value()) != 0;
  gContext->mConstantsDeclared.insert(declared);
  if (twice) Error(kDuplicateLocalName, name->Location());
}

}  // namespace

SemBase* CompileConst(SemBase* name, SemBase* value) {
  QX_ASSERT(gContext);
  if (!gContext->blocks.CurrentMethod() && name) CheckConstantDeclaredOnce(name);
  if (gContext->blocks.CurrentMethod() && name && value) {
    VerifyUniqueName(name);
    ConstantSymbol* constant = new ConstantSymbol(name->toString());
    constant->SetType(value->GetType());
    if (value->IsConstant()) {
      constant->SetValue(value->GetValue());
    } else {
      IRValue zero;
      zero.uSInt32 = 0;
      constant->SetType(IRDataType(kSInt32Type));
      constant->SetValue(zero);
      Error(kConstantMisuse, value->Location());
    }
    gContext->mSymbols->AddConstant(constant);
  } else if (!value) {
    Error(kNameNotFound);
  }
  return nullptr;
}

SemBase* DeclareOneVar(SemBase* name, SimpleVector<SemBase*>& bounds, SemBase* vartype, SemBase* init) {
  QX_ASSERT(gContext);
  QX_ASSERT(name && vartype);
  IRDataType type = vartype->GetType();
  // A failed type name was reported where it was written; a missing one here.
  if (type.Null()) Error(kUnknownType, name->Location());
  if (type.Null() || !type.IsResolved()) type = IRDataType(kSInt32Type);
  bool array = bounds.size() > 0;
  if (array && (bounds.size() > kMaxArrayDimensions || type.IsArray() ||
                type.GetMainType() == kReferenceType)) {
    Error(kUnknownType, name->Location());
    array = false;
  }
  name->SetType(array ? type.AsArray(static_cast<unsigned int>(bounds.size())) : type);
  // Placeholders skip the clash check: a second reserved word in the same
  // scope is reported as 62 only, not as a duplicate of the first.
  if (IsPlaceholder(name)) AddSymbol(name);
  else AddDeclaredName(name);
  SemBase* reference = CompileLookup(name, nullptr, nullptr, kAllowFunctionResult, kNameNotFound, false);
  if (!array && !init) return reference;
  SemCode* store = SemCode::NewValueWrapper(reference, &name->Location());
  SemBase* value = init ? init : AllocateNewArray(bounds, store);
  AssignToSymbol(reference->GetAddr(), value, store);
  return store;
}

SemBase* CompileDeclaration(SemBase* declnames, SemBase* vartype, SemBase* init) {
  QX_ASSERT(gContext);
  QX_ASSERT(declnames && vartype);
  SemCode* result = SemCode::New(IRDataType(), nullptr);
  // Computed once, before the variables: every name receives the same value.
  if (init && init->GetAddr() != nilTacAddr && !(init->Code() && init->GetAddr()->IsConstant()))
    init = FlattenExpression(init, result);
  SemBase* group = nullptr;
  SimpleVector<SemBase*> bounds;
  auto finish = [&]() {
    if (!group) return;
    SemBase* declared = DeclareOneVar(group, bounds, vartype, init);
    if (declared && declared->Code()) result->Append(declared);
  };
  SemBase* member = declnames->IsList() ? declnames->GetContents() : declnames;
  for (; member; member = declnames->IsList() ? member->GetNext() : nullptr) {
    if (member->IsIdentifier()) {
      finish();
      group = member;
      bounds.deleteAll();
    } else if (group) {
      bounds.push_back(member);
    }
  }
  finish();
  return result;
}

SemBase* CompileNewObjectDeclaration(SemBase* declnames, SemBase* vartype, SemBase* args) {
  QX_ASSERT(gContext);
  QX_ASSERT(declnames && vartype);
  if (declnames->IsList()) {
    unsigned long names = 0;
    SourceLocation extra;
    for (SemBase* member = declnames->GetContents(); member; member = member->GetNext()) {
      if (!member->IsIdentifier()) continue;
      if (++names == 2) extra = member->Location();
      else if (names > 2) extra = extra + member->Location();
    }
    if (names > 1) Error(kNewDeclaresSeveralNames, extra);
  }
  // The pre-pass reads no type from "As New T": a module variable declared so
  // takes the type of its New here, before anything stores into it.
  Symbol* module = gContext->blocks.CurrentModule();
  SemBase* first = declnames->IsList() ? declnames->GetContents() : declnames;
  if (module && first && first->IsIdentifier() && !gContext->blocks.CurrentMethod() &&
      !gContext->blocks.CurrentClass()) {
    Symbol* declared = static_cast<ModuleSymbol*>(module)->LookupDeclaration(
        first->toString(), gContext->mUnitName, first->Location().mStartLine);
    if (declared && declared->IsA(Symbol::kProperty)) {
      PropertySymbol* property = static_cast<PropertySymbol*>(declared);
      if (property->GetType().Null()) property->SetType(vartype->GetType());
    }
  }
  return CompileDeclaration(declnames, vartype, CompileNew(vartype, args, true));
}

SemBase* CompileStaticDeclaration(SemBase* decls) {
  QX_ASSERT(gContext);
  QX_ASSERT(decls);
  SemBase* result = decls;
  if (decls->Code()) {
    SemCode* once = SemCode::New(IRDataType(), &decls->Location());
    // Static like the variables: starts false, keeps its value between calls.
    SemBase* done = once->NewTemp(IRDataType(kBooleanType), nullptr);
    TacAddr const* skip = NewLabel();
    once->AddLine(TacOpcode::IfNEI, done->GetAddr(), gTacFalse, skip);
    once->AddLine(TacOpcode::Store, gTacTrue, nilTacAddr, done->GetAddr());
    once->Append(decls);
    once->AddLine(TacOpcode::Label, skip, nilTacAddr, nilTacAddr);
    result = once;
  }
  gContext->mSymbols->NormalStorageMode();
  return CompileDebugEntry(result);
}

SemBase* CompileStatementBlock(SemBase* statements) {
  QX_ASSERT(gContext);
  SemCode* block = SemCode::New(IRDataType(), nullptr);
  // Exit, Continue, GoTo and Return skip the block's end; its entry releases
  // what such a jump left behind on an earlier pass.
  InitializeBlockSymbols(gContext->mSymbols, block);
  if (statements) block->Append(statements);
  FinalizeSymbols(gContext->mSymbols, block);
  PopSymTable();
  return block;
}
