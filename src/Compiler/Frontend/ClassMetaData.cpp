// The record initialiser of a class: a generated function, run by the
// program's start-up or earlier by the class's retriever, that has the
// runtime allocate the record (its parent's tables copied in) and writes
// what the class itself adds: header words, method entries of every
// dispatch number (most derived first), its own event names and handlers,
// its own property entries and its interface entries. Run twice, it does
// nothing the second time. Also an interface's record initialiser, the
// function that fills a class's entry for one interface with a fresh method
// table, and, for static class data, the same records laid out as static
// blocks with fix-ups. Relies on the retrievers (Classes), method prologs
// and the release of frame variables.
#include "Compiler/Frontend/ClassMetaData.h"

#include <functional>
#include <set>

#include "Compiler/BackEnds/FunctionBlock.h"
#include "Compiler/BackEnds/Import.h"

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
#include "Compiler/SymbolTable/InheritedMethodViews.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/MethodSignatures.h"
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
constexpr long long kInterfaceEntries = 68;  // also the header's size
// The count words; each table's address follows its count.
constexpr long long kMethodCountWord = 32;
constexpr long long kEventCountWord = 40;
constexpr long long kSharedCountWord = 48;
constexpr long long kPropertyCountWord = 56;
constexpr long long kInterfaceCountWord = 64;
constexpr long long kInterfaceEntrySize = 12;
constexpr long long kObjectHeaderSize = 24;
// RuntimeNewClass, and the marker of a plain field's accessor words.
constexpr long kRuntimeNewClass = 54;
constexpr long kRuntimeNewVtable = 56;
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

// Every method-table slot of the class's chain, each number once with its
// most derived implementation, by walking the chain.
std::vector<MethodSymbol*> WalkMethodSlots(ClassSymbol* theClass) {
  std::vector<MethodSymbol*> slots;
  std::set<unsigned int> written;
  // Deep chains stop as soon as every slot has its implementation.
  for (ClassSymbol* c = theClass; c && written.size() < theClass->mVtableCount; c = c->GetParent()) {
    MethodSymbolIterator it = c->IterateMethods();
    while (it.Next()) {
      MethodSymbol* method = it.Value();
      QX_ASSERT(method);
      if (method->GetDispatchMethod() == MethodSymbol::Vtable && written.insert(method->GetDispatchID()).second)
        slots.push_back(method);
    }
  }
  return slots;
}

// The same slots; in a compile that keeps them, each class's built from its
// parent's, so that a class deep in a chain does not walk it.
template <typename Visit>
void ForEachMethodSlot(ClassSymbol* theClass, Visit const& visit) {
  InheritedMethodViews* kept = InheritedMethodViews::ForCurrentCompile();
  std::vector<MethodSymbol*> walked;
  if (!kept) walked = WalkMethodSlots(theClass);
  std::vector<MethodSymbol*> const& slots = kept ? kept->MethodSlots(theClass) : walked;
#ifndef __OPTIMIZE__
  if (kept && ShortChain(theClass)) QX_ASSERT(slots == WalkMethodSlots(theClass));
#endif
  for (MethodSymbol* method : slots) {
    QX_ASSERT_AT(method->GetLinkID().Length() > 0, __FILE__, __LINE__,
                 "method->GetLinkID().Length() > 0");
    visit(method, method->GetDispatchID());
  }
}

// The event a handled-event record of c handles, declared by an ancestor of
// c; null when none declares it (reported when report is set).
MethodSymbol* HandledEventOf(ClassSymbol* c, HandledEvent* record, bool report) {
  QX_ASSERT(record);
  QX_ASSERT_AT(record->Handler(), __FILE__, __LINE__, "evec->Handler()");
  MethodSymbol* event = nullptr;
  for (ClassSymbol* a = c->GetParent(); a && !event; a = a->GetParent())
    event = a->LookupEvent(record->EventName());
  if (!event && report) {
    SimpleVector<string> texts;
    texts.push_back(record->EventName());
    Error(kNameNotFound, SourceLocation(record->Handler()->SourceLine()), texts);
  }
  QX_ASSERT(!event || event->GetDispatchMethod() == MethodSymbol::Event);
  return event;
}

