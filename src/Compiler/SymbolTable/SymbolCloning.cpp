// Clone of every GlobalSymbol class: the copy that a merge puts into the
// global table, bound to the dependency link of its unit. Clones are made
// before the resolver runs, so no type may yet point at a declaration.
#include "Compiler/SymbolTable/SymbolCloning.h"

#include <memory>

#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

namespace {

// A type without a declaration passes silently. Otherwise the message names the role and the type,
// as in "cloning parameter default declaration with type = " followed by the link name, or by the
// plain name when there is no link name.
void RequireUndeclared(IRDataType const& type, char const* what) {
  TypeSymbol* decl = type.Declaration();
  if (!decl) return;
  // The link name may still be empty here, so name the declaration itself.
  string text = string("cloning ") + string(what) + string(" declaration with type = ") +
                (decl->mLinkName.Length() ? decl->mLinkName : decl->Name());
  xxxxxxx_printassertion(QX_ASSERT_MESSAGE, __FILE__, __LINE__, text.CString());
}

template <class T>
T* CloneOf(T const* source, SourceUnitDependencyLink* link) {
  // Clone is virtual and returns a GlobalSymbol. The cast holds because each override makes an
  // object of its own class, so T may also be a base such as TypeSymbol while the copy is a class
  // or an enum.
  return static_cast<T*>(source->Clone(link));
}

}  // namespace

// ---- accessor re-linking ----

void ClonedMethods::Add(MethodSymbol const* source, MethodSymbol* clone) {
  // The two vectors grow together: the clone at index i belongs to the source at index i.
  mSources.push_back(source);
  mClones.push_back(clone);
}

// Compares pointers in a linear search. Null means the method was never recorded with Add, which
// the callers treat as an error.
MethodSymbol* ClonedMethods::CloneOfMethod(MethodSymbol const* source) const {
  for (unsigned long i = 0; i < mSources.size(); ++i)
    if (mSources[i] == source) return mClones[i];
  return nullptr;
}

// Needs every method of the container to have been recorded already. An accessor the source lacks
// stays null in the clone, as the copy constructor left it.
void ClonedMethods::RelinkAccessors(PropertySymbol const* source, PropertySymbol* clone) const {
  // By identity, not by name: two accessors of one name (a property declared
  // twice, or two Get blocks) must each reach their own copy, so the merge
  // completes and the duplicate is reported when declarations are translated.
  if (MethodSymbol const* getter = source->Getter()) {
    MethodSymbol* m = CloneOfMethod(getter);
    // Fails when the getter is not among the container's recorded methods; the clone would
    // otherwise be left without an accessor that its source has.
    QX_ASSERT(m);
    clone->SetGetter(m);
  }
  if (MethodSymbol const* setter = source->Setter()) {
    MethodSymbol* m = CloneOfMethod(setter);
    QX_ASSERT(m);
    clone->SetSetter(m);
  }
}

// ---- members ----

ConstantSymbol::ConstantSymbol(ConstantSymbol const& other, SourceUnitDependencyLink* link)
    : MemberSymbol(other, link), mType(other.mType), mValue(other.mValue) {}

GlobalSymbol* ConstantSymbol::Clone(SourceUnitDependencyLink* link) const {
  // Checked before the copy is made, so a refused constant allocates nothing.
  RequireUndeclared(mType, "constant");
  return new ConstantSymbol(*this, link);
}

ParameterSymbol::ParameterSymbol(ParameterSymbol const& other, SourceUnitDependencyLink* link)
    : GlobalSymbol(other, link),
      mRole(other.mRole),
      mMode(other.mMode),
      mType(other.mType),
      mDefaultValue(other.mDefaultValue) {}

GlobalSymbol* ParameterSymbol::Clone(SourceUnitDependencyLink* link) const {
  RequireUndeclared(mType, "parameter");
  // The default carries a type of its own, the one it was written with, which may differ from the
  // parameter's type and so needs its own check.
  RequireUndeclared(mDefaultValue.type, "parameter default");
  return new ParameterSymbol(*this, link);
}

