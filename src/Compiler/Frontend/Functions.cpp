// Method bodies and their signatures: the opening and closing of a Sub or
// Function, its prolog, Return, the parameter declarations with their
// modifier checks, and the return-type checks against overridden and
// implemented methods. Relies on the block stack, the method's local table,
// the options as translation reads them, variable initialisation and
// finalisation, assignment and the default exception handler.
#include "Compiler/Frontend/Functions.h"

#include <cstring>

#include "Compiler/Frontend/ConstructNodes.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/InterRep.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/MethodSignatures.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// An object's fields begin after its header.
constexpr long long kObjectFieldsOffset = 24;

// Null between methods. The cast is unchecked, so it relies on the block stack handing back a
// method symbol here.
MethodSymbol* CurrentMethodSymbol() {
  Symbol* method = gContext->blocks.CurrentMethod();
  return method ? static_cast<MethodSymbol*>(method) : nullptr;
}

// Null outside a class and also when the enclosing owner is some other kind of symbol, so callers
// can treat both cases as "no class".
ClassSymbol* CurrentClassSymbol() {
  Symbol* owner = gContext->blocks.CurrentClass();
  return owner && owner->IsA(Symbol::kClass) ? static_cast<ClassSymbol*>(owner) : nullptr;
}

// Calls visit with every item of node, a list's members in order.
template <typename Visit>
void VisitItems(SemBase* node, Visit const& visit) {
  if (!node) return;
  if (!node->IsList()) {
    visit(node);
    return;
  }
  // Lists may hold lists, as ConcatList builds them, so each member is visited recursively and
  // callers see one flat sequence in source order.
  for (SemBase* member = node->GetContents(); member; member = member->GetNext())
    VisitItems(member, visit);
}

// A parameter's variable. Most methods have a few: those sit in place, the
// rest go to the heap.
struct CollectedParameter {
  VariableSymbol* variable;
};
class CollectedParameters {
 public:
  void push_back(CollectedParameter const& item) {
    // mCount is still the new item's index here. The first eight items take mInPlace[0] to
    // mInPlace[7], and the ninth (index 8) becomes mMore[0], which operator[] finds again as 8 -
    // kInPlace.
    if (mCount < kInPlace) mInPlace[mCount] = item;
    else mMore.push_back(item);
    ++mCount;
  }
  unsigned long size() const { return mCount; }
  CollectedParameter const& operator[](unsigned long i) const {
    return i < kInPlace ? mInPlace[i] : mMore[i - kInPlace];
  }

 private:
  static constexpr unsigned long kInPlace = 8;
  CollectedParameter mInPlace[kInPlace];
  SimpleVector<CollectedParameter> mMore;
  unsigned long mCount = 0;
};

bool IsWord(SemBase* node, char const* word) {
  return node && node->IsIdentifier() && node->toString() == word;
}

// Every method asks for these: their texts are made once.
string const& ReturnName() {
  static string const sReturn("Return");
  return sReturn;
}
string const& SelfName() {
  static string const sSelf("self");
  return sSelf;
}

SemBase* Identifier(char const* text, SourceLocation const& location) {
  // The two names every method needs reuse the shared strings above; other texts get a string of
  // their own.
  if (std::strcmp(text, "Return") == 0) return SemIdentifier::New(ReturnName(), location);
  if (std::strcmp(text, "self") == 0) return SemIdentifier::New(SelfName(), location);
  return SemIdentifier::New(string(text), location);
}

// The class, else the module, whose methods a header here declares; neither
// outside both.
struct HeaderOwner {
  ClassSymbol* cls;
  ModuleSymbol* module;
};
HeaderOwner CurrentHeaderOwner() {
  // A class wins over a module, so at most one of the two pointers is set.
  if (ClassSymbol* cls = CurrentClassSymbol()) return HeaderOwner{cls, nullptr};
  Symbol* module = gContext->blocks.CurrentModule();
  if (!module || !module->IsA(Symbol::kModule)) return HeaderOwner{nullptr, nullptr};
  return HeaderOwner{nullptr, static_cast<ModuleSymbol*>(module)};
}

