// Member declarations: GlobalSymbol (anything a source unit can merge),
// MemberSymbol (with a scope), constants, parameters, methods, properties,
// the handled-event record and the method list shared by classes, interfaces
// and modules. Relies on the symbol table, IRDataType/IRValue and Ref.
// Cloning lives in SymbolCloning.cpp, declaration text in DeclarationText.cpp.
#pragma once

#include <cstdint>

#include "Compiler/SmartRef.h"
#include "Compiler/SymbolTable/SymbolTable.h"
#include "Compiler/datatypes.h"
#include "Universal/SimpleVector.h"

class MethodSymbol;
using MethodList = Ref<SimpleVector<MethodSymbol*> >;

// A declaration that can be merged from a source unit.
class GlobalSymbol : public Symbol {
 public:
  using Symbol::Symbol;
  // A new symbol of the same class bound to link (may be null); the caller owns it.
  virtual GlobalSymbol* Clone(SourceUnitDependencyLink* link) const = 0;
  // The declaration text of the symbol inside container (not null).
  virtual string MakePrototype(GlobalSymbol* container) const = 0;
};

// A declaration that lives in a container's member table and has a scope.
class MemberSymbol : public GlobalSymbol {
 public:
  enum Scope : uint32_t { kPublic = 0, kProtected = 1, kPrivate = 2 };

  explicit MemberSymbol(string const& name) : GlobalSymbol(name), mScope(kPublic) {}
  MemberSymbol(MemberSymbol const& other, SourceUnitDependencyLink* link)
      : GlobalSymbol(other, link), mScope(other.mScope) {}

  Scope GetScope() const { return mScope; }
  void SetScope(Scope scope) { mScope = scope; }
  // The scope keyword opening a declaration line in container ("" at unit level).
  virtual string ScopePrototype(GlobalSymbol* container, Scope which) const;

  Scope mScope;
};

class ConstantSymbol : public MemberSymbol {
 public:
  explicit ConstantSymbol(string const& name) : MemberSymbol(name) {}
  bool IsA(int kind) const override { return kind == kConstant; }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;

  IRDataType& GetType() { return mType; }
  IRDataType const& GetType() const { return mType; }
  void SetType(IRDataType const& type) { mType = type; }
  IRValue GetValue() const { return mValue; }
  void SetValue(IRValue const& value) { mValue = value; }

  IRDataType mType;
  IRValue mValue;

 private:
  ConstantSymbol(ConstantSymbol const& other, SourceUnitDependencyLink* link);
};

// A parameter's default: the value and the type it was written with.
struct ParameterDefaultValue {
  ParameterDefaultValue() = default;
  ParameterDefaultValue(IRValue const& v, IRDataType const& t) : value(v), type(t) {}

  IRValue value;
  IRDataType type;
};

class ParameterSymbol : public GlobalSymbol {
 public:
  enum Role : uint32_t { kPlain = 0, kImplicitSelf = 1, kAssigns = 2, kExtends = 3, kParamArray = 4 };
  enum Mode : uint32_t { kRequired = 0, kOptional = 1, kDefaultOnly = 2 };

  explicit ParameterSymbol(string const& name)
      : GlobalSymbol(name), mRole(kPlain), mMode(kRequired) {}
  // Every method has some, and clones of them: they come from a pool.
  static void* operator new(size_t bytes);
  static void operator delete(void* p);
  // "self", role kImplicitSelf, typed by a still unnamed named type.
  static ParameterSymbol* NewImplicitSelf();

  bool IsA(int kind) const override { return kind == kParameter; }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  // One parameter, no line feed; container must be its method.
  string MakePrototype(GlobalSymbol* container) const override;

  IRDataType& GetType() { return mType; }
  IRDataType const& GetType() const { return mType; }
  void SetType(IRDataType const& type) { mType = type; }
  Mode GetMode() const { return mMode; }
  void SetMode(Mode mode) { mMode = mode; }
  // A required parameter becomes optional; other modes stay.
  void SetDefaultValue(ParameterDefaultValue const& value);
  // For a required parameter: zero, "" and the parameter's own type.
  ParameterDefaultValue GetDefaultValue() const;

  Role mRole;
  Mode mMode;
  IRDataType mType;
  ParameterDefaultValue mDefaultValue;

 private:
  ParameterSymbol(ParameterSymbol const& other, SourceUnitDependencyLink* link);
};

// The shapes LookupMethods selects; other values select nothing.
enum MethodFilter : uint32_t {
  kAllMethods = 0,
  kNormalMethods = 1,
  kExtensionMethods = 2,
  kAssignsMethods = 3,
  kExtensionAssignsMethods = 4
};

class MethodSymbol : public MemberSymbol {
 public:
  // Made for every declaration and clone: they come from a pool.
  static void* operator new(size_t bytes);
  static void operator delete(void* p);
  // How a call reaches the method.
  enum DispatchMethod : uint32_t {
    Normal = 0,
    Vtable = 1,
    Event = 2,
    WeakLinkedAddress = 3,
    ObjCMsgSend = 4,
    Delegate = 5
  };

