// Type declarations (classes, interfaces, delegates, structures with their
// fields, enums) and modules, each with its member table and the look-ups
// name resolution needs: up the superclass chain for classes, outward through
// containing modules for modules. Relies on MemberSymbols.h.
#pragma once

#include <set>
#include <utility>

#include "Compiler/SymbolTable/MemberSymbols.h"

class ClassSymbol;

// The order in which a class sees the methods of one name along its chain,
// fed one class at a time from the nearest that has any: that class gives
// all of them (its private ones only when it is the class asked), each one
// after it its non-private methods that no method taken before overrides
// (the same dispatch method and number).
class InheritedMethodOrder {
 public:
  // Appends to taken the methods of own (one class's, no events) the order
  // keeps; null or empty adds nothing and counts as no class.
  void AddClass(MethodList const& own, bool asked, SimpleVector<MethodSymbol*>* taken);

 private:
  bool mStarted = false;
  std::set<std::pair<uint32_t, uint32_t> > mTakenSlots;  // of the non-private ones
};

// A type declaration; its link name is set by the resolver.
class TypeSymbol : public MemberSymbol {
 public:
  bool IsA(int kind) const override { return kind == kTypeSymbol; }
  // The type of a value of this type, declared by this symbol.
  virtual IRDataType InstanceType() const = 0;

  string mLinkName;

 protected:
  explicit TypeSymbol(string const& name) : MemberSymbol(name) {}
  TypeSymbol(TypeSymbol const& other, SourceUnitDependencyLink* link) : MemberSymbol(other, link) {}
};

class ObjectTypeSymbol : public TypeSymbol {
 public:
  bool IsA(int kind) const override { return kind == kObjectTypeSymbol || TypeSymbol::IsA(kind); }
  // Object, declared by this symbol.
  IRDataType InstanceType() const override;

  IRDataType GetSuperclassType() const { return mSuperclassType; }
  void SetSuperclassType(IRDataType const& type) { mSuperclassType = type; }
  ClassSymbol* GetParent() const { return mSuperclass; }
  // Links the resolved parent once; it must declare the superclass type and
  // must not close a cycle. Null clears the link.
  void SetParent(ClassSymbol* parent);

  IRDataType mSuperclassType;
  ClassSymbol* mSuperclass = nullptr;
  // Classes linked to this one as their parent: without any, no link from
  // here can close a cycle, and SetParent need not walk the chain above.
  uint32_t mLinkedSubclasses = 0;

 protected:
  explicit ObjectTypeSymbol(string const& name) : TypeSymbol(name) {}
  // The superclass type is copied, the resolved parent is not.
  ObjectTypeSymbol(ObjectTypeSymbol const& other, SourceUnitDependencyLink* link)
      : TypeSymbol(other, link), mSuperclassType(other.mSuperclassType) {}
};

class ClassSymbol : public ObjectTypeSymbol, public MethodDeclarationListOwner {
 public:
  explicit ClassSymbol(string const& name);
  // Deletes the handled-event records; the member table deletes the members.
  ~ClassSymbol() override;

  bool IsA(int kind) const override { return kind == kClass || ObjectTypeSymbol::IsA(kind); }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;

  // Each takes ownership of a non-null member.
  void AddProperty(PropertySymbol* property);
  // The method's dispatch method must be Event.
  void AddEvent(MethodSymbol* event);
  void AddConstant(ConstantSymbol* constant);

  EventSymbolIterator IterateEvents() const { return EventSymbolIterator(&mMembers); }
  PropertySymbolIterator IterateProperties() const { return PropertySymbolIterator(&mMembers); }
  ConstantSymbolIterator IterateConstants() const { return ConstantSymbolIterator(&mMembers); }

  // Own member first, else the parent's unless it is private there. Chains
  // are walked in a loop: their length comes from script text.
  PropertySymbol* LookupProperty(string const& name) const;
  ConstantSymbol* LookupConstant(string const& name) const;
  // Newest own member of name whose IsA(kind) holds; ancestors are not searched.
  Symbol* LookupOwn(string const& name, int kind) const;
  // Own events only.
  MethodSymbol* LookupEvent(string const& name) const;
  HandledEvent* LookupHandledEvent(string const& name) const;
  // Own methods (no events) newest first, then the parent's non-private ones
  // that no method before them overrides; null when none.
  MethodList LookupMethods(string const& name, MethodFilter filter) const override;
  // Own methods only (no events), newest first; null when none.
  MethodList LookupOwnMethods(string const& name, MethodFilter filter) const;
  Symbol* LookupDeclaration(string const& name, string const& unitID, unsigned int line) const {
    return mMembers.LookupDeclaration(name, unitID, line);
  }
  // type is an interface listed among the implemented interfaces.
  bool ImplementsInterface(TypeSymbol* type) const;