// The declaration the pre-pass made for the method opened at name.
MethodSymbol* FindDeclaration(SemBase* name) {
  HeaderOwner owner = CurrentHeaderOwner();
  string text = name->toString();
  // Overloads share a name, so the unit and the line where the name starts tell them apart. The
  // name node must therefore keep its original location.
  unsigned int line = name->Location().mStartLine;
  if (owner.cls) return owner.cls->LookupMethodDeclaration(text, gContext->mUnitName, line);
  if (owner.module) return owner.module->LookupMethodDeclaration(text, gContext->mUnitName, line);
  return nullptr;
}

// Reports every other method of the owner with name's name and the
// declaration's link name. An inherited method's link name carries its own
// class's, so only the class's own methods (events aside) can repeat a link
// name (and the climb would cost a long chain of classes its length per
// method). The owner's table is read in place: every method asks.
void RefuseRepeatedSignatures(HeaderOwner owner, SemBase* name, MethodSymbol* declaration) {
  MethodDeclarationListOwner const* methods = owner.cls ? static_cast<MethodDeclarationListOwner const*>(owner.cls)
                                                        : owner.module;
  // Outside a class or module there is no table to compare with.
  if (!methods) return;
  LookupSet set = methods->LookupMethodSymbols(name->toString());
  while (set.Next()) {
    if (!set.Value()->IsA(Symbol::kMethod)) continue;
    MethodSymbol* other = static_cast<MethodSymbol*>(set.Value());
    if (owner.cls && other->GetDispatchMethod() == MethodSymbol::Event) continue;
    if (other == declaration) continue;
    // An entry from the same unit and line counts as the same declaration even when it is a
    // different symbol, so it isn't reported against itself.
    if (other->SourceLine() == declaration->SourceLine() && other->SourceUnit() == declaration->SourceUnit())
      continue;
    if (other->GetLinkID() == declaration->GetLinkID()) Error(kDuplicateMethodSignature, name->Location());
  }
}

TacAddr const* Int32(long long value) { return gContext->GetLiteral(value, kSInt32Type); }

// The nodes of the top-level method being compiled.
ConstructNodes sMethodNodes;

void CallIntrinsic(SemBase* code, long number) {
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(number), nilTacAddr, nilTacAddr);
}

// The method header's scope opens before its parameters and the header's
// end looks the declaration up again: the first answer is kept for it. Kept
// with everything the look-up reads, so only the same question gets it.
struct FoundDeclaration {
  // The fields from name to owner form the question and declaration is the answer. A null
  // declaration is a valid answer too: it records that the look-up found nothing.
  SemBase* name = nullptr;
  string text;
  unsigned int line = 0;
  Symbol* owner = nullptr;
  MethodSymbol* declaration = nullptr;
};
FoundDeclaration sFoundDeclaration;

Symbol* DeclarationOwner() {
  HeaderOwner owner = CurrentHeaderOwner();
  return owner.cls ? static_cast<Symbol*>(owner.cls) : owner.module;
}

// FindDeclaration, answered from the scope's look-up when it asked the same.
MethodSymbol* FindScopeDeclaration(SemBase* name) {
  FoundDeclaration const& found = sFoundDeclaration;
  // After CompileFunction resets the record its name is null, so no real node matches it. The
  // pointer and the line are compared first and the text last, as it costs most.
  if (found.name == name && found.line == name->Location().mStartLine &&
      found.owner == DeclarationOwner() && found.text == name->toString())
    return found.declaration;
  return FindDeclaration(name);
}

}  // namespace

MethodSymbolTable* NewMethodScope(SemBase* name) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  // Inside another method no look-up is made: the scope is then named by the plain text and
  // carries no declaration, which matches how CompileFunction treats a nested header.
  MethodSymbol* declaration = CurrentMethodSymbol() ? nullptr : FindDeclaration(name);
  sFoundDeclaration = FoundDeclaration{name, name->toString(), name->Location().mStartLine,
                                       DeclarationOwner(), declaration};
  return declaration ? new MethodSymbolTable(declaration) : new MethodSymbolTable(name->toString());
}

void AddSelfParameter(SemBase* shared) {
  QX_ASSERT(gContext);
  ClassSymbol* owner = CurrentClassSymbol();
  // Shared methods and methods outside a class get no self. CompileEndFunction later looks this
  // local up by name to make it the first parameter.
  if (!owner || shared) return;
  SemBase* self = SemIdentifier::New(string("self"));
  self->SetType(owner->InstanceType());
  AddSymbol(self);
}

