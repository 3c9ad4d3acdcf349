// The functions generated for a class or interface and the calls that reach
// its run-time record: the instance initialiser and finaliser, the
// retriever, the registrar of static class data and the record look-ups;
// and the refusal of script names in the generated "__" space, which these
// functions' names live in.
#include "Compiler/Frontend/Classes.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "Compiler/Frontend/ClassSupport.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Finalization.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Initialization.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

using namespace class_support;

// Instance initialiser and finaliser.

string CreateInstanceInitializer(ClassSymbol* theClass, long tableIndex, SemBase* members,
                                 SemBase* classCode) {
  QX_ASSERT(theClass && classCode);
  SemCode* body = NewCode();
  SimpleVector<SemBase*> items = Members(members);
  for (unsigned long i = 0; i < items.size(); ++i)
    if (HasCode(items[i]) && !BlockIsFunction(items[i]->Code())) body->Append(items[i]);
  if (body->Code()->IsEmpty()) return string();

  string linkName = QualifyName(theClass->mLinkName, string("__Init"));
  SemCode* fn = NewCode();
  fn->AddLine(TacOpcode::Enter, Text(linkName), Int32(tableIndex), nilTacAddr);
  SemBase* object = fn->NewTemp(IRDataType(kObjectType), nullptr);
  fn->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, object->GetAddr());
  fn->AddLine(TacOpcode::Baseref, object->GetAddr(), Int32(kObjectFieldsOffset), nilTacAddr);
  SemBase* filtered = FilterTemporaryVariables(body);
  // The field initialisers' temporaries start at zero like any method's
  // locals: a result temporary releases what it held before it is written.
  LocalSymbolTable* table = gContext->mLocalTables->GetTable(static_cast<unsigned long>(tableIndex));
  SimpleVector<VariableSymbol*> variables = VariablesOf(table);
  for (unsigned long i = 0; i < variables.size(); ++i)
    if (variables[i]->GetAddr() != object->GetAddr()) InitializeVariable(variables[i], fn);
  fn->Append(filtered);
  fn->AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr);
  classCode->Append(Sealed(fn));
  return linkName;
}

string CreateInstanceFinalizer(ClassSymbol* theClass, SemBase* classCode) {
  QX_ASSERT(theClass && classCode);
  // Most classes hold no counted field of their own: no table, names or
  // lines are made for a finaliser nobody gets.
  if (!ClassPropertiesNeedFinalization(theClass)) return string();
  string linkName = QualifyName(theClass->mLinkName, string("__Exit"));
  SemCode* fn = NewCode();
  int table = PushSymTable(new MethodSymbolTable(string("__Exit")));
  fn->AddLine(TacOpcode::Enter, Text(linkName), Int32(table), nilTacAddr);
  SemBase* object = fn->NewTemp(theClass->InstanceType(), nullptr);
  SemCode* fin = NewCode();
  FinalizeClassProperties(theClass, fin);
  string result;
  if (!fin->Code()->IsEmpty()) {
    fn->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, object->GetAddr());
    fn->AddLine(TacOpcode::Baseref, object->GetAddr(), Int32(kObjectFieldsOffset), nilTacAddr);
    fn->Append(fin);
    fn->AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr);
    classCode->Append(Sealed(fn));
    result = linkName;
  }
  PopSymTable();
  return result;
}

// Retrievers, the registrar and record look-ups.

SemBase* CreateClassRetriever(SemBase* name, SemBase* ctbl) {
  QX_ASSERT(gContext);
  QX_ASSERT(name && ctbl);
  string scope = QualifyName(ModuleLinkName(), name->toString());
  string linkName = ClassLookupFunctionLinkName(scope);
  SemCode* code = NewCode();
  int table = PushSymTable(new MethodSymbolTable(string("__Lookup")));
  code->AddLine(TacOpcode::Enter, Text(linkName), Int32(table), nilTacAddr);
  if (!gContext->mStaticClassData) {
    TacAddr const* built = gContext->GetLiteral(static_cast<long long>(gContext->NewLabel()),
                                                kSInt32Type);
    code->AddLine(TacOpcode::IfNEI, ctbl->GetAddr(), gTacZero, built);
    code->AddLine(TacOpcode::Call, Text(QualifyName(scope, string("__ctblinit"))), nilTacAddr,
                  nilTacAddr);
    code->AddLine(TacOpcode::Label, built, nilTacAddr, nilTacAddr);
  }
  code->AddLine(TacOpcode::Leave, ctbl->GetAddr(), nilTacAddr, nilTacAddr);
  PopSymTable();
  return code;
}

SemBase* CreateClassRegistrar(string linkName, SemBase* ctbl) {
  QX_ASSERT(gContext);
  QX_ASSERT(ctbl);
  string name = QualifyName(linkName, string("__ctblinit"));
  gContext->mInitializers.AddEntry(QualifyName(linkName, string("__ctbl")), name);
  SemCode* code = NewCode();
  int table = PushSymTable(new MethodSymbolTable(string("__ctblinit")));
  code->AddLine(TacOpcode::Enter, Text(name), Int32(table), nilTacAddr);
  code->AddLine(TacOpcode::PutParam, ctbl->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(55), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr);
  PopSymTable();
  return code;
}

SemBase* CallLookupFunction(MethodList candidates) {
  QX_ASSERT(candidates && candidates->size() > 0);
  MethodSymbol* retriever = (*candidates)[0];
  QX_ASSERT(retriever);
  return CompileCall(retriever, nullptr, nullptr);
}

