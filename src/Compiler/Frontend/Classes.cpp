// Class and interface blocks: the grammar's actions for Class, Inherits,
// Implements, Event and Interface, and the end of a class, which adds the
// functions generated for it (ClassRecords.cpp) in the order the linker and
// the record initialiser rely on. The declarations were made and resolved
// before the parse; these actions find them again by name, unit and line.
// Properties are in Properties.cpp, construction and destruction in
// ObjectLifetime.cpp, member access checks in MemberAccess.cpp and the
// object expressions (New, Self, Me, Super, Is, IsA, Class, Class Of) in
// ObjectExpressions.cpp.
#include "Compiler/Frontend/Classes.h"

#include <climits>
#include <cstdint>

#include "Compiler/Frontend/ClassMetaData.h"
#include "Compiler/Frontend/ClassSupport.h"
#include "Compiler/Frontend/ConstructNodes.h"
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SymbolTable/MethodSignatures.h"
#include "Universal/assertToDebugStr.h"

using namespace class_support;

namespace {

// The nodes of the top-level class being compiled.
ConstructNodes sClassNodes;

// Bytes of the largest instance, header included.
constexpr int32_t kLargestInstance = INT32_MAX;

SemBase* RecordVariable(string const& linkName) {
  return SemValue::New(
      gContext->GetStaticSymbolAddr(IRDataType(kClassType), QualifyName(linkName, string("__ctbl"))),
      nullptr);
}

// The declaration the pre-pass made for a type name written at name.
TypeSymbol* DeclarationOf(SemBase* name) {
  SemBase* type = CompileType(name);
  return type->GetType().Declaration();
}

}  // namespace

// class_begin = (empty)   in: class_definition = "Class" IDENTIFIER EOL class_begin ...
SemBase* CompileClass(SemBase* name) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  sClassNodes.Begin();
  PushSymTable(new ObjectSymbolTable(name->toString()));
  int initTable = PushSymTable(new MethodSymbolTable(string("__Init")));
  TypeSymbol* found = nullptr;
  SemBase* type = CompileType(name);
  if (type->GetType().GetMainType() != kObjectType) {
    Error(kReservedIdentifier, name->Location());
    if (ModuleSymbol* module = OpenModule()) found = module->LookupType(name->toString());
  } else {
    found = type->GetType().Declaration();
  }
  ClassSymbol* theClass = nullptr;
  if (found && found->IsA(Symbol::kClass)) {
    theClass = static_cast<ClassSymbol*>(found);
  } else {
    // Another kind of type holds the name (an interface, a structure): the
    // class cannot be opened for real, but its body still parses.
    Error(kDuplicateLocalName, name->Location());
    theClass = Placeholder<ClassSymbol>(name->toString());
  }
  gContext->blocks.Enter(theClass);
  if (!IsPlaceholder(theClass)) sClassNodes.Own(theClass);
  if (!IsPlaceholder(theClass) && theClass->SourceLine() != name->Location().mStartLine)
    Error(kDuplicateLocalName, name->Location());
  // The class record and the runtime hold an instance's size as an Int32.
  uint64_t instance = uint64_t(theClass->mInstanceSize) + kObjectFieldsOffset;
  if (instance > uint64_t(kLargestInstance))
    ReportTooLarge(instance, uint64_t(kLargestInstance) + 1, name->Location());
  // Cyclic parents were reported (69) and cut by the resolver, once per class.
  return IndexNode(initTable);
}

// inherits_clause = "Inherits" type_name EOL
SemBase* CompileInheritance(SemBase* type, SemBase* extra) {
  QX_ASSERT(gContext);
  QX_ASSERT(type);
  ClassSymbol* theClass = OpenClass();
  QX_ASSERT(theClass);
  if (IsPlaceholder(theClass)) return extra;
  IRDataType written = type->GetType();
  if (written != theClass->GetSuperclassType()) Error(kSuperclassMismatch, type->Location());
  TypeSymbol* declared = written.Declaration();
  if (declared && !declared->IsA(Symbol::kClass)) Error(kInheritsNonClass, type->Location());
  else if (!declared) Error(kNameNotFound, type->Location());
  return extra;
}