// declared_name = "Me"
SemBase* CompileMeParam() { return SemIdentifier::New(string("me")); }

// sub_method = opt_shared "Sub" method_name opt_alias sub_scope "(" parameter_list ")" opt_handles EOL sub_prolog ...
// function_method = opt_shared "Function" method_name opt_alias function_scope "(" parameter_list ")" "As" type_spec ...
void CompileFunction(SemBase* name, SemBase* alias, SemBase* parameters, SemBase* returnType,
                     SemBase* handles, SemBase* shared) {
  (void)parameters, (void)returnType, (void)handles, (void)shared;
  QX_ASSERT(gContext);
  QX_ASSERT(name && name->IsIdentifier());
  sMethodNodes.Begin();
  // Methods cannot nest: one that opens inside another (after a syntax error)
  // is translated as undeclared.
  MethodSymbol* declaration = CurrentMethodSymbol() ? nullptr : FindScopeDeclaration(name);
  // The kept answer serves one header only; clearing it keeps a later header from matching a stale
  // node or owner.
  sFoundDeclaration = FoundDeclaration();
  if (!declaration) {
    Error(kNameNotFound, name->Location());
    PushPragmas();
    return;
  }
  HeaderOwner const owner = CurrentHeaderOwner();
  sMethodNodes.Own(declaration);
  // From here CurrentMethodSymbol answers with this method, which CompileReturn and
  // CompileEndFunction depend on.
  gContext->blocks.Enter(declaration);
  RefuseLargeStructureValues(declaration, name->Location());
  IRDataType result = declaration->GetReturnType();
  if (!result.Null()) {
    ValidateMethodReturnType(declaration, name->Location());
    // The result lives in a local called Return: CompileReturn assigns to it and the Leave line
    // hands it back. A Sub has no such local, and that is how CompileReturn recognises a value
    // returned from one.
    SemBase* local = Identifier("Return", name->Location());
    // A structure result is written through an address the caller supplies, so the local holds a
    // reference. The prolog tests for exactly this type and fetches the address as an extra
    // parameter.
    local->SetType(result.GetMainType() == kStructureType ? result.AsReference() : result);
    AddSymbol(local);
    // Leave reads this local after the finalisation code has run. Releasing it there would give
    // the caller a value that had already been let go.
    ProhibitSymbolFinalization(local);
  }
  // Restricted compiles ignore Alias on script methods (their link names
  // stay their own), so their tables are named by the link name too.
  bool aliased = alias && !gContext->mRestrictedMode && declaration->mAliasName.Length() > 0;
  gContext->mSymbols->mName = aliased ? declaration->mAliasName : declaration->GetLinkID();
  RefuseRepeatedSignatures(owner, name, declaration);
  PushPragmas();
}

