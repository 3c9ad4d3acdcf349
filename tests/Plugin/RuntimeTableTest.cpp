// The runtime function table, the runtime declarations and the encoding of
// host callbacks into declarations and table rows.
#include <gtest/gtest.h>

#include <memory>

#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "EngineTestSupport.h"
#include "Universal/stringset.h"

namespace {

// Its address serves as a host entry point. The tests compare the pointer and do not call it.
int sHostEntry;
void* const kHost = &sHostEntry;

// Lists the keys in the table's own iteration order, which the tests rely on. The iterator is
// allocated by the table and must be deleted here.
std::vector<std::string> Keys(QxScriptFunctionTable& table) {
  std::vector<std::string> keys;
  StringMapIterator<void*>* it = table.NewIterator();
  void* value = nullptr;
  while (it->Next(value)) keys.push_back(it->Key().CString());
  delete it;
  return keys;
}

void* Row(QxScriptFunctionTable& table, char const* name) {
  // Starts as a value that is neither null nor a real entry, so a row that holds null can be told
  // from a lookup that wrote nothing.
  void* value = reinterpret_cast<void*>(1);
  EXPECT_TRUE(table.GetEntry(string(name), value)) << name;
  return value;
}

}  // namespace

TEST(RuntimeFunctionTable, FixedRowsFirstThenEveryIntrinsicAskedOfTheHost) {
  MapResolver resolver;
  // The table maker takes no argument, so the resolver must exist and hold its names before the
  // table is built.
  resolver.names["RuntimeMulSInt64"] = kHost;
  resolver.names["IsNumeric"] = kHost;
  resolver.names["RuntimeShiftRightUInt64"] = kHost;
  std::unique_ptr<QxScriptFunctionTable> table(MakeQxScriptRuntimeFunctionTable());
  std::vector<std::string> keys = Keys(*table);
  std::vector<std::string> fixed = {"Input",
                                    "Print",
                                    "RuntimeInit",
                                    "RuntimeExit",
                                    "ZORVYieldToQX",
                                    "RuntimeDebugEntry",
                                    "RemoteDebuggerStartup",
                                    "RuntimeCheckStack",
                                    "RuntimeNewClass",
                                    "RuntimeNewObject",
                                    "RuntimeRegisterClass",
                                    "RuntimeNewVtable",
                                    "RuntimeRaiseException",
                                    "RuntimeReraiseException",
                                    "RaiseExceptionClass",
                                    "RuntimeUnhandledException",
                                    "RaiseNilObjectException",
                                    "RaiseIllegalCastException",
                                    "RaiseOutOfBoundsException",
                                    "RuntimeRaiseFunctionNotFoundException"};
  // Stops the test before the iterator range below could run past the end of a short list.
  ASSERT_GE(keys.size(), fixed.size());
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 20), fixed);
  // The fixed rows lead into the engine, never to the host's entries of the same names.
  EXPECT_EQ(Row(*table, "ZORVYieldToQX"), reinterpret_cast<void*>(&RuntimeYield));
  // The lower-case spelling finds the row of RuntimeExit, so lookups ignore case.
  EXPECT_EQ(Row(*table, "runtimeexit"), reinterpret_cast<void*>(&ExitQxScriptRuntime));
  // The run's words that generated code reads in place, right after them.
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 20, keys.begin() + 22),
            (std::vector<std::string>{kRunYieldCountdownName, kRunStackBoundName}));
  EXPECT_EQ(Row(*table, kRunYieldCountdownName), RunYieldCountdownWord());
  EXPECT_EQ(Row(*table, kRunStackBoundName), RunStackBoundWord());
  // The resolver notes each name it is asked for; the engine's twenty fixed rows must be filled
  // without asking it.
  for (std::string const& name : fixed)
    EXPECT_EQ(std::count(resolver.asked.begin(), resolver.asked.end(), name), 0) << name;

  SimpleVector<string>& names = IntrinsicFunctionNames();
  // Runs from 1, as entry 0 of the list is not a name to look up. A row must exist for each
  // intrinsic, whether or not the host answered.
  for (unsigned long i = 1; i < names.size(); ++i) EXPECT_TRUE(table->HasEntry(names[i])) << i;
  EXPECT_EQ(Row(*table, "RuntimeMulSInt64"), kHost);
  // Row itself checks that the entry exists, so null here means a row without an address and not a
  // missing row.
  EXPECT_EQ(Row(*table, "RuntimeDivSInt64"), nullptr) << "an unanswered name keeps its row";
  // The resolver knows IsNumeric and not RuntimeIsNumeric, so the row's name and the name asked of
  // the host differ here.
  EXPECT_EQ(Row(*table, "RuntimeIsNumeric"), kHost) << "asked under the runtime's export name";
  EXPECT_EQ(Row(*table, "RuntimeShiftRightUInt64"), kHost);
}

