// Class and interface declarations: the grammar's actions for Class,
// Inherits, Implements and Interface blocks, the functions generated when a
// class ends (instance initialiser and finaliser, retriever, registrar) in
// the order the linker and the record initialiser rely on, properties and
// their accessors, the retriever calls behind every use of a record, object
// creation with its constructor and the destructor a class declares itself,
// the access and nil checks of member use, the object and class expressions
// (New, Self, Me, Super, Is, IsA, Class, Class Of), and the refusal of script
// names in the generated "__" space. The declarations were made and resolved
// before the parse; these actions find them again by name, unit and line.
#include "Compiler/Frontend/Classes.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "Compiler/Frontend/ClassMetaData.h"
#include "Compiler/Frontend/ConstructNodes.h"
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Finalization.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Functions.h"
#include "Compiler/Frontend/Initialization.h"
#include "Compiler/Frontend/MethodDelegates.h"
#include "Compiler/Frontend/Modules.h"
#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// The nodes of the top-level class being compiled.
ConstructNodes sClassNodes;

// An object's fields begin after its header.
constexpr long long kObjectFieldsOffset = 24;
// Bytes of the largest instance, header included.
constexpr int32_t kLargestInstance = INT32_MAX;
// IRDataType::AsArray takes at most this many.
constexpr unsigned long kMaxArrayRank = 255;

TacAddr const* Int32(long long value) { return gContext->GetLiteral(value, kSInt32Type); }
TacAddr const* Text(string const& text) { return gContext->GetLiteral(text); }
SemCode* NewCode() { return SemCode::New(IRDataType(), nullptr); }
SemBase* IndexNode(int index) { return SemValue::New(Int32(index), nullptr); }

// Stand-in symbols for blocks whose declaration the pre-pass did not make,
// so the block stack stays balanced; they live until the next compile.
std::vector<std::unique_ptr<Symbol>> gPlaceholders;
SrcContext const* gPlaceholdersFor = nullptr;

template <class S>
S* Placeholder(string const& name) {
  if (gPlaceholdersFor != gContext) {
    gPlaceholders.clear();
    gPlaceholdersFor = gContext;
  }
  S* symbol = new S(name);
  gPlaceholders.emplace_back(symbol);
  return symbol;
}

bool IsPlaceholder(Symbol* symbol) {
  if (gPlaceholdersFor != gContext) return false;
  for (auto const& kept : gPlaceholders)
    if (kept.get() == symbol) return true;
  return false;
}

ClassSymbol* OpenClass() {
  Symbol* owner = gContext->blocks.CurrentClass();
  return owner && owner->IsA(Symbol::kClass) ? static_cast<ClassSymbol*>(owner) : nullptr;
}

ModuleSymbol* OpenModule() {
  Symbol* module = gContext->blocks.CurrentModule();
  return module && module->IsA(Symbol::kModule) ? static_cast<ModuleSymbol*>(module) : nullptr;
}

string ModuleLinkName() {
  ModuleSymbol* module = OpenModule();
  return module ? module->mLinkName : string();
}

// The members of a class body in source order: a list, one node, or none.
SimpleVector<SemBase*> Members(SemBase* members) {
  SimpleVector<SemBase*> items;
  if (!members) return items;
  if (!members->IsList()) {
    items.push_back(members);
    return items;
  }
  for (SemBase* member = members->GetContents(); member; member = member->GetNext())
    items.push_back(member);
  return items;
}

bool HasCode(SemBase* node) { return node && node->Code() && !node->Code()->IsEmpty(); }

// The generated function owns its frame: the temporaries it made must not be
// released again by a statement around the class.
SemBase* Sealed(SemBase* function) {
  function->Temporaries()->deleteAll();
  return function;
}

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