// sub_method = ... method_body "End" "Sub" EOL
// function_method = ... method_body "End" "Function" EOL
SemBase* CompileEndFunction(SemBase* name, SemBase* tableIndex, SemBase* parameters,
                            SemBase* handles, SemBase* body) {
  (void)handles;
  QX_ASSERT(gContext);
  SourceLocation const location = name ? name->Location() : SourceLocation();
  SemCode* code = SemCode::New(IRDataType(), &location);
  MethodSymbol* method = CurrentMethodSymbol();
  if (!method) {
    PopSymTable();
    PopPragmas();
    return code;
  }
  VariableSymbol* self = nullptr;
  if (method->IsInstanceMethod()) {
    self = FindLocalVariable(SelfName());
    // Self goes in front so that the prolog collects it before the declared parameters.
    if (self) parameters = ConcatList(Identifier("self", location), parameters);
  }
  QX_ASSERT(tableIndex && tableIndex->IsConstant());
  long index = tableIndex->GetValue().uSInt32;
  // Index 0 stands for no table, so it must not reach GetTable.
  QX_ASSERT_AT(index != 0, __FILE__, __LINE__, "symID != 0");
  LocalSymbolTable* table = gContext->mLocalTables->GetTable(static_cast<unsigned long>(index));
  table->mName = method->GetLinkID();

  // Enter has to be the method's first line, because BlockIsFunction recognises a function by the
  // opcode that opens the block.
  code->AddLine(TacOpcode::Enter, gContext->GetLiteral(method->GetLinkID()), tableIndex->GetAddr(),
                nilTacAddr);
  code->Append(CompileFunctionProlog(tableIndex, parameters, &location));
  // Comes after the prolog, since self holds the object only once its GetParam has run.
  if (self) code->AddLine(TacOpcode::Baseref, self->GetAddr(), Int32(kObjectFieldsOffset), nilTacAddr);
  if (body && body->Code()) code->Append(body);
  bool function = !method->GetReturnType().Null();
  // Every Return jumps to this label, and a body that runs off its end falls through to it, so
  // both go through the finalisation below. The kind picked here must agree with CompileReturn:
  // kFunction when there is a return type, kSub otherwise.
  code->AddLine(TacOpcode::Label,
                gContext->blocks.FindExitAddr(function ? BlockContext::kFunction : BlockContext::kSub,
                                              nullptr),
                nilTacAddr, nilTacAddr);

  LanguageOptions const options = TranslationOptions();
  // Collected in a node of its own because the default exception handler is built around it, not
  // merely followed by it.
  SemCode* finalization = SemCode::New(IRDataType(), &location);
  FinalizeSymbols(table, finalization);
  // Undoes the prolog's kIntrinsicDisableAutoWaitCursor. Both sites test the same option, and a
  // change to one needs the same change to the other.
  if (options.DisableAutoWaitCursor) CallIntrinsic(finalization, kIntrinsicEnableAutoWaitCursor);
  code->Append(CompileDebugEntry(MakeDefaultExceptionHandler(finalization)));

  // A value of 0 adds no line.
  if (options.X86CallingConvention != 0)
    code->AddLine(TacOpcode::Pragma, Int32(0), Int32(options.X86CallingConvention), nilTacAddr);
  // Only a function has the Return local; a Sub leaves with no result address.
  VariableSymbol* result = function ? FindLocalVariable(ReturnName()) : nullptr;
  code->AddLine(TacOpcode::Leave, result ? result->GetAddr() : nilTacAddr, nilTacAddr, nilTacAddr);

  // Called once Leave is in place, so the check is given the method's complete code.
  CheckStackSteps(table, code, location);

  // What CompileFunction and the scope opened is closed here; the method must still be current up
  // to this point, since the exit label and the Return local are looked up through it.
  gContext->blocks.Leave(method);
  PopSymTable();
  PopPragmas();
  // The method table's finalisation has released them.
  code->Temporaries()->deleteAll();
  return sMethodNodes.KeepOnlyTheCode(method, code);
}