// Each built-in exception class has one lookup function, which must be reachable under its plain
// name and under the mangled link name that ClassLookupFunctionLinkName makes from the class name.
TEST(RuntimeFunctionTable, ExceptionClassLookupsUnderBothNames) {
  MapResolver resolver;
  std::unique_ptr<QxScriptFunctionTable> table(MakeQxScriptRuntimeFunctionTable());
  struct {
    char const* cls;
    char const* lookup;
    // Held for comparison with the table's row; the test does not call it.
    RuntimeClass* (*entry)();
  } const rows[] = {{"RuntimeException", "RuntimeExceptionLookup", RuntimeExceptionLookup},
                    {"NilObjectException", "NilObjectExceptionLookup", NilObjectExceptionLookup},
                    {"IllegalCastException", "IllegalCastExceptionLookup", IllegalCastExceptionLookup},
                    {"OutOfBoundsException", "OutOfBoundsExceptionLookup", OutOfBoundsExceptionLookup},
                    {"StackOverflowException", "StackOverflowExceptionLookup", StackOverflowExceptionLookup},
                    {"TypeMismatchException", "TypeMismatchExceptionLookup", TypeMismatchExceptionLookup},
                    {"OutOfMemoryException", "OutOfMemoryExceptionLookup", OutOfMemoryExceptionLookup}};
  for (auto const& row : rows) {
    EXPECT_EQ(Row(*table, row.lookup), reinterpret_cast<void*>(row.entry));
    string mangled = ClassLookupFunctionLinkName(string(row.cls));
    EXPECT_EQ(Row(*table, mangled.CString()), reinterpret_cast<void*>(row.entry));
  }
}

TEST(RuntimeDeclarations, InputPrintAndTheExceptionClasses) {
  // A made-up address. Nothing may follow it; the test looks for its value in the declarations.
  QxScriptCorrespondent* correspondent = reinterpret_cast<QxScriptCorrespondent*>(0x1234);
  std::unique_ptr<GlobalSymbolTable> decls(MakeQxScriptRuntimeDeclarations(correspondent));
  char const* const bridges[] = {"Input", "Print"};
  for (char const* name : bridges) {
    MethodList methods = decls->LookupMethodsRecursive(string(name), kAllMethods);
    ASSERT_TRUE(methods) << name;
    MethodSymbol* m = (*methods)[0];
    EXPECT_EQ(std::string(m->GetLinkID().CString()), name);
    EXPECT_TRUE(m->External());
    ASSERT_EQ(m->CountParameters(), 2u);
    // The correspondent's address travels as the default value of a 32-bit integer parameter
    // placed ahead of the string. The mode kDefaultOnly marks it as one the script does not fill
    // in.
    ParameterSymbol* hidden = m->GetParameter(0);
    EXPECT_EQ(hidden->GetType().GetMainType(), kSInt32Type);
    EXPECT_EQ(hidden->GetMode(), ParameterSymbol::kDefaultOnly);
    EXPECT_EQ(hidden->GetDefaultValue().value.uSInt32, 0x1234);
    EXPECT_EQ(m->GetParameter(1)->GetType().GetMainType(), kStringType);
  }
  std::vector<std::string> classes;
  TypeSymbolIterator types = decls->IterateTypes();
  ClassSymbol* root = nullptr;
  while (types.Next()) {
    // The cast relies on these declarations holding classes and no other kinds of type.
    ClassSymbol* c = static_cast<ClassSymbol*>(types.Value());
    classes.push_back(c->Name().CString());
    // The first type met is taken as the root and must have no parent; each later one must name it
    // as its direct parent. RuntimeException therefore has to be declared first.
    if (!root) {
      root = c;
      EXPECT_EQ(c->GetParent(), nullptr);
    } else {
      EXPECT_EQ(c->GetParent(), root) << classes.back();
    }
    MethodList lookup = c->LookupMethods(string("__Lookup"), kAllMethods);
    ASSERT_TRUE(lookup) << classes.back();
    // For NilObjectException this is NilObjectExceptionLookup, one of the rows that the function
    // table offers, which is how the declaration finds its code.
    EXPECT_EQ(std::string((*lookup)[0]->GetLinkID().CString()), classes.back() + "Lookup");
    EXPECT_EQ((*lookup)[0]->GetReturnType().GetMainType(), kClassType);
  }
  // The order matters too, since the names were gathered in iteration order.
  EXPECT_EQ(classes, (std::vector<std::string>{"RuntimeException", "OutOfMemoryException",
                                               "NilObjectException", "IllegalCastException",
                                               "TypeMismatchException", "OutOfBoundsException",
                                               "StackOverflowException"}));
}

