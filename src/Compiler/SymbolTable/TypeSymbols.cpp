// Type and module symbols: membership, the superclass and container links,
// and the look-ups of classes (up the superclass chain) and modules (out
// through their containers).
#include "Compiler/SymbolTable/TypeSymbols.h"

#include "Universal/assertToDebugStr.h"

namespace {

// Removes the elements that drop() selects, last first; empties become null.
template <class Pred>
void RemoveFrom(MethodList& list, Pred drop) {
  if (!list) return;
  for (unsigned long i = list->size(); i-- > 0;)
    if (drop((*list)[i])) list->deleteIdx(i);
  if (list->size() == 0) list = MethodList();
}

Symbol* NewestOfKind(SymbolTable const& table, string const& name, int kind) {
  LookupSet set = table.Lookup(name);
  while (set.Next())
    if (set.Value()->IsA(kind)) return set.Value();
  return nullptr;
}

}  // namespace

// ---- ObjectTypeSymbol ----

IRDataType ObjectTypeSymbol::InstanceType() const {
  return IRDataType(kObjectType, const_cast<ObjectTypeSymbol*>(this));
}

void ObjectTypeSymbol::SetParent(ClassSymbol* parent) {
  if (parent) {
    QX_ASSERT(nullptr == mSuperclass);
    if (!mSuperclassType.Null())
      QX_ASSERT(mSuperclassType.Declaration() == static_cast<TypeSymbol*>(parent));
    // The resolver refuses cycles first; this only guards that.
    for (ClassSymbol* c = parent; c; c = c->GetParent())
      QX_ASSERT(static_cast<ObjectTypeSymbol*>(c) != this);
  }
  mSuperclass = parent;
}

// ---- ClassSymbol ----

ClassSymbol::ClassSymbol(string const& name)
    : ObjectTypeSymbol(name), MethodDeclarationListOwner(mMembers) {}

ClassSymbol::~ClassSymbol() {
  for (unsigned long i = 0; i < mHandledEvents.size(); ++i) delete mHandledEvents[i];
}

void ClassSymbol::AddProperty(PropertySymbol* property) {
  QX_ASSERT(property);
  mMembers.Add(property);
}

void ClassSymbol::AddEvent(MethodSymbol* event) {
  QX_ASSERT(event);
  QX_ASSERT(MethodSymbol::Event == event->GetDispatchMethod());
  mMembers.Add(event);
}

void ClassSymbol::AddConstant(ConstantSymbol* constant) {
  QX_ASSERT(constant);
  mMembers.Add(constant);
}

PropertySymbol* ClassSymbol::LookupProperty(string const& name) const {
  if (Symbol* own = NewestOfKind(mMembers, name, kProperty))
    return static_cast<PropertySymbol*>(own);
  if (!mSuperclass) return nullptr;
  PropertySymbol* up = mSuperclass->LookupProperty(name);
  return (up && up->GetScope() != kPrivate) ? up : nullptr;
}

ConstantSymbol* ClassSymbol::LookupConstant(string const& name) const {
  if (Symbol* own = NewestOfKind(mMembers, name, kConstant))
    return static_cast<ConstantSymbol*>(own);
  if (!mSuperclass) return nullptr;
  ConstantSymbol* up = mSuperclass->LookupConstant(name);
  return (up && up->GetScope() != kPrivate) ? up : nullptr;
}

MethodSymbol* ClassSymbol::LookupEvent(string const& name) const {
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
  for (unsigned long i = 0; i < mHandledEvents.size(); ++i)
    if (mHandledEvents[i]->mEventName == name) return mHandledEvents[i];
  return nullptr;
}

MethodList ClassSymbol::LookupMethods(string const& name, MethodFilter filter) const {
  MethodList own = MethodDeclarationListOwner::LookupMethods(name, filter);
  RemoveFrom(own, [](MethodSymbol* m) { return m->GetDispatchMethod() == MethodSymbol::Event; });
  if (!mSuperclass) return own;

  MethodList inherited = mSuperclass->LookupMethods(name, filter);
  RemoveFrom(inherited, [](MethodSymbol* m) { return m->GetScope() == kPrivate; });
  if (!own) return inherited;
  if (!inherited) return own;

  for (unsigned long i = 0; i < inherited->size(); ++i) {
    MethodSymbol* up = (*inherited)[i];
    bool overridden = false;
    for (unsigned long j = 0; j < own->size() && !overridden; ++j) {
      MethodSymbol* m = (*own)[j];
      overridden = m->GetScope() != kPrivate && m->GetDispatchMethod() == up->GetDispatchMethod() &&
                   m->GetDispatchID() == up->GetDispatchID();
    }
    if (!overridden) own->push_back(up);
  }
  return own;
}

bool ClassSymbol::ImplementsInterface(TypeSymbol* type) const {
  if (!type || !type->IsA(kInterface)) return false;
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
  return IRDataType(mElementType, const_cast<EnumSymbol*>(this));
}

void EnumSymbol::AddConstant(ConstantSymbol* constant) {
  QX_ASSERT(constant);
  mConstants.Add(constant);
  mNextValue = constant->GetValue();
  // An element type the pre-pass never set has no size; count it as 32-bit.
  bool wide = mElementType != kNoType && mElementType != kStructureType &&
              InstanceType().StorageSize() == 8;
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
  mMembers.Add(type);
}

void ModuleSymbol::AddModule(ModuleSymbol* module) {
  QX_ASSERT(module);
  mMembers.Add(module);
}

Symbol* ModuleSymbol::LookupOwn(string const& name, int kind) const {
  return NewestOfKind(mMembers, name, kind);
}

PropertySymbol* ModuleSymbol::LookupProperty(string const& name) const {
  if (Symbol* s = LookupOwn(name, kProperty)) return static_cast<PropertySymbol*>(s);
  return mParent ? mParent->LookupProperty(name) : nullptr;
}

ConstantSymbol* ModuleSymbol::LookupConstant(string const& name) const {
  if (Symbol* s = LookupOwn(name, kConstant)) return static_cast<ConstantSymbol*>(s);
  return mParent ? mParent->LookupConstant(name) : nullptr;
}

TypeSymbol* ModuleSymbol::LookupType(string const& name) const {
  if (Symbol* s = LookupOwn(name, kTypeSymbol)) return static_cast<TypeSymbol*>(s);
  return mParent ? mParent->LookupType(name) : nullptr;
}

ModuleSymbol* ModuleSymbol::LookupModule(string const& name) const {
  if (Symbol* s = LookupOwn(name, kModule)) return static_cast<ModuleSymbol*>(s);
  return mParent ? mParent->LookupModule(name) : nullptr;
}

MethodList ModuleSymbol::LookupMethodsRecursive(string const& name, MethodFilter filter) const {
  MethodList result = LookupMethods(name, filter);
  if (mParent) {
    MethodList outer = mParent->LookupMethodsRecursive(name, filter);
    if (outer) {
      if (!result) result.BindNewObject(new SimpleVector<MethodSymbol*>);
      for (unsigned long i = 0; i < outer->size(); ++i) result->push_back((*outer)[i]);
    }
  }
  return result;
}

void ModuleSymbol::SetContainer(ModuleSymbol* container) {
  QX_ASSERT(nullptr == mParent || container == mParent);
  for (ModuleSymbol* m = container; m; m = m->mParent) QX_ASSERT(m != this);
  mParent = container;
}