SemBase* CompileFunctionProlog(SemBase* tableIndex, SemBase* parameters, SourceLocation const* location) {
  QX_ASSERT(gContext);
  SemCode* code = SemCode::New(IRDataType(), location);
  CollectedParameters collected;  // self first
  // pending is set by Assigns or ParamArray and excuses the next variable only. In "ParamArray b,
  // c" the word sets it, b clears it, and c then finds paramArraySeen without pending and is
  // reported. In "ParamArray b, Assigns c" the second word sets it again, so c passes.
  bool assignsSeen = false, paramArraySeen = false, pending = false;
  VisitItems(parameters, [&](SemBase* item) {
    if (!item->IsIdentifier()) return;  // a default value
    // The variable itself: its flags are set below without a second look-up.
    VariableSymbol* variable = FindLocalVariable(item->toString());
    // An item that names a local is a parameter; what remains is a modifier word. CompileParameter
    // puts the words before the name, so a word's flag is set by the time its variable arrives.
    if (!variable) {
      if (IsWord(item, "ASSIGNS")) {
        if (assignsSeen) Error(kDuplicateAssigns, item->Location());
        pending = assignsSeen = true;
      } else if (IsWord(item, "EXTENDS")) {
        // Self is collected too, so Extends is also reported on the first declared parameter of an
        // instance method.
        if (collected.size() > 0) Error(kExtendsNotFirst, item->Location());
      } else if (IsWord(item, "PARAMARRAY")) {
        if (assignsSeen) Error(kParameterAfterAssigns, item->Location());
        else if (paramArraySeen) Error(kDuplicateParamArray, item->Location());
        pending = paramArraySeen = true;
      }
      // ByRef, ByVal and Optional need nothing here.
      return;
    }
    QX_ASSERT(!variable->GetAddr()->IsConstant());
    if (pending) pending = false;
    else if (paramArraySeen) Error(kParameterAfterParamArray, item->Location());
    else if (assignsSeen) Error(kParameterAfterAssigns, item->Location());
    // The value comes from GetParam. Without this flag InitializeSymbols, which adds its code
    // afterwards, would overwrite it with an initial value.
    variable->ProhibitInitialization();
    collected.push_back(CollectedParameter{variable});
  });
  // Parameters are fetched last to first: self, a, b gives b, a, self. The test decrements after
  // comparing, so the unsigned index stops cleanly at 0 and an empty list adds nothing.
  for (unsigned long i = collected.size(); i-- > 0;)
    code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, collected[i].variable->GetAddr());

  // The hidden address of a structure result is fetched after all the parameters, self included.
  // It must not be initialised either, or the address would be lost.
  if (VariableSymbol* result = FindLocalVariable(ReturnName())) {
    IRDataType const& type = result->GetAddr()->mType;
    if (type.GetMainType() == kReferenceType && type.GetElementType() == kStructureType) {
      code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, result->GetAddr());
      result->ProhibitInitialization();
    }
  }
  QX_ASSERT(tableIndex && tableIndex->IsConstant());
  // Must follow the loops above, which mark the variables whose values have already arrived.
  InitializeSymbols(
      gContext->mLocalTables->GetTable(static_cast<unsigned long>(tableIndex->GetValue().uSInt32)),
      code);

  LanguageOptions const options = TranslationOptions();
  for (unsigned long i = 0; i < collected.size(); ++i) {
    VariableSymbol* variable = collected[i].variable;
    // With the option on, the method takes its own reference and its finalisation releases it.
    // With it off, the method holds none, so finalisation is switched off; otherwise it would
    // release a reference that belongs to the caller. One of the two has to happen for every
    // reference-counted parameter.
    if (!variable->GetAddr()->mType.RefCounted()) continue;
    if (options.LockRefCountedParameters)
      code->AddLine(TacOpcode::Lock, variable->GetAddr(), nilTacAddr, nilTacAddr);
    else
      variable->ProhibitFinalization();
  }
  if (options.StackOverflowChecking) CallIntrinsic(code, kIntrinsicRuntimeCheckStack);
  if (options.DisableAutoWaitCursor) CallIntrinsic(code, kIntrinsicDisableAutoWaitCursor);
  return code;
}

// statement = "Return" [expression]
SemBase* CompileReturn(SemBase* value) {
  QX_ASSERT(gContext);
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  MethodSymbol* method = CurrentMethodSymbol();
  if (value) {
    VariableSymbol* result = method ? FindLocalVariable(ReturnName()) : nullptr;
    // Covers a Sub as well as code outside any method. No jump is added after the error.
    if (!result) {
      Error(kReturnValueOutsideFunction, value->Location());
      return code;
    }
    AssignToSymbol(result->GetAddr(), value, code);
  } else if (method && !method->GetReturnType().Null()) {
    Error(kReturnWithoutValue, code->Location());
    return code;
  }
  // A value that got this far was assigned to a Return local, so the method is a function. Without
  // a value only a Sub or module code is left.
  BlockContext::Type target = !method ? BlockContext::kModule
                              : value ? BlockContext::kFunction
                                      : BlockContext::kSub;
  // Jumps to the exit label and does not leave directly, so that the locals are still finalised.
  code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, gContext->blocks.FindExitAddr(target, nullptr));
  return code;
}

bool BlockIsFunction(TacBlock* block) {
  // A null or empty block is no function.
  return block && block->mFirst && block->mFirst->opcode == TacOpcode::Enter;
}

// --- parameters

namespace {

// These values index both word tables below and the slot array in ValidateParameterModifiers, so
// all must keep the same order. kModifierKinds is the count and must stay last.
enum ModifierKind { kByRef, kByVal, kAssigns, kExtends, kParamArray, kOptional, kModifierKinds };

char const* const kModifierWords[kModifierKinds] = {"BYREF",   "BYVAL",      "ASSIGNS",
                                                    "EXTENDS", "PARAMARRAY", "OPTIONAL"};
char const* const kModifierSpellings[kModifierKinds] = {"ByRef",   "ByVal",      "Assigns",
                                                        "Extends", "ParamArray", "Optional"};

int ModifierOf(SemBase* node) {
  for (int kind = 0; kind < kModifierKinds; ++kind)
    if (IsWord(node, kModifierWords[kind])) return kind;
  // Returned for null, for anything that isn't an identifier and for unknown words.
  return -1;
}

// Builds the texts filled into an error message; a negative second leaves just one.
SimpleVector<string> Spellings(int first, int second = -1) {
  SimpleVector<string> texts;
  texts.push_back(string(kModifierSpellings[first]));
  if (second >= 0) texts.push_back(string(kModifierSpellings[second]));
  return texts;
}

}  // namespace