// A script's own declarations merge and resolve beside the runtime's, and a
// script class may derive from a built-in exception class.
TEST(RuntimeDeclarations, ResolveWithAScriptsDeclarations) {
  RecordingEngine engine;
  std::unique_ptr<GlobalSymbolTable> decls(MakeQxScriptRuntimeDeclarations(&engine));
  // The caller owns the parsed unit. It is deleted after the merge, so what the merged table keeps
  // must not depend on it.
  UnitSymbolTable* unit = ParseDeclarations(
      string(""), string("Class MyError\nInherits NilObjectException\nEnd Class\n"), &engine);
  ASSERT_TRUE(unit);
  decls->MergeUnitSymbols(unit, string(""));
  delete unit;
  // Has to follow the merge: the parent is just a name in the script's unit, and the class it
  // names is in the runtime's declarations.
  ResolveDeclarations(decls.get(), &engine);
  EXPECT_TRUE(engine.compileErrors.empty());
  ClassSymbol* mine = static_cast<ClassSymbol*>(decls->LookupType(string("MyError")));
  ASSERT_TRUE(mine);
  // A parent that had not been resolved would be null here, and the next line would read through
  // it.
  ASSERT_TRUE(mine->GetParent());
  EXPECT_STREQ(mine->GetParent()->Name().CString(), "NilObjectException");
}

// ---- host callbacks ----

namespace {

// One registration and its expected outcome: context says that the callback takes the engine's
// context object first, and declared whether it should reach the declarations and the table.
struct MethodCase {
  char const* declaration;
  bool context;
  bool declared;
};

class HostMethodEncoding : public ::testing::TestWithParam<MethodCase> {};

}  // namespace

TEST_P(HostMethodEncoding, DeclaresOnlyWhatAHostCallbackCanServe) {
  MethodCase const& c = GetParam();
  RecordingEngine engine;
  // An arbitrary value that is compared below and not followed.
  engine.SetContext(reinterpret_cast<void const*>(0x5000));
  engine.RegisterHostMethod(kHost, c.context, c.declaration);
  std::unique_ptr<GlobalSymbolTable> decls(new GlobalSymbolTable());
  QxScriptFunctionTable table;
  engine.EncodeHostCallbacks(decls.get(), &table);
  MethodSymbolIterator it = decls->IterateMethods();
  bool found = it.Next();
  EXPECT_EQ(found, c.declared) << c.declaration;
  // The row is named by an underscore and the entry's address in hexadecimal. Declaration and row
  // must appear together or not at all, so a refused callback leaves no row behind.
  EXPECT_EQ(table.HasEntry(string("_") + ultohexa((unsigned long)(uintptr_t)kHost)), c.declared);
  // A refused callback has no symbol to look at, so its case ends here.
  if (!found) return;
  MethodSymbol* m = it.Value();
  EXPECT_TRUE(m->External());
  // The link ID equals the row's name; this is what ties a call in the script to the host's entry.
  EXPECT_EQ(std::string(m->GetLinkID().CString()),
            "_" + std::string(ultohexa((unsigned long)(uintptr_t)kHost).CString()));
  if (c.context) {
    // The first parameter, declared As Object, has turned into an integer whose default is the
    // context's address, so the script has no object to supply.
    ParameterSymbol* self = m->GetParameter(0);
    EXPECT_EQ(self->GetType().GetMainType(), kSInt32Type);
    EXPECT_EQ(self->GetMode(), ParameterSymbol::kDefaultOnly);
    EXPECT_EQ(self->GetDefaultValue().value.uSInt32, 0x5000);
  }
}