// How a property entry is written: a name, a plain word, an accessor.
struct PropertyEntryWriter {
  std::function<void(string const& name, long long offset)> name;
  std::function<void(long long value, long long offset)> word;
  std::function<void(MethodSymbol* accessor, long long offset)> accessor;
};

// The entries of the class's own properties from first on, and with chain
// those of its ancestors too, each index once (the nearest class's).
void WritePropertyEntries(ClassSymbol* theClass, uint32_t first, bool chain, PropertyEntryWriter const& out) {
  std::set<long> written;
  for (ClassSymbol* c = theClass; c; c = chain ? c->GetParent() : nullptr) {
    PropertySymbolIterator it = c->IterateProperties();
    while (it.Next()) {
      PropertySymbol* property = it.Value();
      long index = property->mPropertyIndex;
      if (index == -1 || static_cast<uint32_t>(index) < first || !written.insert(index).second) continue;
      long long entry = 16LL * index;
      out.name(MangledPropertyName(property), entry);
      out.word(static_cast<long long>(property->mStorageOffset) + kObjectHeaderSize, entry + 4);
      if (!property->mCustomAccessors) {
        out.word(kPlainFieldAccessor, entry + 8);
        out.word(kPlainFieldAccessor, entry + 12);
        continue;
      }
      MethodSymbol* const accessors[] = {property->Getter(), property->Setter()};
      for (int k = 0; k < 2; ++k) {
        if (!accessors[k]) continue;
        QX_ASSERT(accessors[k]->GetDispatchMethod() == MethodSymbol::Normal);
        out.accessor(accessors[k], entry + 8 + 4 * k);
      }
    }
  }
}

void WriteMethodTable(ClassSymbol* theClass, TacAddr const* ctbl, SemBase* code,
                      TacAddr const* scratch) {
  TacAddr const* table = Temp(code, kPtrType);
  code->AddLine(TacOpcode::Peek, ctbl, Int32(kMethodTableWord), table);
  ForEachMethodSlot(theClass, [&](MethodSymbol* method, unsigned int slot) {
    PokeFunction(code, method->GetLinkID(), nilTacAddr, 8LL * slot, scratch, table);
    code->AddLine(TacOpcode::Poke, Text(MangledMethodName(method, string())), Int32(8LL * slot + 4), table);
  });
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
    MethodSymbol* event = HandledEventOf(theClass, record, true);
    if (!event) continue;
    PokeFunction(code, record->Handler()->GetLinkID(), nilTacAddr, 8LL * event->GetDispatchID(),
                 scratch, table);
  }
}

// The class's own entries; the parent's came with the copy.
void WritePropertyTable(ClassSymbol* theClass, TacAddr const* ctbl, SemBase* code) {
  TacAddr const* table = Temp(code, kReferenceType);
  TacAddr const* scratch = Temp(code, kReferenceType);
  code->AddLine(TacOpcode::Peek, ctbl, Int32(kPropertyTableWord), table);
  ClassSymbol* parent = theClass->GetParent();
  PropertyEntryWriter out;
  out.name = [&](string const& name, long long offset) {
    code->AddLine(TacOpcode::Poke, Text(name), Int32(offset), table);
  };
  out.word = [&](long long value, long long offset) {
    code->AddLine(TacOpcode::Poke, Int32(value), Int32(offset), table);
  };
  out.accessor = [&](MethodSymbol* accessor, long long offset) {
    PokeFunction(code, accessor->GetLinkID(), LibraryOf(accessor), offset, scratch, table);
  };
  WritePropertyEntries(theClass, parent ? parent->mPropertyCount : 0, false, out);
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

// Joins a generated function: entry, the prolog (which zeroes the frame the
// body made and fetches the parameters), the body, the release of its
// variables and the exit; pops the function's table.
SemBase* CloseGeneratedFunction(SemCode* entry, SemBase* body, int table, SemBase* parameters) {
  entry->Append(CompileFunctionProlog(SemValue::New(Int32(table), nullptr), parameters));
  entry->Append(body);
  SemCode* finalization = SemCode::New(IRDataType(), nullptr);
  FinalizeSymbols(gContext->mSymbols, finalization);
  if (!finalization->Code()->IsEmpty()) entry->Append(finalization);
  entry->AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr);
  PopSymTable();
  entry->Temporaries()->deleteAll();
  return entry;
}