  // The class owns the record from then on (not null).
  void AddHandledEvent(HandledEvent* record);
  unsigned int CountHandledEvents() const { return static_cast<unsigned int>(mHandledEvents.size()); }
  HandledEvent* GetHandledEvent(unsigned int index) const;

  void AddImplementedInterface(IRDataType const& type) { mImplementedInterfaces.push_back(type); }
  void InsertImplementedInterface(unsigned int index, IRDataType const& type);
  void ReplaceImplementedInterface(unsigned int index, IRDataType const& type);
  unsigned int CountImplementedInterfaces() const {
    return static_cast<unsigned int>(mImplementedInterfaces.size());
  }
  IRDataType GetImplementedInterface(unsigned int index) const;

  uint32_t mVtableCount = 0;
  uint32_t mNormalCount = 0;
  uint32_t mPropertyCount = 0;
  uint32_t mEventCount = 0;
  uint32_t mInstanceSize = 0;
  SimpleVector<HandledEvent*> mHandledEvents;  // owned
  SimpleVector<IRDataType> mImplementedInterfaces;
  SymbolTable mMembers;

 private:
  // The superclass type and the counters; members are cloned by Clone.
  ClassSymbol(ClassSymbol const& other, SourceUnitDependencyLink* link);
};

class InterfaceSymbol : public ObjectTypeSymbol, public MethodDeclarationListOwner {
 public:
  explicit InterfaceSymbol(string const& name)
      : ObjectTypeSymbol(name), MethodDeclarationListOwner(mMembers) {}

  bool IsA(int kind) const override { return kind == kInterface || ObjectTypeSymbol::IsA(kind); }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;

  uint32_t mMethodCount = 0;
  SymbolTable mMembers;

 private:
  InterfaceSymbol(InterfaceSymbol const& other, SourceUnitDependencyLink* link)
      : ObjectTypeSymbol(other, link), MethodDeclarationListOwner(mMembers) {}
};

class DelegateSymbol : public TypeSymbol {
 public:
  explicit DelegateSymbol(string const& name) : TypeSymbol(name) {}
  // Deletes the invoker.
  ~DelegateSymbol() override;

  bool IsA(int kind) const override { return kind == kDelegate || TypeSymbol::IsA(kind); }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;
  IRDataType InstanceType() const override;

  // "Invoke" (dispatch Delegate, public, self only), made on the first call.
  MethodSymbol* Invoker();
  // The invoker when name and filter fit it; else null.
  MethodList LookupMethods(string const& name, MethodFilter filter);

  MethodSymbol* mInvoker = nullptr;  // owned

 private:
  DelegateSymbol(DelegateSymbol const& other, SourceUnitDependencyLink* link)
      : TypeSymbol(other, link) {}
};

class StructureFieldSymbol : public GlobalSymbol {
 public:
  explicit StructureFieldSymbol(string const& name) : GlobalSymbol(name) {}

  bool IsA(int kind) const override { return kind == kStructureField; }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  // One field line; container must be its structure.
  string MakePrototype(GlobalSymbol* container) const override;

  IRDataType& GetType() { return mType; }
  IRDataType const& GetType() const { return mType; }
  void SetType(IRDataType const& type) { mType = type; }

  string mLinkName;
  uint32_t mOffset = 0;
  int32_t mUpperBound = -1;  // array fields: bound + 1 elements
  uint32_t mStringSize = 0;  // fixed-size string bytes, 0 when none declared
  IRDataType mType;

 private:
  StructureFieldSymbol(StructureFieldSymbol const& other, SourceUnitDependencyLink* link)
      : GlobalSymbol(other, link),
        mOffset(other.mOffset),
        mUpperBound(other.mUpperBound),
        mStringSize(other.mStringSize),
        mType(other.mType) {}
};

class StructureSymbol : public TypeSymbol {
 public:
  explicit StructureSymbol(string const& name) : TypeSymbol(name) {}

  bool IsA(int kind) const override { return kind == kStructure || TypeSymbol::IsA(kind); }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;
  IRDataType InstanceType() const override;

