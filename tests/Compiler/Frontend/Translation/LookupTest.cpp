// Identifier look-up: the order of the scopes (method, class, module, type
// and module names, UBound), the Access routines behind each kind, and the
// error each kind leaves when it finds the name but cannot use it.
#include "CallFixture.h"
#include "CompileRoad.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Miner/Miner.h"

namespace {

using Texts = std::vector<std::string>;

// Bare names are resolved here against symbols built by hand: a test fills the global table,
// enters a class or method block where one is needed, calls CompileLookup and reads the returned
// node. The result is judged by its storage class, type, constant value or printed TAC, and by the
// delegate's error codes. Those codes accumulate in the order they are reported, so a test that
// goes on after an expected error clears the list first. A parameterized table covers names that
// are found but misused, and the closing test sends a one-line script through the whole compiler
// and reads its TAC from an observer.
class LookupTest : public CallFixture {
 protected:
  SemBase* Lookup(char const* name, SemBase* args = nullptr, SemBase* value = nullptr,
                  FunctionResultMode mode = kRequireFunctionResult, bool call = false) {
    // An assigned value overrides the caller's mode, because an assignment yields no result.
    // Lookup("k", nullptr, Int(1)) therefore runs as kProhibitFunctionResult although the default
    // is kRequireFunctionResult.
    if (value) mode = kProhibitFunctionResult;
    // The call flag goes in twice: as the last argument, and as the choice of the not-found code.
    // With it set no such code is handed over, and the failure table expects 89 instead of 11.
    return CompileLookup(Name(name), args, value, mode, call ? kNoCompileError : kNameNotFound,
                         call);
  }
  PropertySymbol* Property(ModuleSymbol* module, char const* name, IRDataType type) {
    PropertySymbol* p = new PropertySymbol(string(name));
    p->SetType(type);
    // The link name equals the plain name, which is how a test can tell from LinkID() that the
    // module's property was the one found.
    p->mLinkName = string(name);
    module->AddProperty(p);
    return p;
  }
  ConstantSymbol* Constant(char const* name, long value) {
    ConstantSymbol* k = new ConstantSymbol(string(name));
    k->SetType(IRDataType(kSInt32Type));
    k->SetValue(IRValue::SInt32(value));
    decls->AddConstant(k);
    return k;
  }
};

TEST_F(LookupTest, ALocalShadowsTheClassWhichShadowsTheModule) {
  Property(decls, "x", IRDataType(kSInt32Type));
  Property(decls, "y", IRDataType(kSInt32Type));
  ClassSymbol* c = Class("C");
  PropertySymbol* field = new PropertySymbol(string("x"));
  field->SetType(IRDataType(kSInt32Type));
  field->mLinkName = string("C.x");
  // A non-zero offset gives the field a mark of its own: the look-up of x must bring back 8 along
  // with object storage, while the module's x would be static.
  field->mStorageOffset = 8;
  c->AddProperty(field);
  EnterMethod("f", c);
  SemBase* local = Variable("z", IRDataType(kDoubleType));

  EXPECT_EQ(local->GetAddr(), Lookup("z")->GetAddr());
  SemBase* x = Lookup("x");
  ASSERT_TRUE(x->IsValue());
  EXPECT_EQ(kObjectDataStorage, x->GetAddr()->GetStorageClass());
  EXPECT_EQ(8u, x->GetAddr()->StorageOffset());
  SemBase* y = Lookup("y");
  ASSERT_TRUE(y->IsValue());
  EXPECT_EQ(kStaticDataStorage, y->GetAddr()->GetStorageClass());
  EXPECT_EQ(std::string("y"), std::string(y->GetAddr()->LinkID().CString()));

  // This local arrives after x has already resolved to the field. It is a String while the field
  // and the module property are both Int32, so the type alone shows which scope answered.
  Variable("x", IRDataType(kStringType));
  EXPECT_EQ(kStringType, Lookup("x")->GetType().GetMainType());
  EXPECT_EQ(Codes(), std::vector<int>());
}

TEST_F(LookupTest, ConstantsAreInlinedAndRefuseOtherUses) {
  Constant("k", 42);
  SemBase* k = Lookup("k");
  ASSERT_TRUE(k->IsConstant());
  EXPECT_EQ(42, k->GetValue().uSInt32);
  EXPECT_TRUE(CompileConstVal(Name("k"))->IsConstant());
  EXPECT_EQ(Codes(), std::vector<int>());

  // Three wrong uses of a constant, in the order of the codes below: assigning to it gives 70,
  // using it where no value is wanted gives 15, and passing an argument gives 6.
  Lookup("k", nullptr, Int(1));
  Lookup("k", nullptr, nullptr, kProhibitFunctionResult);
  Lookup("k", Int(1));
  EXPECT_EQ(std::vector<int>({70, 15, 6}), Codes());
  // Without this the next comparison would see the three earlier codes in front of 126.
  delegate.errors.clear();
  // A variable where a constant is required.
  Variable("n", IRDataType(kSInt32Type));
  CompileConstVal(Name("n"));
  EXPECT_EQ(std::vector<int>({126}), Codes());
}

// One wrong use of a name: whether an argument is passed, the result mode and call flag to look it
// up with, and the single code that must come out.
struct FailureCase {
  char const* name;
  bool arguments;
  FunctionResultMode mode;
  bool call;
  int error;
};

class LookupFailureTest : public LookupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LookupFailureTest, ReportsTheReasonOnceAtTheName) {
  FailureCase const& p = GetParam();
  Constant("k", 1);
  ModuleSymbol* m = new ModuleSymbol(string("M"));
  decls->AddModule(m);
  EnterMethod("f");
  Variable("n", IRDataType(kSInt32Type));
  SemBase* r = Lookup(p.name, p.arguments ? Int(3) : nullptr, nullptr, p.mode, p.call);
  // Comparing with a one-element list fails for a missing report, a wrong code and a second report
  // alike.
  EXPECT_EQ(std::vector<int>({p.error}), Codes()) << p.name;
  EXPECT_TRUE(r->Code()) << p.name;
  // A failed expression still has an Int32 value to go on with.
  EXPECT_EQ(p.mode == kRequireFunctionResult ? kSInt32Type : kNoType, r->GetType().GetMainType());
}