// mParameters is left out on purpose: the destructor deletes the parameters, so copied pointers
// would be deleted by both methods. Clone fills the vector with copies instead.
MethodSymbol::MethodSymbol(MethodSymbol const& other, SourceUnitDependencyLink* link)
    : MemberSymbol(other, link),
      mAliasName(other.mAliasName),
      mHandlesText(other.mHandlesText),
      mReturnType(other.mReturnType),
      mDispatchMethod(other.mDispatchMethod),
      mDispatchID(other.mDispatchID),
      mSourceLibrary(other.mSourceLibrary),
      mExternal(other.mExternal),
      mLinkID(other.mLinkID) {}

GlobalSymbol* MethodSymbol::Clone(SourceUnitDependencyLink* link) const {
  // All checks first, so a refused clone leaves nothing half made.
  RequireUndeclared(mReturnType, "method");
  // These are the same two checks that ParameterSymbol::Clone makes. Running them here for all
  // parameters means they have passed before m exists, which matters because m is a plain pointer
  // that nothing would delete.
  for (unsigned long i = 0; i < mParameters.size(); ++i) {
    RequireUndeclared(mParameters[i]->mType, "parameter");
    RequireUndeclared(mParameters[i]->mDefaultValue.type, "parameter default");
  }
  MethodSymbol* m = new MethodSymbol(*this, link);
  // Room for exactly the parameters: every method of a merged unit is cloned.
  m->mParameters.resize(mParameters.size());
  // The copies keep their order, as the shape predicates depend on position: self or kExtends
  // first, kAssigns last.
  for (unsigned long i = 0; i < mParameters.size(); ++i)
    m->mParameters.push_back(CloneOf(mParameters[i], link));
  return m;
}

// The accessors are not copied because they point at methods of the source's container.
// RelinkAccessors sets them once the container's methods have been cloned.
PropertySymbol::PropertySymbol(PropertySymbol const& other, SourceUnitDependencyLink* link)
    : MemberSymbol(other, link),
      mCustomAccessors(other.mCustomAccessors),
      mStorageOffset(other.mStorageOffset),
      mPropertyIndex(other.mPropertyIndex),
      mShared(other.mShared),
      mType(other.mType),
      mGetter(nullptr),
      mSetter(nullptr) {}

GlobalSymbol* PropertySymbol::Clone(SourceUnitDependencyLink* link) const {
  RequireUndeclared(mType, "property");
  return new PropertySymbol(*this, link);
}

// ---- types ----

GlobalSymbol* StructureFieldSymbol::Clone(SourceUnitDependencyLink* link) const {
  return new StructureFieldSymbol(*this, link);
}

GlobalSymbol* StructureSymbol::Clone(SourceUnitDependencyLink* link) const {
  // The unique_ptr owns the unfinished copy, so it and the fields already added are cleaned up if
  // a later step throws; release hands the finished one to the caller.
  std::unique_ptr<StructureSymbol> s(new StructureSymbol(*this, link));
  FieldSymbolIterator it = IterateFields();
  while (it.Next()) s->AddField(CloneOf(it.Value(), link));
  return s.release();
}

GlobalSymbol* EnumSymbol::Clone(SourceUnitDependencyLink* link) const {
  std::unique_ptr<EnumSymbol> e(new EnumSymbol(*this, link));
  ConstantSymbolIterator it = IterateConstants();
  while (it.Next()) e->AddConstant(CloneOf(it.Value(), link));
  return e.release();
}

GlobalSymbol* DelegateSymbol::Clone(SourceUnitDependencyLink* link) const {
  std::unique_ptr<DelegateSymbol> d(new DelegateSymbol(*this, link));
  // A delegate may have no invoker yet. When there is one, the clone gets its own copy under the
  // same link instead of sharing the pointer.
  if (mInvoker) d->mInvoker = CloneOf(mInvoker, link);
  return d.release();
}

GlobalSymbol* InterfaceSymbol::Clone(SourceUnitDependencyLink* link) const {
  std::unique_ptr<InterfaceSymbol> i(new InterfaceSymbol(*this, link));
  MethodSymbolIterator it = IterateMethods();
  while (it.Next()) i->AddMethod(CloneOf(it.Value(), link));
  return i.release();
}