SimpleVector<SemBase*> ParameterItems(SemBase* parameters) {
  SimpleVector<SemBase*> items;
  VisitItems(parameters, [&items](SemBase* item) { items.push_back(item); });
  return items;
}

// The result is false only for a pair of modifiers that exclude each other. Duplicates and clashes
// with Optional are reported too, yet still return true, so CompileParameter goes on to apply the
// modifiers.
bool ValidateParameterModifiers(SemBase* modifiers, SemBase* defaultValue) {
  SemBase* slot[kModifierKinds] = {};
  SimpleVector<SemBase*> words = ParameterItems(modifiers);
  for (unsigned long i = 0; i < words.size(); ++i) {
    int kind = ModifierOf(words[i]);
    if (kind < 0) continue;
    // The error points at the earlier occurrence, and the later one then takes the slot. Three
    // ByRef words therefore give two errors.
    if (slot[kind]) Error(kDuplicateParameterModifier, slot[kind]->Location(), Spellings(kind));
    slot[kind] = words[i];
  }
  // A default value makes a parameter optional even without the word. "ByRef x As Integer = 5"
  // reports kOptionalByRef, located at the 5.
  if (defaultValue) slot[kOptional] = defaultValue;
  if (SemBase* optional = slot[kOptional]) {
    static int const kWithOptional[][2] = {{kByRef, kOptionalByRef},
                                           {kParamArray, kOptionalParamArray},
                                           {kAssigns, kOptionalAssigns},
                                           {kExtends, kOptionalExtends}};
    for (auto const& rule : kWithOptional)
      if (slot[rule[0]]) Error(static_cast<CompileErrorCode>(rule[1]), optional->Location());
  }
  static int const kExclusive[][2] = {{kByRef, kParamArray},   {kByRef, kAssigns},
                                      {kByRef, kByVal},        {kAssigns, kParamArray},
                                      {kAssigns, kExtends},    {kExtends, kParamArray}};
  bool ok = true;
  // Each clashing pair is reported separately: ByRef, Assigns and ParamArray on one parameter give
  // three errors.
  for (auto const& pair : kExclusive) {
    SemBase* first = slot[pair[0]];
    SemBase* second = slot[pair[1]];
    if (!first || !second) continue;
    SourceLocation const& a = first->Location();
    SourceLocation const& b = second->Location();
    // The table's order says nothing about source order, so the earlier word is found by line and
    // then column, and the reported span runs from it to the later one.
    bool aFirst = a.mStartLine < b.mStartLine ||
                  (a.mStartLine == b.mStartLine && a.mStartColumn <= b.mStartColumn);
    Error(kConflictingParameterModifiers, aFirst ? a + b : b + a, Spellings(pair[0], pair[1]));
    ok = false;
  }
  return ok;
}

// parameter = param_modifiers declared_name param_type opt_param_default
SemBase* CompileParameter(SemBase* modifiers, SemBase* name, SemBase* type, SemBase* defaultValue) {
  QX_ASSERT(gContext);
  QX_ASSERT(name && type);
  IRDataType declared = type->GetType();
  // declared stays as written for checking the default, while t becomes the variable's type once
  // the modifiers are applied.
  IRDataType t = declared;
  bool ok = ValidateParameterModifiers(modifiers, defaultValue);
  // Clashing modifiers are not applied; the parameter is still declared below with its written
  // type, so the body can refer to it.
  if (ok) {
    SimpleVector<SemBase*> words = ParameterItems(modifiers);
    for (unsigned long i = 0; i < words.size(); ++i) {
      int kind = ModifierOf(words[i]);
      if (kind == kParamArray) {
        // "ParamArray x As Integer" turns into a one-dimensional Integer array. A type that is
        // already an array is kept, and more than one dimension is an error.
        if (!t.IsArray()) {
          if (t.GetMainType() != kReferenceType) t = t.AsArray(1);
        } else if (t.GetDimensions() > 1) {
          Error(kMultiDimensionalParamArray, type->Location());
        }
      } else if (kind == kByRef) {
        t = t.AsReference();
      }
    }
  }
  // A default must be a constant that converts to the written type, not to the array or reference
  // made above. After clashing modifiers this check is skipped, and the default is dropped all the
  // same.
  if (ok && defaultValue &&
      !(defaultValue->IsConstant() && ParamAndArgAreCompatible(declared, defaultValue, nullptr))) {
    Error(kInvalidDefaultValue, defaultValue->Location());
    ok = false;
  }
  // The type has to be on the name before AddDeclaredName enters it.
  name->SetType(t);
  AddDeclaredName(name);
  // The prolog walks this list and depends on the modifiers standing before their variable. A
  // rejected default becomes null and so is left out.
  return ConcatList(ConcatList(modifiers, ok ? defaultValue : nullptr), name);
}