// The code depends on the use as much as on the name. For example, n with an argument gives 16 and
// n without a wanted value gives 15, while the call flag turns an unknown name, a type and a
// module alike into 89.
INSTANTIATE_TEST_SUITE_P(
    Lookup, LookupFailureTest,
    ::testing::Values(FailureCase{"nothing", false, kRequireFunctionResult, false, 11},
                      FailureCase{"nothing", false, kProhibitFunctionResult, false, 11},
                      FailureCase{"nothing", false, kAllowFunctionResult, true, 89},
                      FailureCase{"n", true, kRequireFunctionResult, false, 16},
                      FailureCase{"n", false, kProhibitFunctionResult, false, 15},
                      FailureCase{"Integer", false, kProhibitFunctionResult, false, 31},
                      FailureCase{"Integer", true, kProhibitFunctionResult, false, 31},
                      FailureCase{"Integer", false, kAllowFunctionResult, true, 89},
                      FailureCase{"M", true, kRequireFunctionResult, false, 6},
                      FailureCase{"M", false, kProhibitFunctionResult, false, 31},
                      FailureCase{"M", false, kAllowFunctionResult, true, 89}));

TEST_F(LookupTest, TypeModuleAndUBoundNames) {
  ModuleSymbol* m = new ModuleSymbol(string("M"));
  decls->AddModule(m);
  // The node is kept in a variable because the check is for identity: a plain type name must come
  // back as the very node passed in. The Lookup helper would build a fresh node out of reach of
  // the comparison.
  SemBase* type = Name("Integer");
  EXPECT_EQ(type,
            CompileLookup(type, nullptr, nullptr, kRequireFunctionResult, kNameNotFound, false));
  // With an argument the type name becomes a conversion, so Integer(3) is an Int32 value and no
  // longer a type.
  EXPECT_EQ(kSInt32Type, Lookup("Integer", Int(3))->GetType().GetMainType());
  SemBase* qualifier = Lookup("M");
  ASSERT_TRUE(qualifier->IsNamespace());
  EXPECT_EQ(m, static_cast<SemNamespace*>(qualifier)->Symbol());
  SemBase* array = Variable("a", IRDataType(kSInt32Type).AsArray(1));
  // The lower-case spelling also shows that the built-in name is matched without regard to case.
  EXPECT_EQ(kSInt32Type, Lookup("ubound", array)->GetType().GetMainType());
  EXPECT_EQ(Codes(), std::vector<int>());

  // A declaration of that name wins over the built-in.
  Method("Function UBound(a As Integer) As String");
  // The declared function returns String and the built-in gives Int32, so the type tells which of
  // them was chosen.
  EXPECT_EQ(kStringType, Lookup("UBound", Int(3))->GetType().GetMainType());
}

TEST_F(LookupTest, MethodsOfEachScopeAndTheSetterOfAnAssignment) {
  Method("Sub Show(a As Integer)");
  Method("Sub Level(Assigns v As Integer)");
  EXPECT_EQ(Texts({"PutParam Int32 1, - -> -", "Call String \"Show#1\", - -> -"}),
            Lines(Lookup("Show", Int(1), nullptr, kProhibitFunctionResult)));
  // The assigned value pairs with the Assigns parameter.
  EXPECT_EQ(Texts({"PutParam Int32 2, - -> -", "Call String \"Level#2\", - -> -"}),
            Lines(Lookup("Level", nullptr, Int(2))));
  // A Sub where a value is required.
  Lookup("Show", Int(1));
  // The two earlier calls must have left no error, since the list holds only the code for using
  // Show as a value.
  EXPECT_EQ(std::vector<int>({67}), Codes());
}

