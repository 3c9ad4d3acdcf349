// Type and module symbols: membership, the superclass and container links,
// and the look-ups of classes (up the superclass chain) and modules (out
// through their containers).
#include "Compiler/SymbolTable/TypeSymbols.h"

#include "Compiler/SymbolTable/InheritedMethodViews.h"
#include "Universal/assertToDebugStr.h"

namespace {

Symbol* NewestOfKind(SymbolTable const& table, string const& name, int kind) {
  // Symbols of different kinds can share one chain. It runs newest first, so the first match is
  // the newest of that kind.
  LookupSet set = table.Lookup(name);
  while (set.Next())
    if (set.Value()->IsA(kind)) return set.Value();
  return nullptr;
}

// The nearest class's member; an ancestor's private one hides those above it.
Symbol* LookupUpChain(ClassSymbol const* start, string const& name, int kind) {
  for (ClassSymbol const* c = start; c; c = c->GetParent()) {
    // LookupOwn filters by kind, so a nearer member of the same name but another kind does not
    // stop the climb.
    Symbol* s = c->LookupOwn(name, kind);
    if (!s) continue;
    // A private member counts only when start itself declares it. If C derives from B and B from
    // A, a private property in B makes a look-up from C return null even when A has a public one
    // of that name.
    bool hidden = c != start && static_cast<MemberSymbol*>(s)->GetScope() == MemberSymbol::kPrivate;
    return hidden ? nullptr : s;
  }
  return nullptr;
}

// ClassSymbol::LookupMethods by walking the whole chain.
MethodList WalkMethods(ClassSymbol const* start, string const& name, MethodFilter filter) {
  MethodList result;
  result.BindNewObject(new SimpleVector<MethodSymbol*>);
  // One order object has to serve the whole walk, nearest class first, because it remembers the
  // slots that nearer classes have taken.
  InheritedMethodOrder order;
  for (ClassSymbol const* c = start; c; c = c->GetParent())
    order.AddClass(c->LookupOwnMethods(name, filter), c == start, &*result);
  // No match is reported as a null list, never as an empty one; SameMethods and the callers' null
  // tests count on that.
  return result->size() == 0 ? MethodList() : result;
}

#ifndef __OPTIMIZE__
// Unoptimised builds check the kept look-ups against the walk where the
// walk is cheap (ShortChain).
bool SameMethods(MethodList const& a, MethodList const& b) {
  // Null equals only null, so a null list and an empty one differ. Otherwise the same symbols must
  // stand in the same order.
  if (!a || !b) return !a && !b;
  if (a->size() != b->size()) return false;
  for (unsigned long i = 0; i < a->size(); ++i)
    if ((*a)[i] != (*b)[i]) return false;
  return true;
}
#endif

}  // namespace

// ---- InheritedMethodOrder ----

void InheritedMethodOrder::AddClass(MethodList const& own, bool asked,
                                    SimpleVector<MethodSymbol*>* taken) {
  QX_ASSERT(taken);
  // Returns before mStarted is set, so a class without methods of this name does not use up the
  // place of first class.
  if (!own || own->size() == 0) return;
  bool first = !mStarted;
  mStarted = true;
  for (unsigned long i = 0; i < own->size(); ++i) {
    MethodSymbol* m = (*own)[i];
    bool isPrivate = m->GetScope() == MemberSymbol::kPrivate;
    // Private methods are taken only from the class the look-up was made on. If that class has no
    // method of the name, its superclass becomes first, but asked is false there and its private
    // methods are still left out.
    if (isPrivate && !(first && asked)) continue;
    std::pair<uint32_t, uint32_t> slot(m->GetDispatchMethod(), m->GetDispatchID());
    // The first class contributes its methods without this test, even if two share a slot. After a
    // nearer class took (method, 3), an ancestor's (method, 3) is dropped and its (method, 4) is
    // added.
    if (!first && mTakenSlots.count(slot)) continue;  // overridden nearer
    taken->push_back(m);
    // A private method does not claim its slot, so an ancestor's method with the same pair can
    // still be taken.
    if (!isPrivate) mTakenSlots.insert(slot);
  }
}

// ---- ObjectTypeSymbol ----

IRDataType ObjectTypeSymbol::InstanceType() const {
  return IRDataType(kObjectType, const_cast<ObjectTypeSymbol*>(this));
}

