// The record initialiser of a class: a generated function, run by the
// program's start-up or earlier by the class's retriever, that has the
// runtime allocate the record (its parent's tables copied in) and writes
// what the class itself adds: header words, method entries of every
// dispatch number (most derived first), its own event names and handlers,
// its own property entries and its interface entries. Run twice, it does
// nothing the second time. Relies on the retrievers (Classes), method
// prologs and the release of frame variables.
#include "Compiler/Frontend/ClassMetaData.h"

#include <set>

#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Functions.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Record offsets.
constexpr long long kNameWord = 4;
constexpr long long kInstanceSizeWord = 12;
constexpr long long kIsInterfaceWord = 16;
constexpr long long kInitializerWord = 20;
constexpr long long kDestructorWord = 24;
constexpr long long kFinalizerWord = 28;
constexpr long long kMethodTableWord = 36;
constexpr long long kEventTableWord = 44;
constexpr long long kPropertyTableWord = 60;
constexpr long long kInterfaceEntries = 68;
constexpr long long kInterfaceEntrySize = 12;
constexpr long long kObjectHeaderSize = 24;
// RuntimeNewClass, and the marker of a plain field's accessor words.
constexpr long kRuntimeNewClass = 54;
constexpr long long kPlainFieldAccessor = 1;

TacAddr const* Int32(long long value) { return gContext->GetLiteral(value, kSInt32Type); }
TacAddr const* Text(string const& text) { return gContext->GetLiteral(text); }

TacAddr const* Temp(SemBase* code, SimpleDataType type) {
  return code->NewTemp(IRDataType(type), nullptr)->GetAddr();
}

// Stores a String literal into a record word and takes the reference the
// runtime drops when it frees the record. Only the class name is released
// then: method, event and property names are stored without a reference,
// since nothing would ever give one back (the literals outlive the records).
void PokeName(SemBase* code, string const& text, long long offset, TacAddr const* base) {
  TacAddr const* name = Text(text);
  code->AddLine(TacOpcode::Poke, name, Int32(offset), base);
  code->AddLine(TacOpcode::Lock, name, nilTacAddr, nilTacAddr);
}

void PokeFunction(SemBase* code, string const& linkName, TacAddr const* library, long long offset,
                  TacAddr const* scratch, TacAddr const* base) {
  code->AddLine(TacOpcode::FuncPtr, Text(linkName), library, scratch);
  code->AddLine(TacOpcode::Poke, scratch, Int32(offset), base);
}

TacAddr const* LibraryOf(MethodSymbol* method) {
  string library = method->GetSourceLibrary();
  return library.Length() > 0 ? Text(library) : nilTacAddr;
}

// Every method-table slot of the class's chain, each number written once
// with its most derived implementation.
void WriteMethodTable(ClassSymbol* theClass, TacAddr const* ctbl, SemBase* code,
                      TacAddr const* scratch) {
  TacAddr const* table = Temp(code, kPtrType);
  code->AddLine(TacOpcode::Peek, ctbl, Int32(kMethodTableWord), table);
  std::set<unsigned int> written;
  // Deep chains stop as soon as every slot has its implementation.
  for (ClassSymbol* c = theClass; c && written.size() < theClass->mVtableCount; c = c->GetParent()) {
    MethodSymbolIterator it = c->IterateMethods();
    while (it.Next()) {
      MethodSymbol* method = it.Value();
      QX_ASSERT(method);
      if (method->GetDispatchMethod() != MethodSymbol::Vtable) continue;
      unsigned int slot = method->GetDispatchID();
      if (!written.insert(slot).second) continue;
      QX_ASSERT_AT(method->GetLinkID().Length() > 0, __FILE__, __LINE__,
                   "method->GetLinkID().Length() > 0");
      PokeFunction(code, method->GetLinkID(), nilTacAddr, 8LL * slot, scratch, table);
      code->AddLine(TacOpcode::Poke, Text(MangledMethodName(method, string())), Int32(8LL * slot + 4), table);
    }
  }
}