// The methods of that name the class declares itself (events aside).
MethodList OwnMethods(ClassSymbol* theClass, string const& name) {
  MethodList own = theClass->MethodDeclarationListOwner::LookupMethods(name, kNormalMethods);
  if (!own) return own;
  for (unsigned long i = own->size(); i-- > 0;)
    if ((*own)[i]->GetDispatchMethod() == MethodSymbol::Event) own->deleteIdx(i);
  return own->size() > 0 ? own : MethodList();
}

}  // namespace

// --- classes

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

// --- instance initialiser and finaliser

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

// --- construction

void CreateNewClassInstance(ClassSymbol* theClass, SemBase* arguments, SemBase* code,
                            bool callConstructor) {
  QX_ASSERT(theClass && code);
  // A script allocator "__New" cannot exist (the name is refused), so the
  // runtime always allocates and runs the instance initialisers.
  SemBase* record = LookupClassRecord(theClass);
  code->Append(record);
  code->AddLine(TacOpcode::PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(53), nilTacAddr, code->GetAddr());
  if (callConstructor) {
    CallConstructor(theClass, SemValue::New(code->GetAddr(), &code->Location()), arguments,
                    code->Location(), code);
  } else {
    QX_ASSERT(!arguments);
  }
}

void CallConstructor(ClassSymbol* theClass, SemBase* object, SemBase* arguments,
                     SourceLocation const& location, SemBase* code) {
  QX_ASSERT(theClass && object && code);
  CompileErrorCode reason = kNoCompileError;
  bool exists = false;
  MethodSymbol* chosen = nullptr;
  if (MethodList candidates = theClass->LookupMethods(string("Constructor"), kNormalMethods)) {
    exists = true;
    chosen = SelectAppropriateVariant(candidates, object, arguments, kProhibitFunctionResult, &reason);
  }
  // The older form: a method named like its class, nearest class first.
  for (ClassSymbol* c = theClass; c && !chosen; c = c->GetParent()) {
    MethodList named = c->LookupMethods(c->Name(), kNormalMethods);
    if (!named) continue;
    exists = true;
    chosen = SelectAppropriateVariant(named, object, arguments, kProhibitFunctionResult, &reason);
  }
  if (chosen) {
    if (!CurrentlyHasPermissionToAccessFunction(theClass, chosen)) Error(kConstructorNotAccessible, location);
    code->Append(CompileCall(chosen, object, arguments));
    return;
  }
  if (exists || arguments) Error(reason != kNoCompileError ? reason : kArgumentNotAccepted, location);
}

// --- object and class expressions

namespace {

// code's result = the word at base + offset (locked when asked); a Nil base
// raises the nil-object exception and gives 0 without reading, even if the
// raise comes back.
void ReadWordUnlessNil(SemBase* base, long long offset, bool lock, SemCode* code) {
  TacAddr const* present = Int32(static_cast<long long>(gContext->NewLabel()));
  TacAddr const* done = Int32(static_cast<long long>(gContext->NewLabel()));
  code->AddLine(TacOpcode::IfNEI, base->GetAddr(), gTacZero, present);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(104), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, code->GetAddr());
  code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, done);
  code->AddLine(TacOpcode::Label, present, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Peek, base->GetAddr(), Int32(offset), code->GetAddr());
  if (lock) code->AddLine(TacOpcode::Lock, code->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Label, done, nilTacAddr, nilTacAddr);
}

}  // namespace

// "Self"
SemBase* CompileSelf() {
  QX_ASSERT(gContext);
  if (SemBase* self = FindLocalSymbol(SemIdentifier::New(string("self")))) return self;
  Error(kSelfOutsideInstanceMethod);
  return SemIdentifier::New(string("self"));
}

// "Me"
SemBase* CompileMe() {
  QX_ASSERT(gContext);
  if (SemBase* me = FindLocalSymbol(SemIdentifier::New(string("me")))) return me;
  if (SemBase* self = FindLocalSymbol(SemIdentifier::New(string("self")))) return self;
  Error(kMeOutsideInstanceMethod);
  return SemIdentifier::New(string("self"));
}