ClassSymbol* CurrentClassSymbol() {
  Symbol* open = gContext->blocks.CurrentClass();
  QX_ASSERT_AT(open && open->IsA(Symbol::kClass), __FILE__, __LINE__, "open class");
  return static_cast<ClassSymbol*>(open);
}

bool Lists(MethodList const& list, MethodSymbol* method) {
  for (unsigned long i = 0; list && i < list->size(); ++i)
    if ((*list)[i] == method) return true;
  return false;
}

// Whether a class of the chain that implements the interface declares a
// method that fits the interface method but for its result: its own
// declaration was refused for that already.
bool ResultRefusedWhereDeclared(MethodSymbol* interfaceMethod, ClassSymbol* theClass,
                                InterfaceSymbol* theInterface) {
  // A class lists its parent's interfaces, so the chain stops at the first
  // class without this one.
  for (ClassSymbol* c = theClass; c && c->ImplementsInterface(theInterface); c = c->GetParent()) {
    MethodList mine = c->LookupMethods(interfaceMethod->Name(), kAllMethods);
    MethodList inherited =
        c->GetParent() ? c->GetParent()->LookupMethods(interfaceMethod->Name(), kAllMethods) : MethodList();
    for (unsigned long i = 0; mine && i < mine->size(); ++i)
      if (SignaturesMatchExactly(interfaceMethod, (*mine)[i]) && !Lists(inherited, (*mine)[i])) return true;
  }
  return false;
}

// Visits the implementation of every method of the interface with its slot;
// a missing one is 29 unless the interface came from the parent, whose own
// Implements line reports it, or a declaration's result was refused.
template <typename Visit>
void ForEachInterfaceImplementation(InterfaceSymbol* theInterface, ClassSymbol* theClass,
                                    bool inherited, Visit const& visit) {
  MethodSymbolIterator it = theInterface->IterateMethods();
  while (it.Next()) {
    MethodSymbol* method = it.Value();
    QX_ASSERT(method);
    if (method->GetDispatchMethod() != MethodSymbol::Vtable) continue;
    MethodSymbol* impl = FindInterfaceMethodMatch(method, theClass);
    if (!impl) {
      if (!inherited && !ResultRefusedWhereDeclared(method, theClass, theInterface)) Error(kInterfaceMethodNotImplemented);
      continue;
    }
    QX_ASSERT_AT(impl->GetLinkID().Length() > 0, __FILE__, __LINE__,
                 "methimp->GetLinkID().Length() > 0");
    visit(impl, static_cast<long long>(method->GetDispatchID()));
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
  return CloseGeneratedFunction(entry, body, table, nullptr);
}

MethodSymbol* FindInterfaceMethodMatch(MethodSymbol* interfaceMethod, ClassSymbol* theClass) {
  QX_ASSERT(interfaceMethod);
  QX_ASSERT(theClass);
  for (ClassSymbol* c = theClass; c; c = c->GetParent()) {
    MethodList candidates = c->LookupMethods(interfaceMethod->Name(), kAllMethods);
    if (!candidates) continue;
    for (unsigned long i = 0; i < candidates->size(); ++i) {
      MethodSymbol* candidate = (*candidates)[i];
      QX_ASSERT(candidate);
      // The slot's caller reads the result as the interface declares it: the
      // same type, or an object the declared type stands for.
      if (SignaturesMatchExactly(interfaceMethod, candidate) &&
          CompareMethodReturnTypes(interfaceMethod->GetReturnType(), candidate->GetReturnType()))
        return candidate;
    }
  }
  return nullptr;
}

SemBase* CreateInterfaceInitializer(SemBase* name, InterfaceSymbol* theInterface, SemBase* ctbl) {
  QX_ASSERT(gContext);
  QX_ASSERT(theInterface && name && ctbl);
  string linkName = QualifyName(theInterface->mLinkName, string("__ctblinit"));
  TacAddr const* record = ctbl->GetAddr();
  int table = PushSymTable(new MethodSymbolTable(string("__ctblinit")));
  SemCode* entry = SemCode::New(IRDataType(), nullptr);
  entry->AddLine(TacOpcode::Enter, Text(linkName), Int32(table), nilTacAddr);

  SemCode* body = SemCode::New(IRDataType(), nullptr);
  TacAddr const* done = Int32(static_cast<long long>(gContext->NewLabel()));
  body->AddLine(TacOpcode::IfNEI, record, gTacZero, done);
  for (int i = 0; i < 6; ++i) body->AddLine(TacOpcode::PutParam, gTacZero, nilTacAddr, nilTacAddr);
  body->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kRuntimeNewClass), nilTacAddr, record);
  body->AddLine(TacOpcode::IfEQI, record, gTacZero, done);
  PokeName(body, name->toString(), kNameWord, record);
  body->AddLine(TacOpcode::Poke, gTacTrue, Int32(kIsInterfaceWord), record);
  body->AddLine(TacOpcode::Label, done, nilTacAddr, nilTacAddr);
  return CloseGeneratedFunction(entry, body, table, nullptr);
}