void WriteEventNames(ClassSymbol* theClass, TacAddr const* ctbl, SemBase* code) {
  TacAddr const* table = nullptr;
  EventSymbolIterator it = theClass->IterateEvents();
  while (it.Next()) {
    MethodSymbol* event = it.Value();
    QX_ASSERT(event->GetDispatchMethod() == MethodSymbol::Event);
    QX_ASSERT_AT(event->GetLinkID().Length() > 0, __FILE__, __LINE__,
                 "edr->GetLinkID().Length() > 0");
    if (!table) {
      table = Temp(code, kPtrType);
      code->AddLine(TacOpcode::Peek, ctbl, Int32(kEventTableWord), table);
    }
    code->AddLine(TacOpcode::Poke, Text(event->Name()), Int32(8LL * event->GetDispatchID() + 4), table);
  }
}

// The class's own handlers; an inherited handler came with the parent's
// table and is replaced by the class's own for the same event. A handler of
// an event no ancestor declares is reported and left out alone.
void WriteEventHandlers(ClassSymbol* theClass, TacAddr const* ctbl, SemBase* code) {
  if (theClass->CountHandledEvents() == 0) return;
  TacAddr const* scratch = Temp(code, kReferenceType);
  TacAddr const* table = Temp(code, kReferenceType);
  code->AddLine(TacOpcode::Peek, ctbl, Int32(kEventTableWord), table);
  for (unsigned int i = 0; i < theClass->CountHandledEvents(); ++i) {
    HandledEvent* record = theClass->GetHandledEvent(i);
    QX_ASSERT(record);
    QX_ASSERT_AT(record->Handler(), __FILE__, __LINE__, "evec->Handler()");
    MethodSymbol* event = nullptr;
    for (ClassSymbol* c = theClass->GetParent(); c && !event; c = c->GetParent())
      event = c->LookupEvent(record->EventName());
    if (!event) {
      SimpleVector<string> texts;
      texts.push_back(record->EventName());
      Error(kCompileError11, SourceLocation(record->Handler()->SourceLine()), texts);
      continue;
    }
    QX_ASSERT(event->GetDispatchMethod() == MethodSymbol::Event);
    PokeFunction(code, record->Handler()->GetLinkID(), nilTacAddr, 8LL * event->GetDispatchID(),
                 scratch, table);
  }
}

void WriteAccessor(SemBase* code, MethodSymbol* accessor, long long offset, TacAddr const* scratch,
                   TacAddr const* table) {
  if (!accessor) return;
  QX_ASSERT(accessor->GetDispatchMethod() == MethodSymbol::Normal);
  PokeFunction(code, accessor->GetLinkID(), LibraryOf(accessor), offset, scratch, table);
}

// The class's own entries; the parent's came with the copy.
void WritePropertyTable(ClassSymbol* theClass, TacAddr const* ctbl, SemBase* code) {
  TacAddr const* table = Temp(code, kReferenceType);
  TacAddr const* scratch = Temp(code, kReferenceType);
  code->AddLine(TacOpcode::Peek, ctbl, Int32(kPropertyTableWord), table);
  ClassSymbol* parent = theClass->GetParent();
  uint32_t inherited = parent ? parent->mPropertyCount : 0;
  PropertySymbolIterator it = theClass->IterateProperties();
  while (it.Next()) {
    PropertySymbol* property = it.Value();
    if (property->mPropertyIndex == -1 || static_cast<uint32_t>(property->mPropertyIndex) < inherited)
      continue;
    long long entry = 16LL * property->mPropertyIndex;
    code->AddLine(TacOpcode::Poke, Text(MangledPropertyName(property)), Int32(entry), table);
    code->AddLine(TacOpcode::Poke, Int32(static_cast<long long>(property->mStorageOffset) + kObjectHeaderSize),
                  Int32(entry + 4), table);
    if (!property->mCustomAccessors) {
      code->AddLine(TacOpcode::Poke, Int32(kPlainFieldAccessor), Int32(entry + 8), table);
      code->AddLine(TacOpcode::Poke, Int32(kPlainFieldAccessor), Int32(entry + 12), table);
      continue;
    }
    WriteAccessor(code, property->Getter(), entry + 8, scratch, table);
    WriteAccessor(code, property->Setter(), entry + 12, scratch, table);
  }
}

void WriteInterfaceEntries(ClassSymbol* theClass, TacAddr const* ctbl, SemBase* code) {
  if (theClass->CountImplementedInterfaces() == 0) return;
  TacAddr const* entry = Temp(code, kReferenceType);
  code->AddLine(TacOpcode::Add, ctbl, Int32(kInterfaceEntries), entry);
  for (unsigned int i = 0; i < theClass->CountImplementedInterfaces(); ++i) {
    TypeSymbol* declared = theClass->GetImplementedInterface(i).Declaration();
    if (!declared) continue;
    string builder = QualifyName(AddInterfaceToClassName(theClass->mLinkName, declared->mLinkName),
                                 string("__Lookup"));
    code->AddLine(TacOpcode::PutParam, entry, nilTacAddr, nilTacAddr);
    code->AddLine(TacOpcode::Call, Text(builder), nilTacAddr, nilTacAddr);
    code->AddLine(TacOpcode::Add, entry, Int32(kInterfaceEntrySize), entry);
  }
}

}  // namespace