void ObjectTypeSymbol::SetParent(ClassSymbol* parent) {
  // Runs for a null parent too, so unlinking is noted as a shape change just as linking is.
  NoteClassShapeChange();
  if (parent) {
    // A class that already has a superclass must first be unlinked with SetParent(nullptr);
    // otherwise the old superclass would keep a count for a subclass it no longer has.
    QX_ASSERT(nullptr == mSuperclass);
    if (!mSuperclassType.Null())
      QX_ASSERT(mSuperclassType.Declaration() == static_cast<TypeSymbol*>(parent));
    // The resolver refuses cycles first; this only guards that. Only a class
    // with subclasses linked can be found above parent.
    QX_ASSERT(static_cast<ObjectTypeSymbol*>(parent) != this);
    // If this class stood above parent, some class would be linked beneath it and its count would
    // not be zero. A zero count therefore spares the walk up the chain.
    if (mLinkedSubclasses)
      for (ClassSymbol* c = parent; c; c = c->GetParent())
        QX_ASSERT(static_cast<ObjectTypeSymbol*>(c) != this);
    ++parent->mLinkedSubclasses;
  } else if (mSuperclass) {
    // The old superclass is still needed here, so its count drops before the link is overwritten
    // below.
    --mSuperclass->mLinkedSubclasses;
  }
  mSuperclass = parent;
}

// ---- ClassSymbol ----

ClassSymbol::ClassSymbol(string const& name)
    : ObjectTypeSymbol(name), MethodDeclarationListOwner(mMembers) {}

ClassSymbol::~ClassSymbol() {
  // The class owns the records handed to AddHandledEvent.
  for (unsigned long i = 0; i < mHandledEvents.size(); ++i) delete mHandledEvents[i];
}

void ClassSymbol::AddProperty(PropertySymbol* property) {
  QX_ASSERT(property);
  NoteClassShapeChange();
  mMembers.Add(property);
}

void ClassSymbol::AddEvent(MethodSymbol* event) {
  QX_ASSERT(event);
  NoteClassShapeChange();
  // Events are of kind kMethod and share mMembers with ordinary methods. Only the dispatch method
  // tells them apart, and LookupEvent and LookupOwnMethods rely on it.
  QX_ASSERT(MethodSymbol::Event == event->GetDispatchMethod());
  mMembers.Add(event);
}

void ClassSymbol::AddConstant(ConstantSymbol* constant) {
  QX_ASSERT(constant);
  mMembers.Add(constant);
}

Symbol* ClassSymbol::LookupOwn(string const& name, int kind) const {
  return NewestOfKind(mMembers, name, kind);
}

PropertySymbol* ClassSymbol::LookupProperty(string const& name) const {
  return static_cast<PropertySymbol*>(LookupUpChain(this, name, kProperty));
}

ConstantSymbol* ClassSymbol::LookupConstant(string const& name) const {
  return static_cast<ConstantSymbol*>(LookupUpChain(this, name, kConstant));
}

MethodSymbol* ClassSymbol::LookupEvent(string const& name) const {
  // Searches this class alone, unlike LookupProperty and LookupConstant, and steps over ordinary
  // methods of the same name.
  LookupSet set = mMembers.Lookup(name);
  while (set.Next()) {
    Symbol* s = set.Value();
    if (s->IsA(kMethod) &&
        static_cast<MethodSymbol*>(s)->GetDispatchMethod() == MethodSymbol::Event)
      return static_cast<MethodSymbol*>(s);
  }
  return nullptr;
}

HandledEvent* ClassSymbol::LookupHandledEvent(string const& name) const {
  // The records are in a plain list, so the earliest one added wins when several carry the same
  // event name.
  for (unsigned long i = 0; i < mHandledEvents.size(); ++i)
    if (mHandledEvents[i]->mEventName == name) return mHandledEvents[i];
  return nullptr;
}

MethodList ClassSymbol::LookupOwnMethods(string const& name, MethodFilter filter) const {
  MethodList own = MethodDeclarationListOwner::LookupMethods(name, filter);
  if (!own) return own;
  // Goes from the back because deleteIdx closes the gap: removing entry 1 of 3 moves entry 2 down,
  // and that one has already been tested. The test before the decrement also ends the loop on an
  // unsigned index without wrapping.
  for (unsigned long i = own->size(); i-- > 0;)
    if ((*own)[i]->GetDispatchMethod() == MethodSymbol::Event) own->deleteIdx(i);
  return own->size() == 0 ? MethodList() : own;
}