// implements_clause = "Implements" type_name EOL
SemBase* CompileImplements(SemBase* type) {
  QX_ASSERT(gContext);
  QX_ASSERT(type);
  ClassSymbol* theClass = OpenClass();
  QX_ASSERT(theClass);
  TypeSymbol* declared = type->GetType().Declaration();
  if (!declared) {
    Error(kNameNotFound, type->Location());
    return nullptr;
  }
  if (!declared->IsA(Symbol::kInterface)) {
    Error(kImplementsNonInterface, type->Location());
    return nullptr;
  }
  if (IsPlaceholder(theClass)) return nullptr;
  InterfaceSymbol* theInterface = static_cast<InterfaceSymbol*>(declared);
  // An interface the parent implements is rebuilt when the class ends.
  ClassSymbol* parent = theClass->GetParent();
  if (parent && parent->ImplementsInterface(declared)) return nullptr;
  // A second line for the same interface: the first one's table fills both
  // of the record's entries for it.
  string pair = AddInterfaceToClassName(theClass->mLinkName, declared->mLinkName);
  if (gContext->mInterfaceImplementations.Contains(pair)) return nullptr;
  gContext->mInterfaceImplementations.Add(pair);
  if (!gContext->mStaticClassData) return CreateInterfaceImplementationInitializer(theInterface, false);
  CreateInterfaceImplementationStaticData(theInterface, false);
  return NewCode();
}

namespace {

// The parent's interfaces, each rebuilt once so the class's overrides reach
// their method tables.
void RebuildInheritedInterfaces(ClassSymbol* parent, SemBase* classCode) {
  SimpleVector<string> seen;
  for (unsigned int i = 0; i < parent->CountImplementedInterfaces(); ++i) {
    TypeSymbol* declared = parent->GetImplementedInterface(i).Declaration();
    if (!declared || !declared->IsA(Symbol::kInterface)) continue;
    bool met = false;
    for (unsigned long j = 0; j < seen.size(); ++j)
      if (seen[j] == declared->mLinkName) met = true;
    if (met) continue;
    seen.push_back(declared->mLinkName);
    InterfaceSymbol* theInterface = static_cast<InterfaceSymbol*>(declared);
    if (gContext->mStaticClassData) CreateInterfaceImplementationStaticData(theInterface, true);
    else classCode->Append(CreateInterfaceImplementationInitializer(theInterface, true));
  }
}

void AppendFunctions(SimpleVector<SemBase*> const& members, SemBase* code) {
  for (unsigned long i = 0; i < members.size(); ++i)
    if (members[i] && BlockIsFunction(members[i]->Code())) code->Append(members[i]);
}

// The record installs the handler where the runtime calls the event with
// the event's arguments: a handler of another shape would read them as
// values of other types. Such a record is reported and dropped; one whose
// event no ancestor declares is left to the record initialiser to report.
void DropMismatchedHandlers(ClassSymbol* theClass) {
  SimpleVector<HandledEvent*>& records = theClass->mHandledEvents;
  for (unsigned long i = records.size(); i-- > 0;) {
    HandledEvent* record = records[i];
    MethodSymbol* handler = record->Handler();
    MethodSymbol* event = nullptr;
    for (ClassSymbol* c = theClass->GetParent(); c && c != theClass && !event; c = c->GetParent())
      event = c->LookupEvent(record->EventName());
    if (!event) continue;
    if (handler->IsInstanceMethod() && SignaturesMatchExactly(handler, event) &&
        handler->GetReturnType() == event->GetReturnType())
      continue;
    SimpleVector<string> texts;
    texts.push_back(record->EventName());
    Error(kArgumentNotAccepted, SourceLocation(handler->SourceLine()), texts);
    delete record;
    records.deleteIdx(i);
  }
}

}  // namespace