namespace {

// A type made without the pre-pass has no declared retriever; its name is
// the same, so the call goes by name.
SemBase* RetrieverCall(MethodList candidates, string const& linkName) {
  if (candidates && candidates->size() > 0) return CallLookupFunction(candidates);
  SemCode* code = SemCode::New(IRDataType(kClassType), nullptr);
  code->AddLine(TacOpcode::Call, Text(ClassLookupFunctionLinkName(linkName)), nilTacAddr,
                code->GetAddr());
  return code;
}

}  // namespace

SemBase* LookupClassRecord(ClassSymbol* theClass) {
  QX_ASSERT(theClass);
  // The retriever is private, so the class's own table holds it.
  return RetrieverCall(OwnMethods(theClass, string("__Lookup")), theClass->mLinkName);
}

SemBase* LookupInterfaceRecord(InterfaceSymbol* theInterface) {
  QX_ASSERT(theInterface);
  return RetrieverCall(theInterface->LookupMethods(string("__Lookup"), kNormalMethods),
                       theInterface->mLinkName);
}

// Names of the generated space.

namespace {

class UnitDeclarationWalk {
 public:
  using Visit = std::function<void(Symbol*, Symbol*)>;
  UnitDeclarationWalk(string const& unit, Visit const& visit) : mUnit(unit), mVisit(visit) {}

  void Module(ModuleSymbol* module) { Table(module->mMembers, module); }

 private:
  bool InUnit(Symbol* symbol) const {
    SourceUnitDependencyLink* unit = symbol->SourceUnit();
    return !unit || unit->UnitID() == mUnit;
  }

  void See(Symbol* symbol, Symbol* owner) {
    if (InUnit(symbol)) mVisit(symbol, owner);
  }

  void Table(SymbolTable const& members, Symbol* owner) {
    SymbolTableIterator it(&members);
    while (it.Next()) Member(it.Value(), owner);
  }

  // Nesting is bounded by the pre-pass's module depth.
  void Member(Symbol* member, Symbol* owner) {
    See(member, owner);
    if (member->IsA(Symbol::kMethod)) {
      MethodSymbol* method = static_cast<MethodSymbol*>(member);
      for (unsigned int i = 0; i < method->CountParameters(); ++i) See(method->GetParameter(i), method);
    } else if (member->IsA(Symbol::kModule)) {
      Module(static_cast<ModuleSymbol*>(member));
    } else if (member->IsA(Symbol::kClass)) {
      Table(static_cast<ClassSymbol*>(member)->mMembers, member);
    } else if (member->IsA(Symbol::kInterface)) {
      Table(static_cast<InterfaceSymbol*>(member)->mMembers, member);
    } else if (member->IsA(Symbol::kStructure)) {
      FieldSymbolIterator fields = static_cast<StructureSymbol*>(member)->IterateFields();
      while (fields.Next()) See(fields.Value(), member);
    } else if (member->IsA(Symbol::kEnum)) {
      ConstantSymbolIterator values = static_cast<EnumSymbol*>(member)->IterateConstants();
      while (values.Next()) See(values.Value(), member);
    }
  }

  string mUnit;
  Visit const& mVisit;
};

bool IsAccessor(Symbol* method) {
  for (char const* c = method->Name().CString(); c && *c; ++c)
    if (*c == '.') return true;
  return false;
}

// The pre-pass closes every class and interface with its retriever, so the
// newest own "__Lookup" is the generated one.
bool IsGeneratedRetriever(Symbol* symbol, Symbol* owner) {
  if (!symbol->IsA(Symbol::kMethod) || !owner || !(symbol->Name() == "__Lookup")) return false;
  MethodDeclarationListOwner* list = nullptr;
  if (owner->IsA(Symbol::kClass)) list = static_cast<ClassSymbol*>(owner);
  else if (owner->IsA(Symbol::kInterface)) list = static_cast<InterfaceSymbol*>(owner);
  if (!list) return false;
  MethodList own = list->MethodDeclarationListOwner::LookupMethods(string("__Lookup"), kAllMethods);
  return own && own->size() > 0 && (*own)[0] == symbol;
}

// Names the pre-pass made itself: retrievers, accessors ("P.Get") with their
// selectors, and the implicit self.
bool IsGeneratedDeclaration(Symbol* symbol, Symbol* owner) {
  if (IsGeneratedRetriever(symbol, owner)) return true;
  if (symbol->IsA(Symbol::kMethod)) return IsAccessor(symbol);
  if (!symbol->IsA(Symbol::kParameter)) return false;
  if (static_cast<ParameterSymbol*>(symbol)->mRole == ParameterSymbol::kImplicitSelf) return true;
  return owner && IsAccessor(owner) && symbol->Name() == "__Selector";
}

}  // namespace

void ForEachUnitDeclaration(ModuleSymbol* root, std::function<void(Symbol*, Symbol*)> const& visit) {
  QX_ASSERT(gContext);
  QX_ASSERT(root);
  UnitDeclarationWalk(gContext->mUnitName, visit).Module(root);
}

void RefuseGeneratedStyleNames(ModuleSymbol* root) {
  std::vector<unsigned int> lines;
  ForEachUnitDeclaration(root, [&lines](Symbol* symbol, Symbol* owner) {
    if (IsGeneratedStyleName(symbol->Name()) && !IsGeneratedDeclaration(symbol, owner))
      lines.push_back(symbol->SourceLine());
  });
  // In source order, as the parse would have met them.
  std::stable_sort(lines.begin(), lines.end());
  for (unsigned int line : lines) Error(kDuplicateLocalName, SourceLocation(line));
}