// "Super": the parent's name, which the member look-up resolves.
SemBase* CompileSuper() {
  QX_ASSERT(gContext);
  Symbol* open = gContext->blocks.CurrentClass();
  ClassSymbol* theClass = OpenClass();
  if (theClass && theClass->GetParent()) return SemIdentifier::New(theClass->GetParent()->Name());
  Error(open ? kSuperWithoutParent : kSuperOutsideClass);
  return SemIdentifier::New(string("Object"));
}

// "Class" type_name
SemBase* CompileClassReference(SemBase* type) {
  QX_ASSERT(gContext);
  QX_ASSERT(type);
  TypeSymbol* declared = type->GetType().Declaration();
  if (declared && declared->IsA(Symbol::kClass)) return LookupClassRecord(static_cast<ClassSymbol*>(declared));
  if (declared && declared->IsA(Symbol::kInterface))
    return LookupInterfaceRecord(static_cast<InterfaceSymbol*>(declared));
  Error(kUnknownType, type->Location());
  return NewCode();
}

// expression "Is" expression: the same reference (or both Nil).
SemBase* CompileIs(SemBase* a, SemBase* b) {
  QX_ASSERT_AT(a, __FILE__, __LINE__, "opA");
  QX_ASSERT_AT(b, __FILE__, __LINE__, "opB");
  SemCode* code = SemCode::New(IRDataType(kBooleanType), nullptr);
  SemBase* left = CompileRefAs(a, IRDataType(kObjectType), code);
  SemBase* right = CompileRefAs(b, IRDataType(kObjectType), code);
  code->AddLine(TacOpcode::EQ, left->GetAddr(), right->GetAddr(), code->GetAddr());
  return code;
}

// expression "IsA" type_name
SemBase* CompileIsA(SemBase* value, SemBase* type) {
  QX_ASSERT(value && type);
  // A name (a Catch clause's variable) stands for its variable.
  if (value->IsIdentifier())
    value = CompileLookup(value, nullptr, nullptr, kRequireFunctionResult, kNameNotFound, false);
  SemCode* code = SemCode::New(IRDataType(kBooleanType), nullptr);
  SemBase* object = CompileRefAs(value, IRDataType(kObjectType), code);
  if (type->GetType().GetMainType() != kObjectType) {
    Error(kUnknownType, type->Location());
    return NewCode();
  }
  TypeSymbol* declared = type->GetType().Declaration();
  if (!declared) {
    code->AddLine(TacOpcode::NE, object->GetAddr(), gTacZero, code->GetAddr());
    return code;
  }
  SemBase* record = nullptr;
  long entry = 57;  // RuntimeObjectIsa
  if (declared->IsA(Symbol::kDelegate)) {
    record = LookupDelegateSignature(static_cast<DelegateSymbol*>(declared));
    entry = 116;  // RuntimeDelegateIsA
  } else {
    record = CompileClassReference(type);
  }
  if (record->Code()) code->Append(record);
  code->AddLine(TacOpcode::PutParam, object->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, code->GetAddr());
  return code;
}

// "Class" "Of" expression: the record word of the object. A Nil object
// raises, whatever the options say, and the read is skipped even if the
// raise comes back: the word would be read from address 4.
SemBase* CompileLookupClassOfExpression(SemBase* value) {
  QX_ASSERT(value);
  SemCode* code = SemCode::New(IRDataType(kClassType), nullptr);
  SemBase* object = CompileRefAs(value, IRDataType(kObjectType), code);
  ReadWordUnlessNil(object, 4, false, code);
  return code;
}