string MangledPropertyName(PropertySymbol* property) {
  QX_ASSERT(property);
  return AddReturnTypeDescriptionToName(property->Name(), property->GetType());
}

SemBase* CreateClassInitializer(SemBase* name, ClassSymbol* theClass, SemBase* ctbl, string init,
                                string destructor, string exit) {
  (void)name;
  QX_ASSERT(gContext);
  QX_ASSERT(theClass && ctbl);
  string linkName = QualifyName(theClass->mLinkName, string("__ctblinit"));
  TacAddr const* record = ctbl->GetAddr();
  gContext->mInitializers.AddEntry(QualifyName(theClass->mLinkName, string("__ctbl")), linkName);

  int table = PushSymTable(new MethodSymbolTable(string("__ctblinit")));
  SemCode* entry = SemCode::New(IRDataType(), nullptr);
  entry->AddLine(TacOpcode::Enter, Text(linkName), Int32(table), nilTacAddr);

  SemCode* body = SemCode::New(IRDataType(), nullptr);
  TacAddr const* done = Int32(static_cast<long long>(gContext->NewLabel()));
  body->AddLine(TacOpcode::IfNEI, record, gTacZero, done);
  if (ClassSymbol* parent = theClass->GetParent()) {
    SemBase* parentRecord = LookupClassRecord(parent);
    QX_ASSERT_AT(parentRecord, __FILE__, __LINE__, "parentTemp");
    body->Append(parentRecord);
    body->AddLine(TacOpcode::PutParam, parentRecord->GetAddr(), nilTacAddr, nilTacAddr);
  } else {
    body->AddLine(TacOpcode::PutParam, gTacZero, nilTacAddr, nilTacAddr);
  }
  long long const counts[] = {theClass->mVtableCount, theClass->CountImplementedInterfaces(),
                              theClass->mEventCount, theClass->mNormalCount,
                              theClass->mPropertyCount};
  for (long long count : counts) body->AddLine(TacOpcode::PutParam, Int32(count), nilTacAddr, nilTacAddr);
  body->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kRuntimeNewClass), nilTacAddr, record);
  // The runtime's out-of-memory report can come back here when nothing
  // handles it; nothing is stored through a record that was never made.
  body->AddLine(TacOpcode::IfEQI, record, gTacZero, done);

  PokeName(body, theClass->mLinkName, kNameWord, record);
  body->AddLine(TacOpcode::Poke, gTacFalse, Int32(kIsInterfaceWord), record);
  body->AddLine(TacOpcode::Poke, Int32(static_cast<long long>(theClass->mInstanceSize) + kObjectHeaderSize),
                Int32(kInstanceSizeWord), record);
  TacAddr const* scratch = Temp(body, kReferenceType);
  struct {
    string const& function;
    long long word;
  } const functions[] = {{init, kInitializerWord}, {destructor, kDestructorWord}, {exit, kFinalizerWord}};
  for (auto const& f : functions)
    if (f.function.Length() > 0) PokeFunction(body, f.function, nilTacAddr, f.word, scratch, record);

  WriteMethodTable(theClass, record, body, scratch);
  WriteEventNames(theClass, record, body);
  WriteEventHandlers(theClass, record, body);
  WritePropertyTable(theClass, record, body);
  WriteInterfaceEntries(theClass, record, body);
  body->AddLine(TacOpcode::Label, done, nilTacAddr, nilTacAddr);

  // The prolog zeroes the frame the body made.
  entry->Append(CompileFunctionProlog(SemValue::New(Int32(table), nullptr), nullptr));
  entry->Append(body);
  SemCode* finalization = SemCode::New(IRDataType(), nullptr);
  FinalizeSymbols(gContext->mSymbols, finalization);
  if (!finalization->Code()->IsEmpty()) entry->Append(finalization);
  entry->AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr);
  PopSymTable();
  entry->Temporaries()->deleteAll();
  return entry;
}