TEST_F(LookupTest, LocalDeclaresThatRefuseTheArgumentsReportNine) {
  EnterMethod("f");
  MethodSymbol* local = ExtractMethodDeclaration(string("Sub Beep(a As Integer)"), nullptr);
  local->SetLinkID(string("beep"));
  // The method goes into the current method's own symbol table, not the global one, which is what
  // makes it a local declare. Hence the table must already exist through EnterMethod.
  context->mSymbols->AddMethod(local);
  EXPECT_EQ(Texts({"PutParam Int32 1, - -> -", "Call String \"beep\", - -> -"}),
            Lines(Lookup("Beep", Int(1), nullptr, kProhibitFunctionResult)));
  // One parameter and no argument: the name is found, but the only candidate does not fit.
  Lookup("Beep", nullptr, nullptr, kProhibitFunctionResult);
  EXPECT_EQ(std::vector<int>({9}), Codes());
}

TEST_F(LookupTest, InstanceMembersNeedAnObject) {
  ClassSymbol* c = Class("C");
  PropertySymbol* field = new PropertySymbol(string("count"));
  field->SetType(IRDataType(kSInt32Type));
  c->AddProperty(field);
  MethodSymbol* work = Method("Sub Work()", c);
  // Inside a shared method: the property is refused at once, the method for
  // want of a receiver.
  MethodSymbol* sharedMethod = new MethodSymbol(string("S"));
  // The method is added to no class or symbol table, so it is kept in mLoose instead.
  mLoose.emplace_back(sharedMethod);
  // Blocks nest from the outside in: the class first, then the method. Leaving the method below
  // therefore returns to the class block.
  context->blocks.Enter(c);
  context->blocks.Enter(sharedMethod);
  PushSymTable(new MethodSymbolTable(string("S")));
  // This pins the precondition; if instance items were reachable here, the two refusals below
  // would prove nothing.
  EXPECT_FALSE(CanAccessInstanceItems());
  Lookup("count");
  Lookup("Work", nullptr, nullptr, kProhibitFunctionResult);
  EXPECT_EQ(std::vector<int>({105, 11}), Codes());
  (void)work;
  delegate.errors.clear();

  // Class-level code of a shared property has no object either.
  PropertySymbol* shared = new PropertySymbol(string("total"));
  shared->mShared = true;
  c->AddProperty(shared);
  // The class block stays entered, so count is still found in C. Only the inner block changes,
  // from a method to a shared property, and with it the code from 105 to 107.
  context->blocks.Leave(sharedMethod);
  context->blocks.Enter(shared);
  Lookup("count");
  EXPECT_EQ(std::vector<int>({107}), Codes());
}

// The compile road, with the host's Print declared as the engine declares it:
// a hidden first parameter that always receives the engine's address.
TEST(LookupRoad, PrintCallPassesTheHiddenCorrespondentFirst) {
  RecordingDelegate delegate;
  std::string tac;
  string source("Print(\"Hello\")\n");
  GlobalSymbolTable* decls = new GlobalSymbolTable();
  UnitSymbolTable* unit = ParseDeclarations(string(), source, &delegate);
  ASSERT_TRUE(unit);
  // The script's own symbols are merged into the global table before the unit table is deleted;
  // Print is added to the same table afterwards, and all of it is resolved together.
  decls->MergeUnitSymbols(unit, string());
  delete unit;
  MethodSymbol* print = ExtractMethodDeclaration(
      string("Sub Print(Parameter1 As Integer, Parameter2 As String)"), nullptr);
  print->SetLinkID(string("Print"));
  print->SetExternal(true);
  // 0x1234 is 4096 + 512 + 48 + 4 = 4660, the number looked for in the TAC below.
  print->GetParameter(0)->SetDefaultValue(
      ParameterDefaultValue(IRValue::SInt32(0x1234), IRDataType(kSInt32Type)));
  // A default-only parameter takes no argument from the call, so "Hello" pairs with Parameter2
  // although it is the first argument written.
  print->GetParameter(0)->SetMode(ParameterSymbol::kDefaultOnly);
  decls->AddMethod(print);
  ResolveDeclarations(decls, &delegate);
  Compiler compiler;
  ApplyEngineSettings(compiler);
  compiler.SetDelegate(&delegate);
  // The observer is given its target through the cookie, as the lambda captures nothing. It
  // assigns instead of appending, so tac holds the last body observed.
  compiler.mTacObserver = [](TacBlock const& body, void* cookie) {
    *static_cast<std::string*>(cookie) = PrintTac(body);
  };
  compiler.mTacObserverCookie = &tac;
  compiler.Compile(source, string(), decls);
  delete decls;
  std::string lines;
  // Drops everything up to the first ": " of each line, so the search below does not depend on
  // line prefixes. The loop needs each line to end in a newline, as it steps to the character
  // after it.
  for (size_t start = 0; start < tac.size();) {
    size_t end = tac.find('\n', start);
    std::string line = tac.substr(start, end - start);
    lines += line.substr(line.find(": ") + 2) + "\n";
    start = end + 1;
  }
  EXPECT_NE(std::string::npos, lines.find("PutParam Int32 4660, - -> -\nPutParam String \"Hello\", "
                                          "- -> -\nCall String \"Print\", - -> -\n"))
      << tac;
  for (RecordedError const& e : delegate.errors) ADD_FAILURE() << "error " << e.code;
}

}  // namespace