// "New" type_name [ "(" arguments ")" ]
SemBase* CompileNew(SemBase* type, SemBase* arguments, bool callConstructor) {
  QX_ASSERT(gContext);
  QX_ASSERT_AT(type, __FILE__, __LINE__, "classtype");
  SourceLocation location = arguments ? type->Location() + arguments->Location() : type->Location();
  SemCode* code = SemCode::New(type->GetType(), &location);
  ResetReturnTemp(code->GetAddr(), code);
  TypeSymbol* declared = type->GetType().Declaration();
  SimpleVector<string> texts;
  texts.push_back(type->toString());
  if (declared && declared->IsA(Symbol::kClass)) {
    CreateNewClassInstance(static_cast<ClassSymbol*>(declared), arguments, code, callConstructor);
  } else if (declared && declared->IsA(Symbol::kDelegate)) {
    QX_ASSERT_AT(callConstructor, __FILE__, __LINE__, "callConstructor");
    CreateNewDelegateInstance(static_cast<DelegateSymbol*>(declared), arguments, code);
  } else if (declared && declared->IsA(Symbol::kInterface)) {
    Error(kNewOfInterface, type->Location(), texts);
  } else if (declared && declared->IsA(Symbol::kStructure)) {
    Error(kNewOfStructure, type->Location(), texts);
  } else if (declared && declared->IsA(Symbol::kEnum)) {
    Error(kNewOfEnumeration, type->Location(), texts);
  } else {
    Error(kUnknownType, type->Location());
  }
  return code;
}

// --- destructors

// Only the class's own declarations count: the runtime calls an inherited
// destructor through its own class's record, so a chosen inherited one would
// give "" anyway, and no chain is searched per class.
string LookupDestructorMethod(ClassSymbol* theClass) {
  QX_ASSERT(theClass);
  // The runtime calls the destructor with the dying object: a shared method
  // of that name is no destructor and is left alone.
  MethodList candidates;
  candidates.BindNewObject(new SimpleVector<MethodSymbol*>());
  for (string const& name : {MakeOldDestructorBaseName(theClass->Name()), string("Destructor")}) {
    MethodList own = OwnMethods(theClass, name);
    for (unsigned long i = 0; own && i < own->size(); ++i)
      if ((*own)[i]->IsInstanceMethod()) candidates->push_back((*own)[i]);
  }
  if (candidates->size() == 0) return string();
  SemBase* nil =
      SemValue::New(gContext->GetLiteral(kIRZeroValue, theClass->InstanceType()), nullptr);
  MethodSymbol* chosen =
      SelectAppropriateVariant(candidates, nil, nullptr, kProhibitFunctionResult, nullptr);
  return chosen ? chosen->GetLinkID() : string();
}

// --- retrievers and registrar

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

// --- properties

namespace {

PropertySymbol* OpenProperty() {
  Symbol* property = gContext->blocks.CurrentProperty();
  QX_ASSERT(property);
  return static_cast<PropertySymbol*>(property);
}

// The accessor word's kind without a report (the opening reported it).
void ClassifyAccessor(SemBase* word, bool& getter, bool& setter) {
  getter = word->toString() == "Get";
  setter = !getter && word->toString() == "Set";
}

SemBase* AccessorName(PropertySymbol* property, SemBase* word) {
  return SemIdentifier::New(QualifyName(property->Name(), word->toString()), word->Location());
}

// The accessor's parameter nodes: "__Selector" for an instance property of a
// class, "value" for a setter; declared only at the opening.
SemBase* AccessorParameters(PropertySymbol* property, bool setter, SemBase* word, bool declare) {
  SemBase* parameters = nullptr;
  if (OpenClass() && !property->mShared) {
    SemBase* selector = SemIdentifier::New(string("__Selector"), word->Location());
    selector->SetType(IRDataType(kSInt32Type));
    // Generated, so the refusal of "__" names does not apply.
    if (declare) AddSymbol(selector);
    parameters = ConcatList(parameters, selector);
  }
  if (setter) {
    SemBase* value = SemIdentifier::New(string("value"), word->Location());
    IRDataType type = property->GetType();
    // A property left without a type by an earlier error still needs storage
    // for its value.
    if (type.Null()) {
      if (!gContext->mErrorFlag) Error(kUnknownType, word->Location());
      type = IRDataType(kSInt32Type);
    }
    value->SetType(type);
    if (declare) AddDeclaredName(value);
    parameters = ConcatList(parameters, value);
  }
  return parameters;
}

// The object a member access starts from, loaded when it is held by reference.
SemBase* BaseObject(SemBase* base, SemBase* code) {
  IRDataType type = base->GetType();
  if (type.GetMainType() == kReferenceType) return CompileRefAs(base, type.AsElement(), code);
  if (base->Code()) code->Append(base);
  return base;
}

// A static property's initialiser or finaliser around its code.
SemBase* StaticPropertyFunction(string const& linkName, int table, SemBase* prolog, SemBase* body) {
  SemCode* fn = NewCode();
  fn->AddLine(TacOpcode::Enter, Text(linkName), Int32(table), nilTacAddr);
  if (prolog) fn->Append(prolog);
  fn->Append(body);
  fn->AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr);
  return Sealed(fn);
}

}  // namespace