SemBase* CreateInterfaceImplementationInitializer(InterfaceSymbol* theInterface, bool inherited) {
  QX_ASSERT(gContext);
  QX_ASSERT(theInterface);
  ClassSymbol* theClass = CurrentClassSymbol();
  string owner = AddInterfaceToClassName(theClass->mLinkName, theInterface->mLinkName);
  string linkName = QualifyName(owner, string("__Lookup"));
  int table = PushSymTable(new MethodSymbolTable(string("__Lookup")));
  SemCode* entry = SemCode::New(IRDataType(), nullptr);
  entry->AddLine(TacOpcode::Enter, Text(linkName), Int32(table), nilTacAddr);

  // The one parameter: the address of the class record's entry to fill.
  SemBase* parameter = SemIdentifier::New(owner);
  parameter->SetType(IRDataType(kReferenceType));
  AddSymbol(parameter);
  SemBase* slotEntry = FindLocalSymbol(parameter);
  QX_ASSERT(slotEntry);
  TacAddr const* e = slotEntry->GetAddr();

  SemCode* body = SemCode::New(IRDataType(), nullptr);
  SemBase* record = LookupInterfaceRecord(theInterface);
  QX_ASSERT(record);
  body->Append(record);
  long long count = theInterface->mMethodCount;
  body->AddLine(TacOpcode::Poke, record->GetAddr(), Int32(0), e);
  body->AddLine(TacOpcode::Poke, Int32(count), Int32(4), e);
  TacAddr const* vtable = Temp(body, kReferenceType);
  body->AddLine(TacOpcode::PutParam, Int32(count), nilTacAddr, nilTacAddr);
  body->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kRuntimeNewVtable), nilTacAddr, vtable);
  body->AddLine(TacOpcode::Poke, vtable, Int32(8), e);
  // No table (none asked for, or the allocation's report came back here):
  // nothing is stored through it.
  TacAddr const* done = Int32(static_cast<long long>(gContext->NewLabel()));
  body->AddLine(TacOpcode::IfEQI, vtable, gTacZero, done);
  TacAddr const* scratch = Temp(body, kReferenceType);
  ForEachInterfaceImplementation(theInterface, theClass, inherited,
                                 [&](MethodSymbol* impl, long long slot) {
    PokeFunction(body, impl->GetLinkID(), LibraryOf(impl), 8 * slot, scratch, vtable);
    body->AddLine(TacOpcode::Poke, Text(MangledMethodName(impl, string())), Int32(8 * slot + 4), vtable);
  });
  body->AddLine(TacOpcode::Label, done, nilTacAddr, nilTacAddr);
  return CloseGeneratedFunction(entry, body, table, parameter);
}

// --- static class data