// class_definition = "Class" IDENTIFIER EOL class_begin opt_class_members "End" "Class" EOL
SemBase* CompileEndClass(SemBase* name, SemBase* begin, SemBase* members) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  SemCode* code = NewCode();
  SimpleVector<SemBase*> items = Members(members);
  ClassSymbol* theClass = OpenClass();
  QX_ASSERT(theClass);
  if (IsPlaceholder(theClass)) {
    PopSymTable();
    AppendFunctions(items, code);
  } else {
    SemBase* ctbl = RecordVariable(theClass->mLinkName);
    // Script methods named __Init or __Exit are refused (22), so the
    // generated initialiser and finaliser are always the class's own.
    QX_ASSERT(begin && begin->IsConstant());
    string init = CreateInstanceInitializer(theClass, begin->GetValue().uSInt32, members, code);
    PopSymTable();
    string exit = CreateInstanceFinalizer(theClass, code);
    string destructor = LookupDestructorMethod(theClass);
    DropMismatchedHandlers(theClass);
    if (ClassSymbol* parent = theClass->GetParent()) RebuildInheritedInterfaces(parent, code);
    code->Append(CreateClassRetriever(name, ctbl));
    if (!gContext->mStaticClassData) {
      code->Append(CreateClassInitializer(name, theClass, ctbl, init, destructor, exit));
    } else {
      CreateClassStaticData(name, theClass, ctbl, init, destructor, exit);
      code->Append(CreateClassRegistrar(theClass->mLinkName, ctbl));
    }
    AppendFunctions(items, code);
  }
  gContext->blocks.Leave(theClass);
  PopSymTable();
  return sClassNodes.KeepOnlyTheCode(theClass, code);
}

// --- events


// event_declaration = "Event" IDENTIFIER event_scope "(" parameter_list ")" opt_event_type EOL
// An event name may come back down the chain only below a class that
// handles the one above.
SemBase* CompileEvent(SemBase* name, SemBase* parameters, SemBase* returnType, SemBase* extra) {
  (void)parameters;
  (void)returnType;
  QX_ASSERT(gContext && name);
  ClassSymbol* open = OpenClass();
  QX_ASSERT(open);
  string eventName = name->toString();
  int count = 0;
  ClassSymbol* c = open;
  do {
    EventSymbolIterator it = c->IterateEvents();
    while (it.Next())
      if (it.Value()->Name() == eventName) ++count;  // names compare ignoring case
    if (c->LookupHandledEvent(eventName)) break;
    c = c->GetParent();
  } while (c && c != open);
  if (count > 1) Error(kNameClashesWithEvent, name->Location());
  // Raising an event passes its values as a call of a method does.
  if (MethodSymbol* event = open->LookupMethodDeclaration(eventName, gContext->mUnitName,
                                                          name->Location().mStartLine))
    RefuseLargeStructureValues(event, name->Location());
  return extra;
}

// interface_definition = "Interface" IDENTIFIER EOL interface_begin opt_interface_members
//                        "End" "Interface" EOL
SemBase* CompileInterface(SemBase* name, SemBase* extra) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  SemBase* code = extra ? extra : NewCode();
  TypeSymbol* declared = DeclarationOf(name);
  if (!declared || !declared->IsA(Symbol::kInterface)) {
    Error(declared ? kDuplicateLocalName : kNameNotFound, name->Location());
    PopSymTable();
    return code;
  }
  InterfaceSymbol* theInterface = static_cast<InterfaceSymbol*>(declared);
  if (theInterface->SourceLine() != name->Location().mStartLine) {
    Error(kDuplicateLocalName, name->Location());
  } else {
    // Calls through the interface pass the values its signatures declare.
    MethodSymbolIterator methods = theInterface->IterateMethods();
    while (methods.Next())
      RefuseLargeStructureValues(methods.Value(), SourceLocation(methods.Value()->SourceLine()));
  }
  SemBase* ctbl = RecordVariable(theInterface->mLinkName);
  code->Append(CreateClassRetriever(name, ctbl));
  if (!gContext->mStaticClassData) {
    code->Append(CreateInterfaceInitializer(name, theInterface, ctbl));
  } else {
    CreateInterfaceStaticData(name, theInterface, ctbl);
    code->Append(CreateClassRegistrar(theInterface->mLinkName, ctbl));
  }
  PopSymTable();
  return code;
}