// Variants, strings and string arrays pass. Objects, raw pointers, C and wide strings and window
// handles are refused both as parameters and as results where listed, as are private or protected
// methods and text that does not parse.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostMethodEncoding,
    ::testing::Values(
        MethodCase{"Function Abs(val As Double) As Double", false, true},
        MethodCase{"Function Take(v As Variant, names() As String) As String", false, true},
        MethodCase{"Sub Give(o As Object)", false, false},
        MethodCase{"Function Make() As Object", false, false},
        MethodCase{"Function Raw(p As Ptr) As Integer", false, false},
        MethodCase{"Function Text(p As CString) As Integer", false, false},
        MethodCase{"Function Wide() As WString", false, false},
        MethodCase{"Function Handle() As WindowPtr", false, false},
        MethodCase{"Private Function Hidden() As Integer", false, false},
        MethodCase{"Protected Sub Guarded()", false, false},
        MethodCase{"this is no declaration", false, false},
        // The context object itself is the exempt first parameter.
        MethodCase{"Sub Beep(self As Object, times As Integer)", true, true},
        MethodCase{"Sub Beep(self As Object, o As Object)", true, false},
        // No leading parameter to carry the context object.
        MethodCase{"Sub Lonely()", true, false}));

TEST(HostCallbacks, OneEntryTwiceGivesTwoDeclarationsAndOneRow) {
  RecordingEngine engine;
  engine.RegisterHostMethod(kHost, false, "Function Len(text As String) As Integer");
  // The same entry under a second declaration, here the extension form that is called on a string.
  engine.RegisterHostMethod(kHost, false, "Function Len(Extends text As String) As Integer");
  GlobalSymbolTable decls;
  QxScriptFunctionTable table;
  engine.EncodeHostCallbacks(&decls, &table);
  MethodList methods = decls.LookupMethodsRecursive(string("Len"), kAllMethods);
  ASSERT_TRUE(methods);
  // Both declarations survive as overloads, while the row is keyed by the entry's address and so
  // exists once.
  EXPECT_EQ(methods->size(), 2u);
  EXPECT_EQ(Keys(table).size(), 1u);
}

// A compile declares only what its source may name; the rest could not be
// called, and declaring it would cost every small script the whole list.
TEST(HostCallbacks, WithASourceOnlyWhatItNamesIsDeclared) {
  // Four locals are used for their distinct addresses, which give four distinct row names.
  int abs, sin, count, total;
  RecordingEngine engine;
  engine.RegisterHostMethod(&abs, false, "Function Abs(val As Double) As Double");
  engine.RegisterHostMethod(&sin, false, "Function Sin(val As Double) As Double");
  engine.RegisterHostProperty(&count, nullptr, 0, "Count As Integer");
  engine.RegisterHostProperty(&total, nullptr, 1, "Total As Integer");
  GlobalSymbolTable decls;
  QxScriptFunctionTable table;
  // The source spells the names ABS and count, so the match with Abs and Count ignores case. Sin
  // and Total do not occur in it and get neither a declaration nor a row.
  engine.EncodeHostCallbacks(&decls, &table, "Dim x As Double = ABS(count)\n");
  EXPECT_TRUE(decls.LookupMethodsRecursive(string("Abs"), kAllMethods));
  EXPECT_FALSE(decls.LookupMethodsRecursive(string("Sin"), kAllMethods));
  // A host property is declared as methods, so it is looked up as one.
  EXPECT_TRUE(decls.LookupMethodsRecursive(string("Count"), kAllMethods));
  EXPECT_FALSE(decls.LookupMethodsRecursive(string("Total"), kAllMethods));
  // Builds a row's name from an entry's address in the same form that the encoding uses.
  auto row = [](void* entry) { return string("_") + ultohexa((unsigned long)(uintptr_t)entry); };
  EXPECT_TRUE(table.HasEntry(row(&abs)));
  EXPECT_FALSE(table.HasEntry(row(&sin)));
  EXPECT_TRUE(table.HasEntry(row(&count)));
  EXPECT_FALSE(table.HasEntry(row(&total)));
}

