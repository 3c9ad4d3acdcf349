// Constants, parameters, methods and properties: their shape predicates and
// the method list that classes, interfaces and modules share.
#include "Compiler/SymbolTable/MemberSymbols.h"

#include "Compiler/SymbolTable/InheritedMethodViews.h"
#include "Universal/ObjectPool.h"
#include "Universal/assertToDebugStr.h"

// ---- ParameterSymbol ----

void* ParameterSymbol::operator new(size_t bytes) {
  // The pool is asked for a slot without a size, so each slot fits exactly one ParameterSymbol. A
  // derived class with more fields would inherit this operator and overrun its slot; the assertion
  // stops that.
  QX_ASSERT(bytes == sizeof(ParameterSymbol));
  return PoolOf<ParameterSymbol>().Allocate();
}

void ParameterSymbol::operator delete(void* p) { PoolOf<ParameterSymbol>().Free(p); }

void* MethodSymbol::operator new(size_t bytes) {
  QX_ASSERT(bytes == sizeof(MethodSymbol));
  return PoolOf<MethodSymbol>().Allocate();
}

void MethodSymbol::operator delete(void* p) { PoolOf<MethodSymbol>().Free(p); }

// The type is a named type with no declaration attached. The caller owns the result until
// AddParameter or InsertParameter takes it.
ParameterSymbol* ParameterSymbol::NewImplicitSelf() {
  ParameterSymbol* self = new ParameterSymbol(string("self"));
  self->mRole = kImplicitSelf;
  self->mType = IRDataType(kNamedType);
  return self;
}

void ParameterSymbol::SetDefaultValue(ParameterDefaultValue const& value) {
  // The mode has to leave kRequired, because GetDefaultValue ignores mDefaultValue as long as the
  // parameter is required.
  if (mMode == kRequired) mMode = kOptional;
  mDefaultValue = value;
}

ParameterDefaultValue ParameterSymbol::GetDefaultValue() const {
  // A stored default is not erased by SetMode(kRequired), only hidden: this line answers with an
  // empty value until the mode changes again.
  if (mMode == kRequired) return ParameterDefaultValue(IRValue(), mType);
  return mDefaultValue;
}

// ---- MethodSymbol ----

MethodSymbol::MethodSymbol(string const& name)
    : MemberSymbol(name), mDispatchMethod(Normal), mDispatchID(0), mExternal(false) {}

MethodSymbol::~MethodSymbol() {
  // The method is the sole owner, so one ParameterSymbol must never be put into two methods; it
  // would be deleted twice.
  for (unsigned long i = 0; i < mParameters.size(); ++i) delete mParameters[i];
}

void MethodSymbol::AddParameter(ParameterSymbol* param) {
  QX_ASSERT(param);
  // Most methods have a parameter or two: room doubles from one, not from
  // the vector's usual sixteen.
  unsigned long n = mParameters.size();
  // With no parameters room is made for 1, then at 1 for 2, at 2 for 4, at 4 for 8 and at 8 for
  // 16. From 16 on, push_back grows the vector by itself.
  if (n == mParameters.capacity() && n < 16) mParameters.TryResize(n ? 2 * n : 1);
  mParameters.push_back(param);
}

void MethodSymbol::InsertParameter(unsigned int index, ParameterSymbol* param) {
  QX_ASSERT(param);
  // An index equal to the count is allowed and appends. Inserting at 0 or at the end can change
  // the method's shape, since the predicates below look at the roles in those places.
  QX_ASSERT(index <= mParameters.size());
  mParameters.insert(param, index);
}

ParameterSymbol* MethodSymbol::GetParameter(unsigned int index) const {
  QX_ASSERT(index < mParameters.size());
  return mParameters[index];
}

void MethodSymbol::SetLinkID(string const& linkID) {
  QX_ASSERT(linkID.Length() > 0);
  mLinkID = linkID;
}

void MethodSymbol::SetExternal(bool external) {
  mExternal = external;
  // A library name keeps External() true whatever the flag says, so SetExternal(false) holds only
  // after the library name has been cleared.
  QX_ASSERT(External() == external);
}