MethodList ClassSymbol::LookupMethods(string const& name, MethodFilter filter) const {
  InheritedMethodViews* views = InheritedMethodViews::ForCurrentCompile();
  // With no views for a current compile, the chain is walked afresh on each call.
  if (!views) return WalkMethods(this, name, filter);
  MethodList found = views->Lookup(this, name, filter);
#ifndef __OPTIMIZE__
  if (ShortChain(this)) QX_ASSERT(SameMethods(found, WalkMethods(this, name, filter)));
#endif
  return found;
}

bool ClassSymbol::ImplementsInterface(TypeSymbol* type) const {
  if (!type || !type->IsA(kInterface)) return false;
  // Compares declarations by identity and looks only at this class's own list; interfaces listed
  // by a superclass do not count.
  for (unsigned long i = 0; i < mImplementedInterfaces.size(); ++i)
    if (mImplementedInterfaces[i].Declaration() == type) return true;
  return false;
}

void ClassSymbol::AddHandledEvent(HandledEvent* record) {
  QX_ASSERT(record);
  mHandledEvents.push_back(record);
}

HandledEvent* ClassSymbol::GetHandledEvent(unsigned int index) const {
  QX_ASSERT(index < mHandledEvents.size());
  return mHandledEvents[index];
}

void ClassSymbol::InsertImplementedInterface(unsigned int index, IRDataType const& type) {
  // An index equal to the size is allowed here and adds at the end, whereas replacing and reading
  // need an existing entry.
  QX_ASSERT(index <= mImplementedInterfaces.size());
  mImplementedInterfaces.insert(type, index);
}

void ClassSymbol::ReplaceImplementedInterface(unsigned int index, IRDataType const& type) {
  QX_ASSERT(index < mImplementedInterfaces.size());
  mImplementedInterfaces[index] = type;
}

IRDataType ClassSymbol::GetImplementedInterface(unsigned int index) const {
  QX_ASSERT(index < mImplementedInterfaces.size());
  return mImplementedInterfaces[index];
}

// ---- DelegateSymbol ----

DelegateSymbol::~DelegateSymbol() { delete mInvoker; }

IRDataType DelegateSymbol::InstanceType() const {
  return IRDataType(kObjectType, const_cast<DelegateSymbol*>(this));
}

MethodSymbol* DelegateSymbol::Invoker() {
  // Built on first request and then kept, so callers get the same symbol each time and the
  // implicit self parameter is added only once. It joins no table, so the delegate's destructor
  // deletes it itself.
  if (!mInvoker) {
    mInvoker = new MethodSymbol(string("Invoke"));
    mInvoker->SetDispatchMethod(MethodSymbol::Delegate);
    mInvoker->SetScope(kPublic);
    mInvoker->AddParameter(ParameterSymbol::NewImplicitSelf());
  }
  return mInvoker;
}

MethodList DelegateSymbol::LookupMethods(string const& name, MethodFilter filter) {
  MethodSymbol* invoker = Invoker();
  MethodList result;
  // The invoker is the one method a delegate offers; any other name, or a filter it fails, gives a
  // null list.
  if (invoker->Name() == name && invoker->MatchesFilter(filter)) {
    result.BindNewObject(new SimpleVector<MethodSymbol*>);
    result->push_back(invoker);
  }
  return result;
}

// ---- StructureSymbol ----

IRDataType StructureSymbol::InstanceType() const {
  return IRDataType(kStructureType, const_cast<StructureSymbol*>(this));
}

void StructureSymbol::AddField(StructureFieldSymbol* field) {
  QX_ASSERT(field);
  mFields.Add(field);
}

StructureFieldSymbol* StructureSymbol::LookupField(string const& name) const {
  return static_cast<StructureFieldSymbol*>(NewestOfKind(mFields, name, kStructureField));
}

// ---- EnumSymbol ----

IRDataType EnumSymbol::InstanceType() const {
  // The type is the enum's element type, with the enum itself as the declaration.
  return IRDataType(mElementType, const_cast<EnumSymbol*>(this));
}

void EnumSymbol::AddConstant(ConstantSymbol* constant) {
  QX_ASSERT(constant);
  mConstants.Add(constant);
  // Numbering goes on from the constant just added, whatever the earlier ones were: after a
  // constant of 5 the next value is 6.
  mNextValue = constant->GetValue();
  // An element type the pre-pass never set has no size; count it as 32-bit.
  bool wide = mElementType != kNoType && mElementType != kStructureType &&
              InstanceType().StorageSize() == 8;
  // The addition is done unsigned because signed overflow is undefined. A 32-bit 2147483647 is
  // followed by -2147483648.
  if (wide)
    mNextValue.uSInt64 = static_cast<int64_t>(static_cast<uint64_t>(mNextValue.uSInt64) + 1u);
  else
    mNextValue.uSInt32 = static_cast<int32_t>(static_cast<uint32_t>(mNextValue.uSInt32) + 1u);
}

