// Front-end symbol utilities (see SymbolUtilities.h).
#include "Compiler/Frontend/SymbolUtilities.h"

#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {
unsigned int CurrentLine() { return static_cast<unsigned int>(current_line()); }

bool NotEmpty(MethodList const& list) { return list && list->size() > 0; }

void CollectClassMemberNames(ModuleSymbol* module, StringSet& names) {
  TypeSymbolIterator types = module->IterateTypes();
  while (types.Next()) {
    if (!types.Value()->IsA(Symbol::kClass)) continue;
    SymbolTableIterator members(&static_cast<ClassSymbol*>(types.Value())->mMembers);
    while (members.Next())
      if (members.Value()->IsA(Symbol::kMethod) || members.Value()->IsA(Symbol::kConstant))
        names.Add(members.Value()->Name());
  }
  ModuleSymbolIterator modules = module->IterateModules();
  while (modules.Next()) CollectClassMemberNames(modules.Value(), names);
}

// Whether some class of the compile has a method or a constant of the name:
// only then can a walk up a class's parents find one. Gathered once, as a
// walk per declaration would cost a long chain of classes its length each.
bool SomeClassDeclares(string const& name) {
  if (!gContext->mClassMemberNames) {
    gContext->mClassMemberNames = std::make_shared<StringSet>();
    Symbol* root = gContext->blocks.Root();
    if (root && root->IsA(Symbol::kModule))
      CollectClassMemberNames(static_cast<ModuleSymbol*>(root), *gContext->mClassMemberNames);
  }
  return gContext->mClassMemberNames->Contains(name);
}

// The number of the first clash of name in the current scope, or 0.
int FirstClash(string const& name) {
  LocalSymbolTable* current = gContext->mSymbols;
  QX_ASSERT(current);
  LocalSymbolTable* found = nullptr;
  VariableSymbol* variable = nullptr;
  if (current->LookupVariable(name, &found, &variable)) {
    QX_ASSERT(found);
    if (found == current || found->Root() == current->Root()) return kDuplicateLocalName;
  }
  BlockContextList const& blocks = gContext->blocks;
  if (blocks.CurrentMethod()) {
    // Inside a method only local names can clash.
    return current->LookupConstant(name) ? kNameClashesWithConstant : 0;
  }
  bool methodScope = current->IsMethodTable();
  // A class body's own table is its initialiser's method table, right inside
  // the class's object table; tables of methods and accessors open inside it.
  bool classBody = methodScope && current->mNext && current->mNext->IsObjectTable();
  if (Symbol* cls = blocks.CurrentClass()) {
    if (!methodScope || classBody) {
      ClassSymbol* classSymbol = static_cast<ClassSymbol*>(cls);
      if (classSymbol->LookupEvent(name)) return kNameClashesWithEvent;
      bool declared = SomeClassDeclares(name);
      if (declared && NotEmpty(classSymbol->LookupMethods(name, kNormalMethods)))
        return kNameClashesWithClassMethod;
      // A property named like a constant of the class would leave a use of
      // the name to whichever look-up runs first.
      if (declared && classSymbol->LookupConstant(name)) return kNameClashesWithConstant;
    }
  }
  if (Symbol* mod = blocks.CurrentModule()) {
    if (!methodScope && !current->IsObjectTable()) {
      ModuleSymbol* module = static_cast<ModuleSymbol*>(mod);
      if (NotEmpty(module->LookupMethodsRecursive(name, kNormalMethods)))
        return kNameClashesWithModuleMethod;
      if (module->LookupType(name)) return kNameClashesWithType;
      if (module->LookupModule(name)) return kNameClashesWithModule;
      if (module->LookupConstant(name)) return kNameClashesWithConstant;
    }
  }
  return 0;
}

// The variable a name denotes in the open scopes, and the table holding it.
VariableSymbol* LookupCurrent(SemBase* ident, LocalSymbolTable** tableOut = nullptr) {
  QX_ASSERT(ident);
  QX_ASSERT(gContext);
  QX_ASSERT(gContext->mSymbols);
  LocalSymbolTable* table = nullptr;
  VariableSymbol* variable = nullptr;
  if (!gContext->mSymbols->LookupVariable(ident->toString(), &table, &variable)) return nullptr;
  if (tableOut) *tableOut = table;
  return variable;
}
}  // namespace