TEST(HostCallbacks, PropertiesBecomeAccessorsWithContextAndParameter) {
  int getter, setter;
  RecordingEngine engine;
  engine.SetContext(reinterpret_cast<void const*>(0x7000));
  // The 42 is handed back to the accessors, so that one pair of functions can serve several
  // properties and tell them apart.
  engine.RegisterHostProperty(&getter, &setter, 42, "Count As Integer");
  // With neither getter nor setter there is nothing to call, so no declaration may appear.
  engine.RegisterHostProperty(nullptr, nullptr, 1, "Nothing As Integer");
  // Refused for its type, as object results of methods are; the next one is refused for being
  // private.
  engine.RegisterHostProperty(&getter, nullptr, 2, "Owner As Object");
  engine.RegisterHostProperty(&getter, nullptr, 3, "Private Secret As Integer");
  GlobalSymbolTable decls;
  QxScriptFunctionTable table;
  engine.EncodeHostCallbacks(&decls, &table);
  EXPECT_FALSE(decls.LookupMethodsRecursive(string("Nothing"), kAllMethods));
  EXPECT_FALSE(decls.LookupMethodsRecursive(string("Owner"), kAllMethods));
  EXPECT_FALSE(decls.LookupMethodsRecursive(string("Secret"), kAllMethods));
  MethodList count = decls.LookupMethodsRecursive(string("Count"), kAllMethods);
  ASSERT_TRUE(count);
  unsigned long seen = count->size();
  // Takes the overloads in whatever order the lookup gives them and tells them apart by their
  // parameters.
  for (unsigned long i = 0; i < count->size(); ++i) {
    MethodSymbol* method = (*count)[i];
    ASSERT_GE(method->CountParameters(), 2u);
    // Both accessors begin with the context's address and then the registered number, each carried
    // as a default value.
    EXPECT_EQ(method->GetParameter(0)->GetDefaultValue().value.uSInt32, 0x7000);
    EXPECT_EQ(method->GetParameter(1)->GetDefaultValue().value.uSInt32, 42);
    EXPECT_EQ(method->GetParameter(1)->GetMode(), ParameterSymbol::kDefaultOnly);
    // The getter has just the two hidden parameters; the setter has a third for the new value.
    bool isSetter = method->CountParameters() == 3;
    if (isSetter) {
      // The role kAssigns marks the parameter that receives the right-hand side of an assignment.
      // It has the property's type, and the setter returns nothing.
      EXPECT_EQ(method->GetParameter(2)->mRole, ParameterSymbol::kAssigns);
      EXPECT_EQ(method->GetParameter(2)->GetType().GetMainType(), kSInt32Type);
      EXPECT_TRUE(method->GetReturnType().Null());
    } else {
      EXPECT_EQ(method->GetReturnType().GetMainType(), kSInt32Type);
    }
    void* row = nullptr;
    // Looking up by the method's own link ID shows that each accessor leads to its own function
    // and that the two are not swapped.
    ASSERT_TRUE(table.GetEntry(method->GetLinkID(), row));
    EXPECT_EQ(row, isSetter ? (void*)&setter : (void*)&getter);
  }
  EXPECT_EQ(seen, 2u);
}