ConstantSymbol* EnumSymbol::LookupConstant(string const& name) const {
  return static_cast<ConstantSymbol*>(NewestOfKind(mConstants, name, kConstant));
}

// ---- ModuleSymbol ----

void ModuleSymbol::AddProperty(PropertySymbol* property) {
  QX_ASSERT(property);
  mMembers.Add(property);
}

void ModuleSymbol::AddConstant(ConstantSymbol* constant) {
  QX_ASSERT(constant);
  mMembers.Add(constant);
}

void ModuleSymbol::AddType(TypeSymbol* type) {
  QX_ASSERT(type);
  // Adding a type or a nested module is noted as a shape change; adding a property or constant to
  // a module is not.
  NoteClassShapeChange();
  mMembers.Add(type);
}

void ModuleSymbol::AddModule(ModuleSymbol* module) {
  QX_ASSERT(module);
  NoteClassShapeChange();
  mMembers.Add(module);
}

Symbol* ModuleSymbol::LookupOwn(string const& name, int kind) const {
  return NewestOfKind(mMembers, name, kind);
}

template <class T>
T* ModuleSymbol::LookupOutward(string const& name, int kind,
                               T* (ModuleSymbol::*rule)(string const&) const) const {
  ModuleSymbol const* m = this;
  // Searches the own members of this module and of each container that itself has a container; the
  // nearest match wins. The outermost one is left to the code below.
  for (; m->mParent; m = m->mParent)
    if (Symbol* s = m->LookupOwn(name, kind)) return static_cast<T*>(s);
  // The outermost container answers through its own look-up method instead of a bare LookupOwn.
  // The test against this stops the recursion: in that second call the loop ends at once with m
  // equal to this, and the members are searched directly.
  if (m != this) return (m->*rule)(name);
  return static_cast<T*>(LookupOwn(name, kind));
}

PropertySymbol* ModuleSymbol::LookupProperty(string const& name) const {
  return LookupOutward(name, kProperty, &ModuleSymbol::LookupProperty);
}

ConstantSymbol* ModuleSymbol::LookupConstant(string const& name) const {
  return LookupOutward(name, kConstant, &ModuleSymbol::LookupConstant);
}

TypeSymbol* ModuleSymbol::LookupType(string const& name) const {
  return LookupOutward(name, kTypeSymbol, &ModuleSymbol::LookupType);
}

ModuleSymbol* ModuleSymbol::LookupModule(string const& name) const {
  // Unlike LookupOutward, this searches the outermost container's own members directly, like those
  // of every other level.
  for (ModuleSymbol const* m = this; m; m = m->mParent)
    if (Symbol* s = m->LookupOwn(name, kModule)) return static_cast<ModuleSymbol*>(s);
  return nullptr;
}

MethodList ModuleSymbol::LookupMethodsRecursive(string const& name, MethodFilter filter) const {
  MethodList result;
  result.BindNewObject(new SimpleVector<MethodSymbol*>);
  // Accepts a null list, which is how a level without a match may answer.
  auto append = [&result](MethodList const& found) {
    for (unsigned long i = 0; found && i < found->size(); ++i) result->push_back((*found)[i]);
  };
  ModuleSymbol const* m = this;
  // Does not stop at the nearest match: the methods of every level are gathered, innermost first.
  // Two found here and one in the outermost container give a list of three, with the outer one
  // last.
  for (; m->mParent; m = m->mParent) append(m->LookupMethods(name, filter));
  // Split as in LookupOutward, so the outermost container uses its own recursive look-up and does
  // not call itself without end.
  append(m != this ? m->LookupMethodsRecursive(name, filter) : LookupMethods(name, filter));
  return result->size() == 0 ? MethodList() : result;
}

void ModuleSymbol::SetContainer(ModuleSymbol* container) {
  // A container can be set once; setting the same one again is allowed, but moving to another or
  // back to null is not.
  QX_ASSERT(nullptr == mParent || container == mParent);
  // Checked before the link is made, since the outward look-ups follow mParent until it is null
  // and would never finish on a cycle.
  for (ModuleSymbol* m = container; m; m = m->mParent) QX_ASSERT(m != this);
  mParent = container;
}