  explicit MethodSymbol(string const& name);
  // Deletes the parameters.
  ~MethodSymbol() override;

  bool IsA(int kind) const override { return kind == kMethod; }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;

  // Both take ownership of the parameter (not null).
  void AddParameter(ParameterSymbol* param);
  void InsertParameter(unsigned int index, ParameterSymbol* param);
  // Counts the implicit self too.
  unsigned int CountParameters() const { return static_cast<unsigned int>(mParameters.size()); }
  ParameterSymbol* GetParameter(unsigned int index) const;

  IRDataType& GetReturnType() { return mReturnType; }
  IRDataType const& GetReturnType() const { return mReturnType; }
  void SetReturnType(IRDataType const& type) { mReturnType = type; }
  string GetLinkID() const { return mLinkID; }
  // The link name must not be empty.
  void SetLinkID(string const& linkID);
  DispatchMethod GetDispatchMethod() const { return mDispatchMethod; }
  void SetDispatchMethod(DispatchMethod d) { mDispatchMethod = d; }
  unsigned int GetDispatchID() const { return mDispatchID; }
  void SetDispatchID(unsigned int id) { mDispatchID = id; }
  string GetSourceLibrary() const { return mSourceLibrary; }
  void SetSourceLibrary(string const& library) { mSourceLibrary = library; }
  // The flag, or a library name.
  bool External() const { return mExternal || mSourceLibrary.Length() > 0; }
  // A method with a library cannot be made not external.
  void SetExternal(bool external);

  // Parameter 0 is the implicit self.
  bool IsInstanceMethod() const;
  // Parameter 0 has role kExtends.
  bool IsExtensionMethod() const;
  // The last parameter has role kAssigns.
  bool IsSetterMethod() const;
  // The last or the one before the last parameter has role kParamArray.
  bool IsParamArrayMethod() const;
  bool MatchesFilter(MethodFilter filter) const;

  string mAliasName;
  string mHandlesText;
  SimpleVector<ParameterSymbol*> mParameters;  // owned; self first when present
  IRDataType mReturnType;
  DispatchMethod mDispatchMethod;
  uint32_t mDispatchID;
  string mSourceLibrary;
  bool mExternal;
  string mLinkID;

 private:
  // Copies everything but the parameters.
  MethodSymbol(MethodSymbol const& other, SourceUnitDependencyLink* link);
  ParameterSymbol* RoleAt(unsigned int index) const;
};

class PropertySymbol : public MemberSymbol {
 public:
  explicit PropertySymbol(string const& name);

  bool IsA(int kind) const override { return kind == kProperty; }
  GlobalSymbol* Clone(SourceUnitDependencyLink* link) const override;
  string MakePrototype(GlobalSymbol* container) const override;

  IRDataType& GetType() { return mType; }
  IRDataType const& GetType() const { return mType; }
  void SetType(IRDataType const& type) { mType = type; }
  // Accessors are members of the same container; not owned.
  MethodSymbol* Getter() const { return mGetter; }
  MethodSymbol* Setter() const { return mSetter; }
  void SetGetter(MethodSymbol* getter) { mGetter = getter; }
  void SetSetter(MethodSymbol* setter) { mSetter = setter; }

  bool mCustomAccessors;
  uint32_t mStorageOffset;
  int32_t mPropertyIndex;  // -1 until a class numbers it
  string mLinkName;
  bool mShared;
  IRDataType mType;
  MethodSymbol* mGetter;
  MethodSymbol* mSetter;

 private:
  // Accessors start null; the container's clone re-links them.
  PropertySymbol(PropertySymbol const& other, SourceUnitDependencyLink* link);
};

// A class handles an event with one of its own methods (not owned).
class HandledEvent {
 public:
  // handler must not be null.
  HandledEvent(string const& eventName, MethodSymbol* handler);
  virtual ~HandledEvent() = default;
  string EventName() const { return mEventName; }
  MethodSymbol* Handler() const { return mHandler; }

  string mEventName;
  MethodSymbol* mHandler;
};

// One method list over a container's member table (owned by the container).
class MethodDeclarationListOwner {
 public:
  explicit MethodDeclarationListOwner(SymbolTable& table) : mMethodTable(&table) {}
  virtual ~MethodDeclarationListOwner() = default;

  // The methods of name that pass filter, newest first; null when none.
  virtual MethodList LookupMethods(string const& name, MethodFilter filter) const;
  // Every symbol of name in the method table, newest first, without a list made.
  LookupSet LookupMethodSymbols(string const& name) const { return mMethodTable->Lookup(name); }

  // Takes ownership (not null).
  void AddMethod(MethodSymbol* method);
  // Methods without events, in insertion order.
  MethodSymbolIterator IterateMethods() const { return MethodSymbolIterator(mMethodTable); }
  // The method the pre-pass declared on that line of that unit, or null.
  MethodSymbol* LookupMethodDeclaration(string const& name, string const& unitID,
                                        unsigned int line) const;

 protected:
  SymbolTable* mMethodTable;
};
