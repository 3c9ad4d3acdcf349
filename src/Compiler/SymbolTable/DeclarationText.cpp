// Declaration text: every declaration symbol prints itself back as the
// script lines that would declare it inside a given container. Bodies are
// never printed; blocks that need an end line get an empty one.
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

namespace {

#define QX_DECL_PATH "../../../../Compiler/SymbolTable/GlobalSymbolTable"
// The condition and the reported text are passed separately, so a changed condition needs its text
// changed by hand. The reported path is the fixed one above, while the number is the line in the
// present source.
#define DECL_ASSERT(cond, text) QX_ASSERT_AT(cond, QX_DECL_PATH, __LINE__, text)

string const kLF("\n");

// "(", one "," per dimension after the first, ")"; the element type is left in type.
string ArrayBrackets(IRDataType& type) {
  // A type that is not an array yields no text and is left as it was, so callers need no test of
  // their own.
  if (type.GetMainType() != kArrayType) return string();
  string text("(");
  // The count starts at 1 because one dimension needs no comma: one dimension gives "()", three
  // give "(,,)".
  for (unsigned int d = 1; d < type.GetDimensions(); ++d) text += ",";
  type = type.AsElement();
  return text + string(")");
}

// The implicit self parameter is passed over because its own MakePrototype asserts on that role.
// The separator hangs on a flag and not on the index, so a skipped parameter at index 0 leaves no
// leading comma: self, a, b prints a and b with one ", " between them.
string ParameterList(MethodSymbol const* method) {
  string text;
  bool first = true;
  for (unsigned int i = 0; i < method->CountParameters(); ++i) {
    ParameterSymbol* p = method->GetParameter(i);
    if (p->mRole == ParameterSymbol::kImplicitSelf) continue;
    if (!first) text += ", ";
    text += p->MakePrototype(const_cast<MethodSymbol*>(method));
    first = false;
  }
  return text;
}

// A null return type is what marks a Sub. ReturnClause and the end line in
// MethodSymbol::MakePrototype make the same test and must agree with this one, or the header and
// its end line would not match.
string SubOrFunction(MethodSymbol const* method) {
  return string(method->GetReturnType().Null() ? "Sub " : "Function ");
}

string ReturnClause(MethodSymbol const* method) {
  if (method->GetReturnType().Null()) return string();
  return string(" As ") + method->GetReturnType().ToString();
}

}  // namespace

string MemberSymbol::ScopePrototype(GlobalSymbol* container, Scope which) const {
  // Members directly in a unit or the global table carry no scope word and must be public. A null
  // container is accepted and treated like one that is not a module, so public gives "Public "
  // there but "Global " in a module.
  if (container && (container->IsA(kUnitSymbolTable) || container->IsA(kGlobalSymbolTable))) {
    DECL_ASSERT(kPublic == which, "kPublic == which");
    return string();
  }
  bool inModule = container && container->IsA(kModule);
  switch (which) {
    case kPublic:
      return string(inModule ? "Global " : "Public ");
    case kProtected:
      return string("Protected ");
    case kPrivate:
      return string("Private ");
  }
  // Reached only when the value matches none of the three scopes; no string is returned from here,
  // so the reporter must not return.
  xxxxxxx_printassertion("unknown scope", QX_DECL_PATH, __LINE__, "false");
}

string ConstantSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  string tail = mName + string(" = ") + mValue.ToString(mType) + kLF;
  // Enum members leave before the scope tests, so they print as a bare "name = value" line even
  // when private.
  if (container->IsA(kEnum)) return tail;
  // An empty result drops the constant from the container's text, since callers simply append what
  // they get. The one name tested here is printed even when private.
  if (mScope == kPrivate && mName != "_compiler_extrabytes") return string();
  return ScopePrototype(container, mScope) + string("Const ") + tail;
}

string ParameterSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  DECL_ASSERT(container->IsA(kMethod), "container->IsA( Symbol::kMethod )");
  string text;
  switch (mRole) {
    case kAssigns:
      text = "Assigns ";
      break;
    case kExtends:
      text = "Extends ";
      break;
    case kParamArray:
      text = "ParamArray ";
      break;
    case kImplicitSelf:
      DECL_ASSERT(0, "0");
      break;
    default:
      break;
  }
  IRDataType type = mType;
  // The reference is unwrapped before the brackets are made, because ArrayBrackets looks only at
  // the outermost type: a reference to a one-dimensional array a of T becomes "ByRef a() As T".
  if (type.GetMainType() == kReferenceType) {
    text += "ByRef ";
    type = type.AsElement();
  }
  text += mName;
  // Must stay a statement of its own ahead of the type name: the call replaces type with the
  // element type, which the next line prints.
  text += ArrayBrackets(type);
  text += string(" As ") + type.ToString();
  // A default whose text is empty is shown by "Optional " placed before everything so far, as in
  // "Optional ByRef x As T"; otherwise the value follows the type, as in "x As T = 5".
  if (mMode == kOptional || mMode == kDefaultOnly) {
    string value = mDefaultValue.value.ToString(mDefaultValue.type);
    if (value.Length() == 0)
      text = string("Optional ") + text;
    else
      text += string(" = ") + value;
  }
  return text;
}

string MethodSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  bool event = mDispatchMethod == Event;
  bool inInterface = container->IsA(kInterface);
  string text;
  if (event) {
    DECL_ASSERT(container->IsA(kClass), "container->IsA( Symbol::kClass )");
    DECL_ASSERT(!External(), "not External()");
    text = "Event ";
  } else {
    bool inClass = container->IsA(kClass);
    // Private methods are left out, except instance methods of a class, which still print with
    // "Private ".
    if (mScope == kPrivate && !(inClass && IsInstanceMethod())) return string();
    if (!inInterface) text = ScopePrototype(container, mScope);
    if (inClass && !IsInstanceMethod()) text += "Shared ";
    if (External()) text += "Declare ";
    text += SubOrFunction(this);
  }
  text += mName;
  if (External()) {
    // Quoted as a string literal, so a quote inside stays well formed.
    text += string(" Lib ") + FormatStringLiteral(mSourceLibrary) + string(" ");
    // The alias is written only when it adds something: an empty link name, or one equal to the
    // method's name, leaves just the Lib clause.
    if (mLinkID.Length() > 0 && mLinkID != mName)
      text += string("Alias ") + FormatStringLiteral(mLinkID) + string(" ");
  }
  text += string("(") + ParameterList(this) + string(")");
  text += ReturnClause(this);
  if (mHandlesText.Length() > 0) text += string(" Handles ") + mHandlesText;
  text += kLF;
  // External methods, events and interface methods are declared by their header alone; the others
  // need an end line to close the block.
  if (!External() && !event && !inInterface)
    text += mReturnType.Null() ? string("End Sub\n") : string("End Function\n");
  return text;
}

string PropertySymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  // Only private properties with custom accessors are dropped; a private plain one still prints as
  // "Private Dim".
  if (mCustomAccessors && mScope == kPrivate) return string();
  string text = ScopePrototype(container, mScope);
  if (mShared) text += "Shared ";
  if (mCustomAccessors) {
    text += string("Property ") + mName + string(" As ") + mType.ToString() + kLF;
    // Each accessor block appears only if that accessor exists, so a property with a getter alone
    // prints no Set block.
    if (mGetter) text += "Get\nEnd Get\n";
    if (mSetter) text += "Set\nEnd Set\n";
    return text + string("End Property\n");
  }
  // Works on a copy, since ArrayBrackets strips the array layer and mType must keep it.
  IRDataType type = mType;
  text += string("Dim ") + mName;
  text += ArrayBrackets(type);
  return text + string(" As ") + type.ToString() + kLF;
}

string ClassSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  // The class passes itself as container, which is what makes its members choose "Shared " and
  // keep private instance methods. The cast is needed because the parameter is not const; the
  // members only query it.
  GlobalSymbol* self = const_cast<ClassSymbol*>(this);
  string text = ScopePrototype(container, mScope) + string("Class ") + mName + kLF;
  if (!mSuperclassType.Null()) text += string("Inherits ") + mSuperclassType.ToString() + kLF;
  for (unsigned long i = 0; i < mImplementedInterfaces.size(); ++i)
    text += string("Implements ") + mImplementedInterfaces[i].ToString() + kLF;
  {
    ConstantSymbolIterator it = IterateConstants();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  {
    PropertySymbolIterator it = IterateProperties();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  {
    EventSymbolIterator it = IterateEvents();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  {
    MethodSymbolIterator it = IterateMethods();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  return text + string("End Class\n");
}

string InterfaceSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  string text = ScopePrototype(container, mScope) + string("Interface ") + mName + kLF;
  // With the interface as container, each method prints without scope word or end line.
  MethodSymbolIterator it = IterateMethods();
  while (it.Next()) text += it.Value()->MakePrototype(const_cast<InterfaceSymbol*>(this));
  return text + string("End Interface\n");
}

string DelegateSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  // Without an invoker there is no signature to print, so the delegate leaves no text. Otherwise
  // parameters and return type come from the invoker, but the name is the delegate's own.
  if (!mInvoker) return string();
  return ScopePrototype(container, mScope) + string("Delegate ") + SubOrFunction(mInvoker) +
         mName + string(" (") + ParameterList(mInvoker) + string(")") + ReturnClause(mInvoker) +
         kLF;
}

string StructureFieldSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  DECL_ASSERT(container->IsA(kStructure), "container->IsA( Symbol::kStructure )");
  IRDataType type = mType;
  string text = mName;
  // Unlike ArrayBrackets, this prints the stored upper bound: a bound of 9 gives "a(9) As T".
  if (type.GetMainType() == kArrayType) {
    text += string("(") + ultoa(mUpperBound) + string(")");
    type = type.AsElement();
  }
  text += string(" As ") + type.ToString();
  // A size of zero means no length suffix; 32 gives " * 32" after the type.
  if (mStringSize != 0) text += string(" * ") + ultoa(static_cast<long>(mStringSize));
  return text + kLF;
}

string StructureSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  string text = ScopePrototype(container, mScope) + string("Structure ") + mName + kLF;
  FieldSymbolIterator it = IterateFields();
  while (it.Next()) text += it.Value()->MakePrototype(const_cast<StructureSymbol*>(this));
  return text + string("End Structure\n");
}

string EnumSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(container, "container");
  string text = ScopePrototype(container, mScope) + string("Enum ") + mName + string(" As ") +
                IRDataType(mElementType).ToString() + kLF;
  // Passing the enum as container selects the bare form in ConstantSymbol::MakePrototype, without
  // "Const ".
  ConstantSymbolIterator it = IterateConstants();
  while (it.Next()) text += it.Value()->MakePrototype(const_cast<EnumSymbol*>(this));
  return text + string("End Enum\n");
}

string ModuleSymbol::MakePrototype(GlobalSymbol* container) const {
  DECL_ASSERT(Name().Length(), "Name().Length()");
  DECL_ASSERT(container, "container");
  DECL_ASSERT(container->IsA(kModule), "container->IsA( Symbol::kModule )");
  return ScopePrototype(container, mScope) + string("Module ") + mName + kLF +
         MakeContentsPrototype() + string("End Module\n");
}

// Shared by nested modules, which wrap it in a header and end line, and by units, which print it
// bare. Passing self as container decides the scope words, so a unit's member that asks for one
// must be public.
string ModuleSymbol::MakeContentsPrototype() const {
  GlobalSymbol* self = const_cast<ModuleSymbol*>(this);
  string text;
  {
    PropertySymbolIterator it = IterateProperties();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  {
    ConstantSymbolIterator it = IterateConstants();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  {
    MethodSymbolIterator it = IterateMethods();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  {
    TypeSymbolIterator it = IterateTypes();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  {
    // Nested modules come back here through their own MakePrototype, so the text follows the
    // nesting to its full depth.
    ModuleSymbolIterator it = IterateModules();
    while (it.Next()) text += it.Value()->MakePrototype(self);
  }
  return text;
}

string UnitSymbolTable::MakePrototype() const { return MakeContentsPrototype(); }

// A unit is not declared inside a container, so this overload asserts; the overload without
// arguments gives its text.
string UnitSymbolTable::MakePrototype(GlobalSymbol*) const {
  DECL_ASSERT(0, "0");
  return string();
}

string GlobalSymbolTable::MakePrototype(GlobalSymbol*) const {
  DECL_ASSERT(0, "0");
  return string();
}
