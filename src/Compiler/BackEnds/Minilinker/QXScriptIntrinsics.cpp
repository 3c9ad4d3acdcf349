// The runtime function table and the runtime declarations of one compile.
// The engine's own entries the rows lead to are in QXScriptRuntime.cpp.
#include "Compiler/BackEnds/Minilinker/QXScriptIntrinsics.h"

#include <cassert>
#include <cstdint>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Common/RuntimeArrayClasses.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Plugin/ZORVResolver.h"

namespace {

// The table keeps its keys in their UTF-8 form: made once here, the look-up
// and the insertion need no copy of their own.
void AddRow(QxScriptFunctionTable* table, string const& name, void* entry) {
  // The first row entered for a name wins and a later one is dropped without a report, so the
  // order in which MakeQxScriptRuntimeFunctionTable adds its groups decides which entry a name
  // leads to.
  string key = name.GetUTF8String();
  if (!table->HasEntry(key)) table->AddEntry(key, entry);
}

void AddRow(QxScriptFunctionTable* table, char const* name, void* entry) {
  string key(name);
  key.SetEncoding(kEncodingUTF8);  // ASCII text: the same bytes
  if (!table->HasEntry(key)) table->AddEntry(key, entry);
}

// F is deduced as a function type or as an object type, so one helper serves any row whose entry
// has an address. The cast drops the signature: nothing in the table checks that a caller passes
// what the entry expects.
template <class F>
void* EntryAddress(F* entry) {
  return reinterpret_cast<void*>(entry);
}

// Intrinsic names whose entry the runtime exports under another name.
struct EntryAlias {
  char const* intrinsic;
  char const* exported;
};
EntryAlias const kEntryAliases[] = {{"RuntimeIsNumeric", "IsNumeric"}};

// Names the code generator calls that have no intrinsic slot.
char const* const kUnnumberedEntries[] = {"RuntimeShiftRightUInt64"};

void* HostEntry(string const& name) {
  // The intrinsic's own name is asked for first, and an alias is tried only when that gives null.
  // For "RuntimeIsNumeric" a null answer leads to a second request for "IsNumeric". A name without
  // an alias keeps its null, which the caller stores as it is.
  void* entry = Resolver(name.CString());
  for (EntryAlias const& alias : kEntryAliases)
    if (!entry && name == alias.intrinsic) entry = Resolver(alias.exported);
  return entry;
}

ParameterSymbol* NewParameter(char const* name, IRDataType const& type) {
  ParameterSymbol* parameter = new ParameterSymbol(string(name));
  parameter->SetType(type);
  return parameter;
}

// The hidden first parameter: the compiler passes the correspondent's
// address, a script cannot.
void HideCorrespondentParameter(MethodSymbol* method, QxScriptCorrespondent* correspondent) {
  // The method must already have its first parameter, so callers pass a p1 other than kNoType.
  ParameterSymbol* first = method->GetParameter(0);
  // The address becomes a 32-bit integer constant inside the declaration, which ties the whole
  // declaration table to this one correspondent.
  first->SetDefaultValue(ParameterDefaultValue(IRValue::SInt32(long(uintptr_t(correspondent))),
                                               IRDataType(kSInt32Type)));
  first->SetMode(ParameterSymbol::kDefaultOnly);
}

// With all three parameter types left empty, the member takes no arguments and returns a class.
// lookupLinkName has to match a row of the function table, or the call finds no entry.
MethodSymbol* MakeLookupMember(string const& lookupLinkName) {
  return MakeRuntimeMethodDeclaration(lookupLinkName, string("__Lookup"), IRDataType(kClassType),
                                      IRDataType(), IRDataType(), IRDataType());
}

}  // namespace

