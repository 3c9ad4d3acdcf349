// Releases of reference-counted values: scope variables, a statement's
// temporaries, instance, shared and module properties, all through one
// clear-then-unlock sequence with a per-frame release slot. Relies on the compilation context's current table
// (whose frame holds the slots) and its storage operands.
#include "Compiler/Frontend/Finalization.h"

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// A slot's name, which source text cannot write, and the name's hash.
struct SlotName {
  explicit SlotName(char const* text) : name(text), hash(Symbol::Hash(name)) {}
  string const name;
  uint32_t const hash;
};

// The slot's type and its name. Variants, objects and arrays share the object
// lock entries, so they share a slot. Every release asks: the names and their
// hashes are made once.
IRDataType SlotType(IRDataType const& type, SlotName const** name) {
  static SlotName const sString("% release String");
  static SlotName const sWString("% release WString");
  static SlotName const sCFString("% release CFStringRef");
  static SlotName const sObject("% release Object");
  switch (type.GetMainType()) {
    case kStringType: *name = &sString; return IRDataType(kStringType);
    case kExternalWStringType: *name = &sWString; return IRDataType(kExternalWStringType);
    case kExternalCFStringRefType:
      *name = &sCFString;
      return IRDataType(kExternalCFStringRefType);
    default: *name = &sObject; return IRDataType(kObjectType);
  }
}

bool IsStoredRefCounted(PropertySymbol* property) {
  return !property->mCustomAccessors && property->GetType().RefCounted();
}

}  // namespace

TacAddr const* ReleaseSlot(IRDataType const& type) {
  QX_ASSERT(gContext && gContext->mSymbols);
  QX_ASSERT(type.RefCounted());
  LocalSymbolTable* home = gContext->mSymbols->Root();
  // A slot in an object table would become a field of every instance.
  if (home->IsObjectTable()) return nullptr;
  SlotName const* slotName = nullptr;
  IRDataType slotType = SlotType(type, &slotName);
  string const* name = &slotName->name;
  LookupSet found = home->mSymbols.Lookup(*name, slotName->hash);
  while (found.Next())
    if (found.Value()->IsA(Symbol::kVariable)) return static_cast<VariableSymbol*>(found.Value())->GetAddr();
  // The frame's own storage, also while a Static declaration makes statics.
  StorageClass mode = home->mStorageMode;
  home->NormalStorageMode();
  VariableSymbol* slot = home->AddVariable(*name, slotType);
  home->mStorageMode = mode;
  // Written before every read and released by its own sequence only.
  slot->ProhibitInitialization();
  slot->ProhibitFinalization();
  slot->HideFromUser();
  return slot->GetAddr();
}

void ReleaseVariable(TacAddr const* variable, SemBase* code) {
  QX_ASSERT(variable && code);
  QX_ASSERT(!variable->IsConstant());
  TacAddr const* slot = ReleaseSlot(variable->GetType());
  if (!slot) {
    code->AddLine(TacOpcode::Unlock, variable, nilTacAddr, nilTacAddr);
    return;
  }
  code->AddLine(TacOpcode::Store, variable, nilTacAddr, slot);
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, variable);
  code->AddLine(TacOpcode::Unlock, slot, nilTacAddr, nilTacAddr);
}

SimpleVector<VariableSymbol*> VariablesOf(LocalSymbolTable* table) {
  QX_ASSERT(table);
  // The table refuses additions while an iterator walks it.
  SimpleVector<VariableSymbol*> variables;
  LocalVariableIterator it(table);
  while (it.Next()) variables.push_back(it.Value());
  return variables;
}

namespace {

bool NeedsRelease(VariableSymbol* variable) {
  return variable->FinalizationAllowed() && variable->GetType().RefCounted();
}

// The walk ends before the caller releases anything: a release may add its
// slot to the table, which refuses additions while an iterator walks it.
bool AnyNeedsRelease(LocalSymbolTable* table) {
  LocalVariableIterator it(table);
  while (it.Next())
    if (NeedsRelease(it.Value())) return true;
  return false;
}

}  // namespace

void FinalizeVariable(VariableSymbol* variable, SemBase* code) {
  QX_ASSERT(variable && code);
  if (NeedsRelease(variable)) ReleaseVariable(variable->GetAddr(), code);
}

void FinalizeSymbols(LocalSymbolTable* table, SemBase* code) {
  QX_ASSERT(code);
  if (!table) return;
  // Most tables hold nothing counted: one walk tells, without the copy that
  // releasing needs.
  if (!AnyNeedsRelease(table)) return;
  SimpleVector<VariableSymbol*> variables = VariablesOf(table);
  for (unsigned long i = 0; i < variables.size(); ++i) FinalizeVariable(variables[i], code);
}

void FinalizeInstanceProperty(PropertySymbol* property, SemBase* code) {
  QX_ASSERT(property && code);
  if (!IsStoredRefCounted(property)) return;
  ReleaseVariable(gContext->GetObjectSymbolAddr(property->GetType(), property->mLinkName,
                                                property->mStorageOffset),
                  code);
}

namespace {

// The non-shared properties the class declares itself; the parent's
// finaliser releases the inherited ones.
template <typename Visit>
void ForEachOwnInstanceProperty(ClassSymbol* theClass, Visit const& visit) {
  ClassSymbol* parent = theClass->GetParent();
  long inherited = parent ? static_cast<long>(parent->mPropertyCount) : 0;
  PropertySymbolIterator it = theClass->IterateProperties();
  while (it.Next()) {
    PropertySymbol* property = it.Value();
    if (property->mShared || property->mPropertyIndex < inherited) continue;
    visit(property);
  }
}

}  // namespace

void FinalizeClassProperties(ClassSymbol* theClass, SemBase* code) {
  QX_ASSERT(theClass && code);
  ForEachOwnInstanceProperty(theClass, [&](PropertySymbol* property) { FinalizeInstanceProperty(property, code); });
}

bool ClassPropertiesNeedFinalization(ClassSymbol* theClass) {
  QX_ASSERT(theClass);
  bool needed = false;
  ForEachOwnInstanceProperty(theClass, [&](PropertySymbol* property) { needed = needed || IsStoredRefCounted(property); });
  return needed;
}

void FinalizeStaticProperty(PropertySymbol* property, SemBase* code) {
  QX_ASSERT(property && code);
  if (!IsStoredRefCounted(property)) return;
  TacAddr const* storage = gContext->GetStaticSymbolAddr(property->GetType(), property->mLinkName);
  // Two properties of one link name (a name declared twice) share the
  // storage, and its type, of the one met first.
  if (!storage->GetType().RefCounted()) {
    if (!gContext->mErrorFlag) Error(kDuplicatePropertyName);
    return;
  }
  ReleaseVariable(storage, code);
}

SemBase* FilterTemporaryVariables(SemBase* code) {
  QX_ASSERT(gContext);
  if (!code || !code->Code()) return code;
  TemporaryList* temps = code->Temporaries();
  if (temps->size() == 0) return code;
  SemCode* wrapper = SemCode::NewValueWrapper(code, &code->Location());
  wrapper->Append(code);
  TemporaryList* moved = wrapper->Temporaries();
  for (unsigned long i = 0; i < moved->size(); ++i) FinalizeVariable((*moved)[i], wrapper);
  // Released here, so no enclosing statement releases them again.
  moved->deleteAll();
  return wrapper;
}
