// Properties of classes and modules: plain properties with their start
// values and, when shared or in a module, their generated initialiser and
// finaliser; property blocks and their Get and Set accessors; and the reads,
// writes and storage references of properties on an object.
#include "Compiler/Frontend/Classes.h"

#include "Compiler/Frontend/ClassSupport.h"
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Functions.h"
#include "Compiler/Frontend/Modules.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Universal/assertToDebugStr.h"

using namespace class_support;

namespace {

// IRDataType::AsArray takes at most this many.
constexpr unsigned long kMaxArrayRank = 255;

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