// Does not check the index itself; the callers test the parameter count first.
ParameterSymbol* MethodSymbol::RoleAt(unsigned int index) const {
  ParameterSymbol* p = mParameters[index];
  QX_ASSERT(p);
  return p;
}

bool MethodSymbol::IsInstanceMethod() const {
  return CountParameters() > 0 && RoleAt(0)->mRole == ParameterSymbol::kImplicitSelf;
}

bool MethodSymbol::IsExtensionMethod() const {
  return CountParameters() > 0 && RoleAt(0)->mRole == ParameterSymbol::kExtends;
}

bool MethodSymbol::IsSetterMethod() const {
  unsigned int n = CountParameters();
  // The count is tested first because n is unsigned: with no parameters, n - 1 would wrap round to
  // a huge index.
  return n > 0 && RoleAt(n - 1)->mRole == ParameterSymbol::kAssigns;
}

bool MethodSymbol::IsParamArrayMethod() const {
  unsigned int n = CountParameters();
  if (n == 0) return false;
  if (RoleAt(n - 1)->mRole == ParameterSymbol::kParamArray) return true;
  // A setter has its assigned value after the array. For the roles kImplicitSelf, kParamArray,
  // kAssigns, n is 3: RoleAt(2) is kAssigns, so the answer comes from RoleAt(1).
  return n >= 2 && RoleAt(n - 2)->mRole == ParameterSymbol::kParamArray;
}

bool MethodSymbol::MatchesFilter(MethodFilter filter) const {
  bool assignsLast = IsSetterMethod();
  bool extension = IsExtensionMethod();
  // The four shapes exclude each other and together cover every method. An instance method without
  // a kAssigns parameter counts as normal, while one with kExtends first and kAssigns last matches
  // only kExtensionAssignsMethods, neither of the two simpler filters.
  switch (filter) {
    case kAllMethods:
      return true;
    case kNormalMethods:
      return !assignsLast && !extension;
    case kExtensionMethods:
      return extension && !assignsLast;
    case kAssignsMethods:
      return assignsLast && !extension;
    case kExtensionAssignsMethods:
      return assignsLast && extension;
  }
  return false;
}

// ---- PropertySymbol ----

PropertySymbol::PropertySymbol(string const& name)
    : MemberSymbol(name),
      mCustomAccessors(false),
      mStorageOffset(0),
      mPropertyIndex(-1),
      mShared(false),
      mGetter(nullptr),
      mSetter(nullptr) {}

// ---- HandledEvent ----

HandledEvent::HandledEvent(string const& eventName, MethodSymbol* handler)
    : mEventName(eventName), mHandler(handler) {
  QX_ASSERT(handler);
}

// ---- MethodDeclarationListOwner ----

MethodList MethodDeclarationListOwner::LookupMethods(string const& name,
                                                     MethodFilter filter) const {
  MethodList result;
  LookupSet set = mMethodTable->Lookup(name);
  while (set.Next()) {
    Symbol* s = set.Value();
    // Other kinds of symbol can share the name in this table, and the static_cast below is valid
    // only after this test.
    if (!s->IsA(Symbol::kMethod)) continue;
    MethodSymbol* m = static_cast<MethodSymbol*>(s);
    if (!m->MatchesFilter(filter)) continue;
    // The list is made at the first match, so callers must test the result for null before using
    // it; an empty list is never returned.
    if (!result) result.BindNewObject(new SimpleVector<MethodSymbol*>);
    result->push_back(m);
  }
  return result;
}

void MethodDeclarationListOwner::AddMethod(MethodSymbol* method) {
  QX_ASSERT(method);
  // Methods should come in through here, since adding to the table directly would leave the change
  // unnoted.
  NoteClassShapeChange();
  mMethodTable->Add(method);
}

MethodSymbol* MethodDeclarationListOwner::LookupMethodDeclaration(string const& name,
                                                                 string const& unitID,
                                                                 unsigned int line) const {
  Symbol* s = mMethodTable->LookupDeclaration(name, unitID, line);
  // A declaration of another kind at that place gives null, just as no declaration does.
  return (s && s->IsA(Symbol::kMethod)) ? static_cast<MethodSymbol*>(s) : nullptr;
}