// --- return types

bool CompareMethodReturnTypes(IRDataType const& expected, IRDataType const& actual) {
  if (expected == actual) return true;
  // Only object types may differ. A result may be narrower than expected, never wider: where
  // Animal is expected a subclass Dog passes, but Animal in place of Dog fails.
  if (expected.GetMainType() != kObjectType || actual.GetMainType() != kObjectType) return false;
  TypeSymbol* wanted = expected.Declaration();
  // An object type without a declaration names no particular class, so any object fits it.
  if (!wanted) return true;
  TypeSymbol* given = actual.Declaration();
  if (!given || !given->IsA(Symbol::kClass)) return false;
  ClassSymbol* cls = static_cast<ClassSymbol*>(given);
  if (cls->ImplementsInterface(wanted)) return true;
  // Starts at the parent, as the class itself was settled by the equality test at the top.
  for (ClassSymbol* ancestor = cls->GetParent(); ancestor; ancestor = ancestor->GetParent())
    if (ancestor == wanted) return true;
  return false;
}

void ValidateMethodReturnType(MethodSymbol* method, SourceLocation const& location) {
  QX_ASSERT(method);
  QX_ASSERT(gContext);
  IRDataType const& mine = method->GetReturnType();
  ClassSymbol* owner = CurrentClassSymbol();
  if (mine.Null() || !owner) return;
  // An override reuses its ancestor's slot, so an ID below the parent's slot count is inherited.
  // With a count of 5, IDs 0 to 4 are overrides and 5 is a new method with nothing to compare.
  ClassSymbol* parent = owner->GetParent();
  if (parent && method->GetDispatchMethod() == MethodSymbol::Vtable &&
      method->GetDispatchID() < parent->mVtableCount) {
    MethodList inherited = parent->LookupMethods(method->Name(), kNormalMethods);
    for (unsigned long i = 0; inherited && i < inherited->size(); ++i) {
      MethodSymbol* other = (*inherited)[i];
      // The name look-up also returns other overloads; the shared slot singles out the overridden
      // method.
      if (other->GetDispatchMethod() != MethodSymbol::Vtable ||
          other->GetDispatchID() != method->GetDispatchID())
        continue;
      if (!CompareMethodReturnTypes(other->GetReturnType(), mine))
        TypeMismatchError(kOverrideReturnTypeMismatch, location, mine, other->GetReturnType());
    }
  }
  // Interface methods are matched by name and exact signature, since their dispatch IDs are not
  // compared with the class's slots. Each interface that disagrees gets its own error.
  for (unsigned int i = 0; i < owner->CountImplementedInterfaces(); ++i) {
    TypeSymbol* declared = owner->GetImplementedInterface(i).Declaration();
    if (!declared || !declared->IsA(Symbol::kInterface)) continue;
    MethodList candidates =
        static_cast<InterfaceSymbol*>(declared)->LookupMethods(method->Name(), kNormalMethods);
    for (unsigned long j = 0; candidates && j < candidates->size(); ++j) {
      MethodSymbol* other = (*candidates)[j];
      if (!SignaturesMatchExactly(other, method)) continue;
      if (!CompareMethodReturnTypes(other->GetReturnType(), mine))
        TypeMismatchError(kInterfaceReturnTypeMismatch, location, mine, other->GetReturnType());
    }
  }
}