namespace {

StaticDataBlock* NewBlock(string const& name, unsigned int length) {
  StaticDataBlock* block = gContext->MakeStaticDataBlock(name);
  block->SetLength(length);
  return block;
}

void MarkCode(StaticDataBlock* block, string const& linkName, string const& library, unsigned int offset) {
  QX_ASSERT_AT(linkName.Length() > 0, __FILE__, __LINE__, "GetLinkID().Length() > 0");
  if (library.Length() > 0)
    block->MarkImportAbsolute(Import::kImportCodeAddress, linkName, library, offset);
  else
    block->MarkImportAbsolute(Import::kImportCodeAddress, linkName, offset);
}

// A table block sized by its count, and its address and count in the
// record. An empty table gets no block: its address word stays 0, as the
// run-time form's method table of an interface without methods.
void AddTable(StaticDataBlock* record, string const& owner, char const* suffix, unsigned int entrySize,
              unsigned int count, unsigned int countWord,
              std::function<void(StaticDataBlock*)> const& fill) {
  record->Set32(countWord, count);
  if (count == 0) return;
  string name = QualifyName(owner, string(suffix));
  StaticDataBlock* table = NewBlock(name, entrySize * count);
  fill(table);
  record->MarkImportAbsolute(Import::kImportDataAddress, name, countWord + 4);
}

void FillMethodTable(ClassSymbol* theClass, StaticDataBlock* table) {
  ForEachMethodSlot(theClass, [&](MethodSymbol* method, unsigned int slot) {
    QX_ASSERT(8u * slot < table->Length());
    MarkCode(table, method->GetLinkID(), string(), 8 * slot);
    table->MarkImportAbsolute(Import::kImportStringAddress, MangledMethodName(method, string()), 8 * slot + 4);
  });
}

// Every class of the chain adds its events' names and its handlers; the
// handler nearest to the class wins. A handler of an event no ancestor
// declares is reported for the class itself (its ancestors reported theirs).
void FillEventTable(ClassSymbol* theClass, StaticDataBlock* table) {
  std::set<unsigned int> handled;
  for (ClassSymbol* c = theClass; c; c = c->GetParent()) {
    EventSymbolIterator it = c->IterateEvents();
    while (it.Next()) {
      MethodSymbol* event = it.Value();
      QX_ASSERT(event->GetDispatchMethod() == MethodSymbol::Event);
      QX_ASSERT_AT(event->GetLinkID().Length() > 0, __FILE__, __LINE__, "edr->GetLinkID().Length() > 0");
      table->MarkImportAbsolute(Import::kImportStringAddress, event->Name(), 8 * event->GetDispatchID() + 4);
    }
    for (unsigned int i = 0; i < c->CountHandledEvents(); ++i) {
      HandledEvent* record = c->GetHandledEvent(i);
      MethodSymbol* event = HandledEventOf(c, record, c == theClass);
      if (!event || !handled.insert(event->GetDispatchID()).second) continue;
      MarkCode(table, record->Handler()->GetLinkID(), string(), 8 * event->GetDispatchID());
    }
  }
}

void FillPropertyTable(ClassSymbol* theClass, StaticDataBlock* table) {
  PropertyEntryWriter out;
  out.name = [&](string const& name, long long offset) {
    QX_ASSERT(offset < table->Length());
    table->MarkImportAbsolute(Import::kImportStringAddress, name, static_cast<unsigned int>(offset));
  };
  out.word = [&](long long value, long long offset) {
    table->Set32(static_cast<unsigned int>(offset), static_cast<uint32_t>(value));
  };
  out.accessor = [&](MethodSymbol* accessor, long long offset) {
    MarkCode(table, accessor->GetLinkID(), accessor->GetSourceLibrary(), static_cast<unsigned int>(offset));
  };
  WritePropertyEntries(theClass, 0, true, out);
}

string VtableBlockName(string const& classLinkName, string const& interfaceLinkName) {
  return QualifyName(AddInterfaceToClassName(classLinkName, interfaceLinkName), string("__vtable"));
}

StaticDataBlock* CreateClassInterfaceTableData(ClassSymbol* theClass) {
  unsigned int count = theClass->CountImplementedInterfaces();
  StaticDataBlock* block =
      NewBlock(QualifyName(theClass->mLinkName, string("__interfaces")), kInterfaceEntrySize * count);
  for (unsigned int j = 0; j < count; ++j) {
    TypeSymbol* declared = theClass->GetImplementedInterface(j).Declaration();
    if (!declared || !declared->IsA(Symbol::kInterface)) continue;
    InterfaceSymbol* theInterface = static_cast<InterfaceSymbol*>(declared);
    unsigned int entry = kInterfaceEntrySize * j;
    block->MarkImportAbsolute(Import::kImportDataAddress, QualifyName(declared->mLinkName, string("__ctbl")),
                              entry);
    block->Set32(entry + 4, theInterface->mMethodCount);
    if (theInterface->mMethodCount > 0)
      block->MarkImportAbsolute(Import::kImportDataAddress,
                                VtableBlockName(theClass->mLinkName, declared->mLinkName), entry + 8);
  }
  return block;
}

}  // namespace