QxScriptFunctionTable* MakeQxScriptRuntimeFunctionTable() {
  QxScriptFunctionTable* table = new QxScriptFunctionTable();
#define QX_RUNTIME_ROW(name, entry) AddRow(table, name, EntryAddress(&entry));
#include "Compiler/BackEnds/Minilinker/QXScriptRuntimeRows.def"
#undef QX_RUNTIME_ROW
  // These rows, like the fixed ones, go in before the intrinsics, so they take precedence over
  // whatever the host would answer for the same name.
  AddRunWordRows(table);
  SimpleVector<string>& names = IntrinsicFunctionNames();
  for (unsigned long i = 0; i < names.size(); ++i) {
    // An unnamed slot gets no row.
    if (names[i].Length() == 0) continue;
    string key = names[i].GetUTF8String();
    // The host is asked only for names not yet in the table. A null answer still takes up the
    // name, so a row added further down cannot replace it.
    if (!table->HasEntry(key)) table->AddEntry(key, HostEntry(names[i]));
  }
  for (char const* name : kUnnumberedEntries) AddRow(table, name, Resolver(name));
  // Catch clauses, New and Inherits of the built-in classes need their records.
#define QX_EXCEPTION_CLASS(name, lookup)                                                     \
  AddRow(table, #lookup, EntryAddress(&lookup));                                            \
  AddRow(table, ClassLookupFunctionLinkName(string(#name)), EntryAddress(&lookup));
#include "Compiler/BackEnds/Minilinker/QXScriptExceptionClasses.def"
#undef QX_EXCEPTION_CLASS
  return table;
}

// These rows lead to data, not to functions: generated code uses the addresses to read the words
// and method tables in place.
void AddRunWordRows(QxScriptFunctionTable* table) {
  AddRow(table, string(kRunYieldCountdownName), RunYieldCountdownWord());
  AddRow(table, string(kRunStackBoundName), RunStackBoundWord());
  // The const is cast away only because the table holds plain void pointers.
  AddRow(table, string(kDoubleArrayTableName), const_cast<RuntimeArrayTable*>(&ArrayOfDouble::LinearMethods));
  AddRow(table, string(kIntegerArrayTableName), const_cast<RuntimeArrayTable*>(&ArrayOfSInt32::LinearMethods));
}

MethodSymbol* MakeRuntimeMethodDeclaration(string const& linkName, string const& name,
                                           IRDataType const& result, IRDataType const& p1,
                                           IRDataType const& p2, IRDataType const& p3) {
  MethodSymbol* method = new MethodSymbol(name);
  method->SetDispatchMethod(MethodSymbol::Normal);
  method->SetLinkID(linkName);
  method->SetExternal(true);
  method->SetReturnType(result);
  IRDataType const* types[] = {&p1, &p2, &p3};
  char const* const names[] = {"Parameter1", "Parameter2", "Parameter3"};
  // A skipped type does not renumber those after it: with p1 empty and p2 given, the sole
  // parameter is still named "Parameter2". Print passes an empty p3 and so gets two parameters.
  for (int i = 0; i < 3; ++i)
    if (types[i]->GetMainType() != kNoType) method->AddParameter(NewParameter(names[i], *types[i]));
  return method;
}

ClassSymbol* MakeRuntimeExceptionDeclaration() {
  ClassSymbol* root = new ClassSymbol(string("RuntimeException"));
  root->AddMethod(MakeLookupMember(string("RuntimeExceptionLookup")));
  return root;
}

ClassSymbol* MakeRuntimeExceptionSubclassDeclaration(ClassSymbol* root, string const& name,
                                                     string const& lookupLinkName) {
  // A root is required, since its instance type and size are read just below.
  assert(root && "runex");
  ClassSymbol* subclass = new ClassSymbol(name);
  subclass->SetSuperclassType(root->InstanceType());
  subclass->SetParent(root);
  // The size is copied at this moment, so a later change to the root's size would not reach the
  // subclass. Equal sizes mean the subclass declares no instance data of its own.
  subclass->mInstanceSize = root->mInstanceSize;
  subclass->AddMethod(MakeLookupMember(lookupLinkName));
  return subclass;
}

GlobalSymbolTable* MakeQxScriptRuntimeDeclarations(QxScriptCorrespondent* correspondent) {
  GlobalSymbolTable* declarations = new GlobalSymbolTable();
  // The link name must match the function table's key, and the parameter list must agree with the
  // C++ entry: the correspondent pointer travels as the 32-bit integer, followed by the prompt.
  MethodSymbol* input = MakeRuntimeMethodDeclaration(string("Input"), string("Input"),
                                                     IRDataType(kStringType), IRDataType(kSInt32Type),
                                                     IRDataType(kStringType), IRDataType());
  HideCorrespondentParameter(input, correspondent);
  declarations->AddMethod(input);
  MethodSymbol* print = MakeRuntimeMethodDeclaration(string("Print"), string("Print"), IRDataType(),
                                                     IRDataType(kSInt32Type), IRDataType(kStringType),
                                                     IRDataType());
  HideCorrespondentParameter(print, correspondent);
  declarations->AddMethod(print);
  // A null root marks the first row of the list. That row becomes the root class with the fixed
  // name and look-up of MakeRuntimeExceptionDeclaration, its own two columns being ignored, so
  // RuntimeException has to stay first. Each later row is declared directly beneath it, never
  // beneath another subclass.
  ClassSymbol* root = nullptr;
#define QX_EXCEPTION_CLASS(name, lookup)                                                       \
  if (!root) {                                                                                \
    root = MakeRuntimeExceptionDeclaration();                                                 \
    declarations->AddType(root);                                                              \
  } else {                                                                                    \
    declarations->AddType(MakeRuntimeExceptionSubclassDeclaration(root, string(#name),        \
                                                                  string(#lookup)));          \
  }
#include "Compiler/BackEnds/Minilinker/QXScriptExceptionClasses.def"
#undef QX_EXCEPTION_CLASS
  return declarations;
}