int PushSymTable(LocalSymbolTable* syms) {
  QX_ASSERT(gContext);
  QX_ASSERT(syms);
  syms->Activate(gContext->mSymbols, CurrentLine());
  gContext->mSymbols = syms;
  return static_cast<int>(gContext->mLocalTables->AddTable(syms));
}

void PopSymTable() {
  QX_ASSERT(gContext);
  QX_ASSERT(gContext->mSymbols);
  LocalSymbolTable* enclosing = gContext->mSymbols->Deactivate(CurrentLine());
  // Temporaries and declarations always need a current table, so one pop too
  // many leaves the outermost table in place.
  if (enclosing) gContext->mSymbols = enclosing;
}

void AddSymbol(SemBase* sym) {
  QX_ASSERT(sym);
  QX_ASSERT(gContext);
  QX_ASSERT(gContext->mSymbols);
  gContext->mSymbols->AddVariable(sym->toString(), sym->GetType());
}

void VerifyUniqueName(SemBase* ident) {
  QX_ASSERT(ident);
  QX_ASSERT(gContext);
  string const name = ident->toString();
  int code = FirstClash(name);
  if (code) Error(static_cast<CompileErrorCode>(code), ident->Location());
  // Only the parse sees the declarations inside method bodies and blocks;
  // the pre-pass's were refused before the parse began. The name is tested
  // first: it rarely has the generated form, and the table's kind costs a
  // dynamic cast.
  if (code || !IsGeneratedStyleName(name)) return;
  bool parseOnly = gContext->blocks.CurrentMethod() ||
                   dynamic_cast<BlockSymbolTable*>(gContext->mSymbols) != nullptr;
  if (parseOnly) Error(kDuplicateLocalName, ident->Location());
}

SemBase* AddDeclaredName(SemBase* ident) {
  VerifyUniqueName(ident);
  AddSymbol(ident);
  return ident;
}

VariableSymbol* FindLocalVariable(string const& name) {
  QX_ASSERT(gContext);
  QX_ASSERT(gContext->mSymbols);
  LocalSymbolTable* table = nullptr;
  VariableSymbol* variable = nullptr;
  if (!gContext->mSymbols->LookupVariable(name, &table, &variable)) return nullptr;
  QX_ASSERT(table);
  return table->IsMethodTable() ? variable : nullptr;
}

SemBase* FindLocalSymbol(SemBase* ident) {
  QX_ASSERT(ident);
  VariableSymbol* variable = FindLocalVariable(ident->toString());
  if (!variable) return nullptr;
  SemBase* out = SemValue::New(variable->GetAddr(), &ident->Location());
  QX_ASSERT(out);
  return out;
}

void ProhibitSymbolInitialization(SemBase* ident) {
  VariableSymbol* variable = LookupCurrent(ident);
  QX_ASSERT(variable);
  variable->ProhibitInitialization();
}

void ProhibitSymbolFinalization(SemBase* ident) {
  VariableSymbol* variable = LookupCurrent(ident);
  QX_ASSERT(variable);
  variable->ProhibitFinalization();
}

SemBase* FlattenExpression(SemBase* expr, SemBase* code) {
  QX_ASSERT(expr);
  QX_ASSERT(code);
  if (!expr->Code()) return expr;
  TacAddr const* result = expr->GetAddr();
  QX_ASSERT_AT(result != nilTacAddr && !result->IsConstant(), __FILE__, __LINE__,
               "expr->GetAddr() != nilTacAddr and not expr->GetAddr()->IsConstant()");
  SourceLocation location = expr->Location();
  code->Append(expr);
  // expr is used up: its temporaries now belong to code alone, so a chain of
  // n nested operations does not hold n*n copies of them.
  expr->Temporaries()->deleteAll();
  return SemValue::New(result, &location);
}