void CreateClassStaticData(SemBase* name, ClassSymbol* theClass, SemBase* ctbl, string init,
                           string destructor, string exit) {
  (void)name;
  (void)ctbl;
  QX_ASSERT(gContext);
  QX_ASSERT(theClass);
  string const& owner = theClass->mLinkName;
  StaticDataBlock* record = NewBlock(QualifyName(owner, string("__ctbl")), kInterfaceEntries);
  record->MarkImportAbsolute(Import::kImportStringAddress, owner, kNameWord);
  if (ClassSymbol* parent = theClass->GetParent())
    record->MarkImportAbsolute(Import::kImportDataAddress, QualifyName(parent->mLinkName, string("__ctbl")), 0);
  record->Set32(kIsInterfaceWord, 0);
  record->Set32(kInstanceSizeWord, theClass->mInstanceSize + kObjectHeaderSize);
  struct {
    string const& function;
    unsigned int word;
  } const functions[] = {{init, kInitializerWord}, {exit, kFinalizerWord}, {destructor, kDestructorWord}};
  for (auto const& f : functions)
    if (f.function.Length() > 0) MarkCode(record, f.function, string(), f.word);

  AddTable(record, owner, "__methods", 8, theClass->mVtableCount, kMethodCountWord,
           [&](StaticDataBlock* table) { FillMethodTable(theClass, table); });
  AddTable(record, owner, "__events", 8, theClass->mEventCount, kEventCountWord,
           [&](StaticDataBlock* table) { FillEventTable(theClass, table); });
  AddTable(record, owner, "__smethods", 8, theClass->mNormalCount, kSharedCountWord,
           [](StaticDataBlock*) {});
  AddTable(record, owner, "__properties", 16, theClass->mPropertyCount, kPropertyCountWord,
           [&](StaticDataBlock* table) { FillPropertyTable(theClass, table); });

  record->Append(CreateClassInterfaceTableData(theClass));
  record->Set32(kInterfaceCountWord, theClass->CountImplementedInterfaces());
}

void CreateInterfaceStaticData(SemBase* name, InterfaceSymbol* theInterface, SemBase* ctbl) {
  (void)ctbl;
  QX_ASSERT(gContext);
  QX_ASSERT(theInterface && name);
  StaticDataBlock* record = NewBlock(QualifyName(theInterface->mLinkName, string("__ctbl")), kInterfaceEntries);
  record->MarkImportAbsolute(Import::kImportStringAddress, name->toString(), kNameWord);
  record->Set32(kIsInterfaceWord, 1);
}

void CreateInterfaceImplementationStaticData(InterfaceSymbol* theInterface, bool inherited) {
  QX_ASSERT(gContext);
  QX_ASSERT(theInterface);
  ClassSymbol* theClass = CurrentClassSymbol();
  StaticDataBlock* table = nullptr;
  if (theInterface->mMethodCount > 0)
    table = NewBlock(VtableBlockName(theClass->mLinkName, theInterface->mLinkName),
                     8 * theInterface->mMethodCount);
  ForEachInterfaceImplementation(theInterface, theClass, inherited,
                                 [&](MethodSymbol* impl, long long slot) {
    QX_ASSERT(table && 8 * slot < table->Length());
    unsigned int offset = static_cast<unsigned int>(8 * slot);
    MarkCode(table, impl->GetLinkID(), string(), offset);
    table->MarkImportAbsolute(Import::kImportStringAddress, MangledMethodName(impl, string()), offset + 4);
  });
}