namespace {

// Whether the open class or module declares a property block of property's
// name before it. Such a block reports nothing itself (it cannot know of
// the later declaration), so the later one carries the error.
bool FollowsAPropertyBlock(Symbol* property) {
  SymbolTable const* members = nullptr;
  if (ClassSymbol* theClass = OpenClass()) members = &theClass->mMembers;
  else if (ModuleSymbol* module = OpenModule()) members = &module->mMembers;
  if (!members) return false;
  bool older = false;
  LookupSet same = members->Lookup(property->Name());
  while (same.Next()) {
    if (same.Value() == property) older = true;
    else if (older && same.Value()->IsA(Symbol::kProperty) &&
             static_cast<PropertySymbol*>(same.Value())->mCustomAccessors)
      return true;
  }
  return false;
}

}  // namespace

void CheckAccessorType(SemBase* word, bool& getter, bool& setter) {
  QX_ASSERT(word);
  ClassifyAccessor(word, getter, setter);
  if (getter || setter) return;
  SimpleVector<string> texts;
  texts.push_back(word->toString());
  Error(kUnknownAccessorWord, word->Location(), texts);
}

// simple_property = opt_shared opt_dim declared_name opt_array_bounds "As" type_name
//                   opt_property_default EOL
SemBase* CompileProperty(SemBase* name, SemBase* bounds, SemBase* type, SemBase* defaultValue,
                         SemBase* shared) {
  (void)shared;  // the declaration knows
  QX_ASSERT(gContext);
  QX_ASSERT(name && type);
  VerifyUniqueName(name);
  string text = name->toString();
  unsigned int line = name->Location().mStartLine;
  Symbol* declared = nullptr;
  PropertySymbol* found = nullptr;
  bool isStatic = true;
  if (ClassSymbol* theClass = OpenClass()) {
    declared = theClass->LookupDeclaration(text, gContext->mUnitName, line);
    found = theClass->LookupProperty(text);
    isStatic = found && found->mShared;
  } else if (ModuleSymbol* module = OpenModule()) {
    declared = module->LookupDeclaration(text, gContext->mUnitName, line);
    found = module->LookupProperty(text);
  }
  // A member the pre-pass did not record as a property (refused on its line,
  // as a Global class member is) has nothing to initialise here; the compile
  // must fail all the same.
  if (!declared || !declared->IsA(Symbol::kProperty)) {
    if (!gContext->mErrorFlag) Error(kNameNotFound, name->Location());
    return NewCode();
  }
  // A second property of the name shares the first one's storage (its type
  // too): it is neither initialised nor released here.
  if (found != declared || FollowsAPropertyBlock(declared)) {
    Error(kDuplicatePropertyName, name->Location());
    return NewCode();
  }
  PropertySymbol* property = static_cast<PropertySymbol*>(declared);

  int initTable = 0;
  if (isStatic) initTable = PushSymTable(new MethodSymbolTable(QualifyName(text, string("__Init"))));
  SemBase* assignment = nullptr;
  SemBase* value = defaultValue;
  SemBase* arrayCode = nullptr;
  if (bounds) {
    SimpleVector<SemBase*> items = Members(bounds);
    IRDataType element = type->GetType();
    if (element.IsArray() || element.GetMainType() == kReferenceType || !element.IsResolved() ||
        items.size() > kMaxArrayRank) {
      Error(kUnknownType, name->Location());
    } else {
      // Shaped like a Dim's: a code node of the array's type receives the creation.
      SemBase* typed = SemIdentifier::New(text, name->Location());
      typed->SetType(element.AsArray(static_cast<unsigned int>(items.size())));
      arrayCode = SemCode::NewValueWrapper(typed, &name->Location());
      value = AllocateNewArray(items, arrayCode);
    }
  }
  if (value) {
    assignment = CompileLookup(name, nullptr, value, kProhibitFunctionResult, kNameNotFound, false);
    if (arrayCode) assignment = ConcatCode(arrayCode, assignment);
  }
  if (!isStatic) return assignment ? assignment : NewCode();

  string linkName = property->mLinkName;
  SemBase* init = NewCode();
  if (assignment && assignment->Code()) {
    string initName = QualifyName(linkName, string("__Init"));
    SemBase* body = FilterTemporaryVariables(assignment);
    init = StaticPropertyFunction(initName, initTable, CompileFunctionProlog(IndexNode(initTable), nullptr),
                                  body);
    gContext->mInitializers.AddEntry(linkName, initName);
  }
  PopSymTable();
  if (!property->GetType().RefCounted()) return init;
  int exitTable = PushSymTable(new MethodSymbolTable(QualifyName(text, string("__Exit"))));
  string exitName = QualifyName(linkName, string("__Exit"));
  SemCode* release = NewCode();
  FinalizeStaticProperty(property, release);
  SemBase* exit = StaticPropertyFunction(exitName, exitTable, nullptr, release);
  gContext->mFinalizers.AddEntry(linkName, exitName);
  PopSymTable();
  return ConcatCode(init, exit);
}