// The method list is bound to this object's own mMembers. Taking the base part from other would
// make the clone's look-ups and AddMethod work on the source's table. The members themselves are
// added by Clone.
ClassSymbol::ClassSymbol(ClassSymbol const& other, SourceUnitDependencyLink* link)
    : ObjectTypeSymbol(other, link),
      MethodDeclarationListOwner(mMembers),
      mVtableCount(other.mVtableCount),
      mNormalCount(other.mNormalCount),
      mPropertyCount(other.mPropertyCount),
      mEventCount(other.mEventCount),
      mInstanceSize(other.mInstanceSize) {}

GlobalSymbol* ClassSymbol::Clone(SourceUnitDependencyLink* link) const {
  std::unique_ptr<ClassSymbol> c(new ClassSymbol(*this, link));
  ClonedMethods methods;
  {
    // Methods come first because both the properties and the handled events below find their
    // methods through the pairs recorded here.
    MethodSymbolIterator it = IterateMethods();
    while (it.Next()) {
      MethodSymbol* m = CloneOf(it.Value(), link);
      c->AddMethod(m);
      methods.Add(it.Value(), m);
    }
  }
  {
    PropertySymbolIterator it = IterateProperties();
    while (it.Next()) {
      PropertySymbol* p = CloneOf(it.Value(), link);
      c->AddProperty(p);
      methods.RelinkAccessors(it.Value(), p);
    }
  }
  {
    // IterateMethods leaves events out, so they need a pass of their own. They are not recorded in
    // methods, so neither an accessor nor a handler can be resolved to an event.
    EventSymbolIterator it = IterateEvents();
    while (it.Next()) c->AddEvent(CloneOf(it.Value(), link));
  }
  for (unsigned long i = 0; i < mHandledEvents.size(); ++i) {
    // The handler must be one of this class's methods. The record is rebuilt around the cloned
    // method, since the old handler belongs to the source class.
    MethodSymbol* handler = methods.CloneOfMethod(mHandledEvents[i]->Handler());
    QX_ASSERT(handler);
    c->AddHandledEvent(new HandledEvent(mHandledEvents[i]->EventName(), handler));
  }
  // The interface entries are handed over as they stand, without being cloned.
  for (unsigned long i = 0; i < mImplementedInterfaces.size(); ++i)
    c->AddImplementedInterface(mImplementedInterfaces[i]);
  {
    ConstantSymbolIterator it = IterateConstants();
    while (it.Next()) c->AddConstant(CloneOf(it.Value(), link));
  }
  return c.release();
}

GlobalSymbol* ModuleSymbol::Clone(SourceUnitDependencyLink* link) const {
  // Only a module without a parent may be cloned.
  QX_ASSERT(nullptr == mParent);
  std::unique_ptr<ModuleSymbol> mod(new ModuleSymbol(*this, link));
  ClonedMethods methods;
  {
    // As in a class, methods are cloned and recorded before the properties, whose accessors are
    // looked up among them.
    MethodSymbolIterator it = IterateMethods();
    while (it.Next()) {
      MethodSymbol* m = CloneOf(it.Value(), link);
      mod->AddMethod(m);
      methods.Add(it.Value(), m);
    }
  }
  {
    PropertySymbolIterator it = IterateProperties();
    while (it.Next()) {
      PropertySymbol* p = CloneOf(it.Value(), link);
      mod->AddProperty(p);
      methods.RelinkAccessors(it.Value(), p);
    }
  }
  {
    // The virtual Clone picks the right kind for each nested type, and each type copies its own
    // members in turn.
    TypeSymbolIterator it = IterateTypes();
    while (it.Next()) mod->AddType(CloneOf(it.Value(), link));
  }
  {
    // Nested modules run through this same function, so one call copies the whole tree, with every
    // part bound to the same link.
    ModuleSymbolIterator it = IterateModules();
    while (it.Next()) mod->ModuleSymbol::AddModule(CloneOf(it.Value(), link));
  }
  {
    ConstantSymbolIterator it = IterateConstants();
    while (it.Next()) mod->AddConstant(CloneOf(it.Value(), link));
  }
  return mod.release();
}