// A null entry or a null declaration is dropped on registration, so the lists stay empty and the
// encoding has nothing to filter.
TEST(HostCallbacks, NullEntriesAndDeclarationsRegisterNothing) {
  RecordingEngine engine;
  engine.RegisterHostMethod(nullptr, false, "Function Abs(val As Double) As Double");
  engine.RegisterHostMethod(kHost, false, nullptr);
  engine.RegisterHostProperty(kHost, nullptr, 0, nullptr);
  EXPECT_EQ(engine.HostMethods().size(), 0u);
  EXPECT_EQ(engine.HostProperties().size(), 0u);
}

TEST(ContextSafety, TypesThroughReferencesAndArrays) {
  // References and arrays are judged by what they hold: a reference to an array of objects is
  // unsafe because of the objects, while a reference to a double is not. A type known by name
  // alone counts as unsafe, since it has not been resolved.
  struct {
    IRDataType type;
    bool unsafe;
  } const rows[] = {
      {IRDataType(kSInt32Type), false},
      {IRDataType(kStringType), false},
      {IRDataType(kVariantType), false},
      {IRDataType(kColorType), false},
      {IRDataType(kStringType).AsArray(1), false},
      {IRDataType(kObjectType), true},
      {IRDataType(kObjectType).AsArray(1), true},
      {IRDataType(kObjectType).AsArray(1).AsReference(), true},
      {IRDataType(kDoubleType).AsReference(), false},
      {IRDataType(kClassType), true},
      {IRDataType(string("Unresolved")), true},
      {IRDataType(kPtrType), true},
      {IRDataType(kExternalCFStringRefType), true},
      {IRDataType(kExternalPStringType), true},
  };
  for (auto const& row : rows) EXPECT_EQ(TypeNotContextSafe(row.type), row.unsafe) << row.type.ToString().CString();
}

// Only the runtime's and the host callbacks' externals may be linked; a
// script's own Declare, with or without a library, is refused.
TEST(ForeignExternals, ScriptDeclaredExternalsAreFound) {
  RecordingEngine engine;
  engine.RegisterHostMethod(kHost, false, "Function Abs(val As Double) As Double");
  std::unique_ptr<GlobalSymbolTable> decls(MakeQxScriptRuntimeDeclarations(&engine));
  QxScriptFunctionTable table;
  engine.EncodeHostCallbacks(decls.get(), &table);
  StringSet allowed;
  // The allowed link IDs are gathered before a script's unit is merged, so they can come from the
  // runtime and the host callbacks alone.
  CollectExternalLinkIDs(decls.get(), allowed);
  // An empty result means that no foreign external was found; here the table is checked against
  // its own list.
  EXPECT_EQ(ForeignExternal(decls.get(), allowed).Length(), 0);
  char const* const sources[] = {
      "Module M\nDeclare Function getpid Lib \"libc.so.6\" () As Integer\nEnd Module\n",
      "Class C\nDeclare Sub abort Lib \"libc.so.6\" ()\nEnd Class\n",
      "Module M\nDeclare Sub RuntimeNewVtable Lib \"\" (n As Integer)\nEnd Module\n",
  };
  for (char const* source : sources) {
    // A fresh table for each source, so that one script's externals cannot be reported for the
    // next.
    std::unique_ptr<GlobalSymbolTable> merged(MakeQxScriptRuntimeDeclarations(&engine));
    UnitSymbolTable* unit = ParseDeclarations(string(""), string(source), &engine);
    ASSERT_TRUE(unit) << source;
    merged->MergeUnitSymbols(unit, string(""));
    delete unit;
    ResolveDeclarations(merged.get(), &engine);
    // The externals lie inside a module or a class, so the search has to go into both and not stop
    // at the global methods.
    EXPECT_NE(ForeignExternal(merged.get(), allowed).Length(), 0) << source;
  }
  // The parser and the resolver accept these declarations without an error, so the refusal rests
  // on ForeignExternal being asked after the merge.
  EXPECT_TRUE(engine.compileErrors.empty());
}