// property_block_begin = (empty)   in: property_block = opt_shared "Property" IDENTIFIER ...
SemBase* CompilePropertyBlock(SemBase* name) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  VerifyUniqueName(name);
  // The property declared on this line: a name declared twice has two.
  Symbol* declared = nullptr;
  string text = name->toString();
  unsigned int line = name->Location().mStartLine;
  if (ClassSymbol* theClass = OpenClass())
    declared = theClass->LookupDeclaration(text, gContext->mUnitName, line);
  else if (ModuleSymbol* module = OpenModule())
    declared = module->LookupDeclaration(text, gContext->mUnitName, line);
  PropertySymbol* property =
      declared && declared->IsA(Symbol::kProperty) ? static_cast<PropertySymbol*>(declared) : nullptr;
  if (property && FollowsAPropertyBlock(property)) Error(kDuplicatePropertyName, name->Location());
  if (!property) {
    // The accessors still open and close as methods; none is declared.
    Error(kNameNotFound, name->Location());
    property = Placeholder<PropertySymbol>(name->toString());
    property->mCustomAccessors = true;
  }
  gContext->blocks.Enter(property);
  QX_ASSERT(gContext->blocks.CurrentProperty() == property);
  return name;
}

// property_block = opt_shared "Property" IDENTIFIER "As" type_name EOL property_block_begin
//                  property_accessors "End" "Property" EOL
SemBase* CompileEndPropertyBlock(SemBase* name, SemBase* accessors) {
  (void)name;
  QX_ASSERT(gContext);
  gContext->blocks.Leave(OpenProperty());
  SemCode* code = NewCode();
  SimpleVector<SemBase*> items = Members(accessors);
  for (unsigned long i = 0; i < items.size(); ++i)
    if (items[i] && items[i]->Code()) code->Append(items[i]);
  return code;
}