  // Takes ownership (not null).
  void AddField(StructureFieldSymbol* field);
  // Newest field of that name, or null.
  StructureFieldSymbol* LookupField(string const& name) const;
  FieldSymbolIterator IterateFields() const { return FieldSymbolIterator(&mFields); }
  // 0 until the resolver lays the structure out.
  unsigned int GetStorageSize() const { return mStorageSize; }
  // A size given from outside counts as laid out.
  void SetStorageSize(unsigned int size) {
    mStorageSize = size;
    mLaidOut = true;
  }
  // A laid-out structure may still have 0 bytes, so the size alone cannot tell.
  bool LaidOut() const { return mLaidOut || mStorageSize != 0; }

  uint32_t mStorageSize = 0;
  bool mLaidOut = false;
  SymbolTable mFields;

 private:
  StructureSymbol(StructureSymbol const& other, SourceUnitDependencyLink* link)
      : TypeSymbol(other, link), mStorageSize(other.mStorageSize), mLaidOut(other.mLaidOut) {}
};

class EnumSymbol : public TypeSymbol {
 public:
  explicit EnumSymbol(string const& name) : TypeSymbol(name), mElementType(kNoType) {}

  bool IsA(int kind) const override { return kind == kEnum || TypeSymbol::IsA(kind); }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;
  // The element main type, declared by the enum.
  IRDataType InstanceType() const override;

  // Keeps the main type only.
  void SetElementType(IRDataType const& type) { mElementType = type.GetMainType(); }
  IRValue NextDefaultElementValue() const { return mNextValue; }
  // Takes ownership (not null); the next default value follows the constant's.
  void AddConstant(ConstantSymbol* constant);
  ConstantSymbol* LookupConstant(string const& name) const;
  ConstantSymbolIterator IterateConstants() const { return ConstantSymbolIterator(&mConstants); }

  SimpleDataType mElementType;
  IRValue mNextValue;
  SymbolTable mConstants;

 private:
  EnumSymbol(EnumSymbol const& other, SourceUnitDependencyLink* link)
      : TypeSymbol(other, link), mElementType(other.mElementType) {}
};

class ModuleSymbol : public MemberSymbol, public MethodDeclarationListOwner {
 public:
  explicit ModuleSymbol(string const& name)
      : MemberSymbol(name), MethodDeclarationListOwner(mMembers) {}

  bool IsA(int kind) const override { return kind == kModule; }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;
  // The members' declaration text without the module's own lines.
  string MakeContentsPrototype() const;

  // Each takes ownership of a non-null member.
  void AddProperty(PropertySymbol* property);
  void AddConstant(ConstantSymbol* constant);
  void AddType(TypeSymbol* type);
  virtual void AddModule(ModuleSymbol* module);

  PropertySymbolIterator IterateProperties() const { return PropertySymbolIterator(&mMembers); }
  ConstantSymbolIterator IterateConstants() const { return ConstantSymbolIterator(&mMembers); }
  TypeSymbolIterator IterateTypes() const { return TypeSymbolIterator(&mMembers); }
  ModuleSymbolIterator IterateModules() const { return ModuleSymbolIterator(&mMembers); }

  // Own member, else the container's look-up (scopes untested on the way
  // out). The containers are walked in a loop up to the outermost, whose own
  // rule then applies: nesting depth comes from script text.
  virtual PropertySymbol* LookupProperty(string const& name) const;
  virtual ConstantSymbol* LookupConstant(string const& name) const;
  virtual TypeSymbol* LookupType(string const& name) const;
  ModuleSymbol* LookupModule(string const& name) const;
  // Own methods first, then the containers' outward; null when none.
  virtual MethodList LookupMethodsRecursive(string const& name, MethodFilter filter) const;
  Symbol* LookupDeclaration(string const& name, string const& unitID, unsigned int line) const {
    return mMembers.LookupDeclaration(name, unitID, line);
  }

  ModuleSymbol* Container() const { return mParent; }
  // Set once; a container is never replaced and never closes a cycle.
  void SetContainer(ModuleSymbol* container);

  string mLinkName;
  ModuleSymbol* mParent = nullptr;
  SymbolTable mMembers;

 protected:
  // Newest member of name whose IsA(kind) holds, in the own table only.
  Symbol* LookupOwn(string const& name, int kind) const;

 private:
  // The own members of kind here and in the containers, then rule (a virtual
  // look-up) of the outermost container.
  template <class T>
  T* LookupOutward(string const& name, int kind,
                   T* (ModuleSymbol::*rule)(string const&) const) const;

  ModuleSymbol(ModuleSymbol const& other, SourceUnitDependencyLink* link)
      : MemberSymbol(other, link), MethodDeclarationListOwner(mMembers) {}
};