// property_accessor_begin = (empty)
//   in: property_accessor = IDENTIFIER EOL property_accessor_begin method_body "End" IDENTIFIER EOL
SemBase* CompilePropertyAccessor(SemBase* word) {
  QX_ASSERT(gContext);
  QX_ASSERT(word);
  PropertySymbol* property = OpenProperty();
  SemBase* name = AccessorName(property, word);
  int table = PushSymTable(NewMethodScope(name));
  SemBase* shared = property->mShared ? SemIdentifier::New(string("SHARED")) : nullptr;
  AddSelfParameter(shared);
  bool getter = false, setter = false;
  CheckAccessorType(word, getter, setter);
  SemBase* parameters = AccessorParameters(property, setter, word, true);
  SemBase* returnType = nullptr;
  if (getter) {
    returnType = SemIdentifier::New(property->GetType().ToString(), word->Location());
    returnType->SetType(property->GetType());
  }
  CompileFunction(name, nullptr, parameters, returnType, nullptr, shared);
  return IndexNode(table);
}

// property_accessor = IDENTIFIER EOL property_accessor_begin method_body "End" IDENTIFIER EOL
SemBase* CompileEndPropertyAccessor(SemBase* word, SemBase* endWord, SemBase* begin, SemBase* body) {
  QX_ASSERT(gContext);
  QX_ASSERT(word && endWord);
  PropertySymbol* property = OpenProperty();
  bool getter = false, setter = false;
  ClassifyAccessor(word, getter, setter);
  if (word->toString() != endWord->toString()) {
    SimpleVector<string> texts;
    texts.push_back(word->toString());
    texts.push_back(endWord->toString());
    Error(kAccessorEndMismatch, endWord->Location(), texts);
  }
  SemBase* name = AccessorName(property, word);
  SemBase* parameters = AccessorParameters(property, setter, word, false);
  return CompileEndFunction(name, begin, parameters, nullptr, body);
}

SemBase* CreatePropertyStorageReference(SemBase* base, PropertySymbol* property) {
  QX_ASSERT(base && property);
  QX_ASSERT(!property->mCustomAccessors);
  SemCode* code = SemCode::New(property->GetType().AsReference(), &base->Location());
  SemBase* object = BaseObject(base, code);
  code->AddLine(TacOpcode::Add, object->GetAddr(),
                Int32(static_cast<long long>(property->mStorageOffset) + kObjectFieldsOffset),
                code->GetAddr());
  return code;
}

SemBase* CallPropertyGetter(SemBase* base, PropertySymbol* property) {
  QX_ASSERT(base && property);
  QX_ASSERT(property->mCustomAccessors);
  SemCode* code = SemCode::New(property->GetType(), &base->Location());
  SemBase* object = BaseObject(base, code);
  TacAddr const* function = nullptr;
  TacAddr const* library = nullptr;
  AccessorCallTarget(property->Getter(), &function, &library);
  if (!property->Getter()) Error(kPropertyWithoutGetter, base->Location());
  ResetReturnTemp(code->GetAddr(), code);
  code->AddLine(TacOpcode::PutParam, object->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, Int32(property->mStorageOffset), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Call, function, library, code->GetAddr());
  return code;
}

SemBase* CallPropertySetter(SemBase* base, PropertySymbol* property, SemBase* value) {
  QX_ASSERT(base && property);
  QX_ASSERT(property->mCustomAccessors);
  SemCode* code = NewCode();
  SemBase* object = BaseObject(base, code);
  TacAddr const* function = nullptr;
  TacAddr const* library = nullptr;
  AccessorCallTarget(property->Setter(), &function, &library);
  if (!property->Setter()) Error(kNotAssignable, base->Location());
  SemBase* converted = CompileRefAs(value, property->GetType(), code);
  code->AddLine(TacOpcode::PutParam, object->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, Int32(property->mStorageOffset), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, converted->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Call, function, library, nilTacAddr);
  return code;
}

// --- access checks, nil checks and class references

namespace {

// The class that first declared a member reached through target: up the
// chain while the parent still finds it.
template <class Finds>
ClassSymbol* FirstDeclaredIn(ClassSymbol* target, Finds finds) {
  ClassSymbol* c = target;
  while (c->GetParent() && finds(c->GetParent())) c = c->GetParent();
  return c;
}

bool MayUse(ClassSymbol* target, MemberSymbol::Scope scope, ClassSymbol* (*declaredIn)(ClassSymbol*, void const*),
            void const* member) {
  if (scope == MemberSymbol::kPublic) return true;
  ClassSymbol* open = OpenClass();
  if (!open) return false;
  // Symbols, not names: a class of the same name in another module is a
  // stranger.
  if (open == target) return true;
  if (scope == MemberSymbol::kPrivate) return false;
  ClassSymbol* first = declaredIn(target, member);
  for (ClassSymbol* c = open->GetParent(); c && c != open; c = c->GetParent())
    if (c == first) return true;
  return false;
}

ClassSymbol* FunctionDeclaredIn(ClassSymbol* target, void const* member) {
  MethodSymbol const* method = static_cast<MethodSymbol const*>(member);
  return FirstDeclaredIn(target, [method](ClassSymbol* parent) {
    MethodSymbolIterator it = parent->IterateMethods();
    while (it.Next())
      if (it.Value()->GetDispatchID() == method->GetDispatchID() &&
          it.Value()->GetDispatchMethod() == method->GetDispatchMethod())
        return true;
    return false;
  });
}

ClassSymbol* PropertyDeclaredIn(ClassSymbol* target, void const* member) {
  string name = static_cast<PropertySymbol const*>(member)->Name();
  return FirstDeclaredIn(target, [&name](ClassSymbol* parent) { return parent->LookupProperty(name) != nullptr; });
}

ClassSymbol* ConstantDeclaredIn(ClassSymbol* target, void const* member) {
  string name = static_cast<ConstantSymbol const*>(member)->Name();
  return FirstDeclaredIn(target, [&name](ClassSymbol* parent) { return parent->LookupConstant(name) != nullptr; });
}

}  // namespace

bool CurrentlyHasPermissionToAccessFunction(ClassSymbol* target, MethodSymbol* member) {
  QX_ASSERT(target && member);
  return MayUse(target, member->GetScope(), FunctionDeclaredIn, member);
}

bool CurrentlyHasPermissionToAccessProperty(ClassSymbol* target, PropertySymbol* member) {
  QX_ASSERT(target && member);
  return MayUse(target, member->GetScope(), PropertyDeclaredIn, member);
}

bool CurrentlyHasPermissionToAccessConstant(ClassSymbol* target, ConstantSymbol* member) {
  QX_ASSERT(target && member);
  return MayUse(target, member->GetScope(), ConstantDeclaredIn, member);
}

SemBase* CheckForNilObject(SemBase* value) {
  QX_ASSERT(value);
  if (!TranslationOptions().NilObjectChecking) return value;
  IRDataType type = value->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  if (type.GetMainType() != kObjectType) return value;
  SemCode* code = SemCode::NewValueWrapper(value, &value->Location());
  SemBase* object = CompileRefAs(value, type, code);
  TacAddr const* checked = Int32(static_cast<long long>(gContext->NewLabel()));
  code->AddLine(TacOpcode::IfNEI, object->GetAddr(), gTacZero, checked);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(104), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Label, checked, nilTacAddr, nilTacAddr);
  return code;
}

SemBase* ClassScopeLookup(SemBase* value, SemBase* ident, SemBase* arguments, SemBase* assigned,
                          FunctionResultMode mode) {
  QX_ASSERT(value && ident);
  if (ident->toString() == "Name") {
    SemCode* code = SemCode::New(IRDataType(kStringType), &ident->Location());
    SemBase* record = CompileRefAs(value, IRDataType(kClassType), code);
    ReadWordUnlessNil(record, 4, true, code);
    return code;
  }
  return ExtensionLookup(value, ident, arguments, assigned, mode, kNameNotFound);
}

// --- names of the generated space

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
