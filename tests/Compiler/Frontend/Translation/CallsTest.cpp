// Calls: the TAC of every dispatch kind, argument pairing with defaults,
// skipped and ParamArray parameters, ByRef passing, result temporaries and
// the refusal of library and Objective-C calls in restricted mode.
#include "CallFixture.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "TranslationHarness.h"

namespace {

using Texts = std::vector<std::string>;

class CallsTest : public CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    c = Class("C");
  }
  // A method of C with the given dispatch kind and slot.
  MethodSymbol* Dispatched(char const* declaration, TypeSymbol* owner,
                           MethodSymbol::DispatchMethod kind, unsigned int slot) {
    MethodSymbol* m = Method(declaration, owner);
    m->SetDispatchMethod(kind);
    m->SetDispatchID(slot);
    return m;
  }
  ClassSymbol* c = nullptr;
};

TEST_F(CallsTest, SubHasNoResultAndStringResultIsReleasedBeforeTheCall) {
  SemBase* call = CompileCall(Method("Sub S(a As Integer)"), nullptr, Int(1));
  EXPECT_EQ(Texts({"PutParam", "Call"}), OpList(call));
  EXPECT_EQ(nilTacAddr, call->GetAddr());

  EnterMethod("body");
  call = CompileCall(Method("Function T() As String"), nullptr, nullptr);
  Texts lines = Lines(call);
  ASSERT_EQ(4u, lines.size());
  // The release of what the temporary held (a call in a loop), then the call.
  EXPECT_EQ("Zero -, - -> String t1", lines[1]);
  EXPECT_EQ("Unlock String t0, - -> -", lines[2]);
  EXPECT_EQ("Call String \"T#2\", - -> String t1", lines[3]);
  EXPECT_EQ(Codes(), std::vector<int>());
}

TEST_F(CallsTest, MethodTableInterfaceEventAndDelegateDispatch) {
  MethodSymbol* virt = Dispatched("Sub V(a As Integer)", c, MethodSymbol::Vtable, 3);
  MethodSymbol* event = Dispatched("Sub E(a As Integer)", c, MethodSymbol::Event, 2);
  InterfaceSymbol* i = RetrievableInterface("I");
  MethodSymbol* imethod = Dispatched("Sub M(a As Integer)", i, MethodSymbol::Vtable, 5);
  DelegateSymbol* d = new DelegateSymbol(string("D"));
  d->mLinkName = string("D");
  decls->AddType(d);
  MethodSymbol* invoke = d->Invoker();
  invoke->SetLinkID(string("D.Invoke"));
  invoke->GetParameter(0)->SetType(d->InstanceType());

  EnterMethod("body", c);
  SemBase* object = Variable("o", c->InstanceType());
  EXPECT_EQ(
      Texts({"PutParam C t0, - -> -", "PutParam Int32 7, - -> -", "CallVirtual Int32 3, - -> -"}),
      Lines(CompileCall(virt, object, Int(7))));

  // The handler is read from the object's event table; none installed skips the call.
  EXPECT_EQ(
      Texts({"Peek C t1, Int32 8 -> Ptr t0", "Peek Ptr t0, Int32 16 -> Unknown Type t2",
             "IfEQI Unknown Type t2, Int32 0 -> L", "PutParam C t1, - -> -",
             "PutParam Int32 7, - -> -", "CallPtr Unknown Type t2, - -> -", "Label L, - -> -"}),
      Lines(CompileCall(event, Self(), Int(7))));

  // The interface's table is fetched before the argument code runs.
  SemBase* viaInterface = Variable("i", i->InstanceType());
  EXPECT_EQ(MatchTac(Lines(CompileCall(imethod, viaInterface, Int(7))),
                     "PutParam(I_t) | PutParam(Class_t) | Intrinsic(Int32_59) "
                     "| PutParam(I_t) | PutParam(Int32_7) | Peek(Int32_40) | CallPtr"),
            "");

  SemBase* delegate = Variable("d", d->InstanceType());
  EXPECT_EQ(
      Texts({"Peek D t1, Int32 24 -> Ptr t0", "PutParam D t1, - -> -", "CallPtr Ptr t0, - -> -"}),
      Lines(CompileCall(invoke, delegate, nullptr)));
  EXPECT_EQ(Codes(), std::vector<int>());
}

TEST_F(CallsTest, AncestorImplementationIsCalledDirectly) {
  MethodSymbol* virt = Dispatched("Sub V()", c, MethodSymbol::Vtable, 3);
  EnterMethod("body", c);
  EXPECT_EQ(Texts({"PutParam C t0, - -> -", "Call String \"C.V#1\", - -> -"}),
            Lines(CompileStaticCall(virt, Self(), nullptr)));
}

TEST_F(CallsTest, LibraryAndObjectiveCCallsOutsideRestrictedMode) {
  context->mRestrictedMode = false;
  EnterMethod("body");
  MethodSymbol* weak = Method("Function W(a As Integer) As Integer");
  weak->SetDispatchMethod(MethodSymbol::WeakLinkedAddress);
  weak->SetSourceLibrary(string("libm.so.6"));
  // The function is looked up, and its absence raised, before any argument runs.
  EXPECT_EQ(
      Texts({"PutParam String \"W#1\", - -> -", "PutParam String \"libm.so.6\", - -> -",
             "Intrinsic Int32 60, - -> Unknown Type t0", "IfNEI Unknown Type t0, Int32 0 -> L",
             "PutParam String \"W#1\", - -> -", "PutParam String \"libm.so.6\", - -> -",
             "Intrinsic Int32 105, - -> -", "Label L, - -> -", "PutParam Int32 7, - -> -",
             "CallPtr Unknown Type t0, - -> Int32 t1"}),
      Lines(CompileCall(weak, nullptr, Int(7))));

  MethodSymbol* send =
      Method("Function O(target As Ptr, selector As Ptr = 0, n As Integer) As Integer");
  send->SetDispatchMethod(MethodSymbol::ObjCMsgSend);
  send->SetLinkID(string("count:"));
  SemBase* target = Variable("p", IRDataType(kPtrType));
  // The selector is registered and passed second, after the receiving object.
  EXPECT_EQ(Texts({"PutParam String \"count:\", - -> -", "Intrinsic Int32 40, - -> CString t0",
                   "PutParam CString t0, - -> -",
                   "Call String \"sel_registerName\", String \"/usr/lib/libobjc.dylib\" -> Ptr t1",
                   "PutParam Ptr t2, - -> -", "PutParam Ptr t1, - -> -", "PutParam Int32 9, - -> -",
                   "Call String \"objc_msgSend\", - -> Int32 t3"}),
            Lines(CompileCall(send, nullptr, List({target, Int(9)}))));
  // Declared inside a class, the message goes to self, with the selector right after it.
  MethodSymbol* member = ExtractMethodDeclaration(string("Function L(n As Integer) As Integer"), c);
  member->GetParameter(0)->SetType(c->InstanceType());
  ParameterSymbol* hidden = new ParameterSymbol(string("_sel"));
  hidden->SetType(IRDataType(kPtrType));
  hidden->SetMode(ParameterSymbol::kOptional);
  member->InsertParameter(1, hidden);
  member->SetDispatchMethod(MethodSymbol::ObjCMsgSend);
  member->SetLinkID(string("length:"));
  c->AddMethod(member);
  EnterMethod("inside", c);
  Texts passed = Passed(CompileCall(member, Self(), Int(4)));
  EXPECT_EQ(Texts({"C t2", "Ptr t1", "Int32 4"}), passed);
  EXPECT_EQ(Codes(), std::vector<int>());
}

TEST_F(CallsTest, RestrictedModeNeverEmitsLibraryOrObjectiveCCalls) {
  context->mRestrictedMode = true;
  for (MethodSymbol::DispatchMethod kind :
       {MethodSymbol::WeakLinkedAddress, MethodSymbol::ObjCMsgSend}) {
    MethodSymbol* m = Method("Sub W(a As Integer)");
    m->SetDispatchMethod(kind);
    EXPECT_EQ(Texts(), OpList(CompileCall(m, nullptr, Int(7))));
  }
  // One report keeps the compile from succeeding; a second adds nothing.
  EXPECT_EQ(std::vector<int>({132}), Codes());
}

struct PairingCase {
  char const* declaration;
  std::vector<long> arguments;
  Texts passed;
  std::vector<int> errors;
};

class ArgumentPairingTest : public CallFixture,
                            public ::testing::WithParamInterface<PairingCase> {};

TEST_P(ArgumentPairingTest, PassesArgumentsAndDefaultsInParameterOrder) {
  PairingCase const& p = GetParam();
  MethodSymbol* m = Method(p.declaration);
  // A skipped parameter always receives its default, whatever is written.
  for (unsigned int i = 0; i < m->CountParameters(); ++i)
    if (std::string(m->GetParameter(i)->Name().CString()) == "hidden")
      m->GetParameter(i)->SetMode(ParameterSymbol::kDefaultOnly);
  EnterMethod("body");
  std::vector<SemBase*> args;
  for (long a : p.arguments) args.push_back(Int(a));
  EXPECT_EQ(Codes(), std::vector<int>());
  Texts passed = Passed(CompileCall(m, nullptr, List(args)));
  // An array is told by its type; its temporary's number depends on how it is built.
  for (std::string& operand : passed)
    if (operand.find("() ") != std::string::npos) operand = operand.substr(0, operand.find(' '));
  EXPECT_EQ(p.passed, passed) << p.declaration;
  EXPECT_EQ(p.errors, Codes()) << p.declaration;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentPairingTest,
    ::testing::Values(
        PairingCase{"Sub F(a As Integer, b As Integer = 5)", {1}, {"Int32 1", "Int32 5"}, {}},
        PairingCase{"Sub F(a As Integer, b As Integer = 5)", {1, 2}, {"Int32 1", "Int32 2"}, {}},
        // The optional parameters that come last fall back first.
        PairingCase{"Sub F(a As Integer = 1, b As Integer = 2, c As Integer)",
                    {8, 9},
                    {"Int32 8", "Int32 2", "Int32 9"},
                    {}},
        PairingCase{
            "Sub F(hidden As Integer = 77, s As Integer)", {3}, {"Int32 77", "Int32 3"}, {}},
        // Too few: a placeholder for the missing argument; too many: reported.
        PairingCase{"Sub F(a As Integer, b As Integer)", {1}, {"Int32 1", "Int32 0"}, {7}},
        PairingCase{
            "Sub F(hidden As Integer = 77, s As Integer)", {3, 4}, {"Int32 77", "Int32 3"}, {6}},
        // A ParamArray takes what the other parameters leave, as one array.
        PairingCase{
            "Sub G(a As Integer, ParamArray rest As Integer)", {1}, {"Int32 1", "Int32()"}, {}},
        PairingCase{"Sub G(a As Integer, ParamArray rest As Integer)",
                    {1, 2, 3},
                    {"Int32 1", "Int32()"},
                    {}}));

TEST_F(CallsTest, ByRefArgumentsMustBeVariablesOfTheWholeType) {
  ClassSymbol* child = Class("Child", c);
  MethodSymbol* byInt = Method("Sub F(ByRef x As Integer)");
  MethodSymbol* byObject = Method("Sub G(ByRef x As C)");
  byObject->GetParameter(0)->SetType(c->InstanceType().AsReference());
  EnterMethod("body", c);
  SemBase* integer = Variable("n", IRDataType(kSInt32Type));
  SemBase* real = Variable("r", IRDataType(kDoubleType));
  SemBase* passedOn = Variable("p", IRDataType(kSInt32Type).AsReference());
  SemBase* parent = Variable("a", c->InstanceType());
  SemBase* sub = Variable("b", child->InstanceType());

  EXPECT_EQ(Texts({"Varptr Int32 t1, - -> Int32 t0", "PutParam Int32 t0, - -> -",
                   "Call String \"F#1\", - -> -"}),
            Lines(CompileCall(byInt, nullptr, integer)));
  EXPECT_EQ(Texts({"PutParam Int32 t0, - -> -", "Call String \"F#1\", - -> -"}),
            Lines(CompileCall(byInt, nullptr, passedOn)));
  EXPECT_EQ(Codes(), std::vector<int>());

  CompileCall(byInt, nullptr, Int(3));
  CompileCall(byObject, nullptr, Self());
  EXPECT_EQ(std::vector<int>({21, 21}), Codes());
  delegate.errors.clear();

  CompileCall(byInt, nullptr, real);
  ASSERT_EQ(std::vector<int>({2}), Codes());
  EXPECT_EQ("Double", delegate.errors[0].parameters[0]);
  delegate.errors.clear();

  // So does the rank of an array.
  MethodSymbol* byRow = Method("Sub R(ByRef a() As Integer)");
  CompileCall(byRow, nullptr, Variable("grid", IRDataType(kSInt32Type).AsArray(2)));
  EXPECT_EQ(std::vector<int>({2}), Codes());
  delegate.errors.clear();

  // The class counts too: the callee could store a C where a Child is expected.
  EXPECT_EQ("Varptr", OpList(CompileCall(byObject, nullptr, parent))[0]);
  CompileCall(byObject, nullptr, sub);
  EXPECT_EQ(std::vector<int>({2}), Codes());
}

TEST_F(CallsTest, CountParameterDefaultsCountsOptionalAndParamArray) {
  EXPECT_EQ(0u, CountParameterDefaults(Method("Sub F(a As Integer)")));
  EXPECT_EQ(2u, CountParameterDefaults(
                    Method("Sub G(a As Integer = 1, b As Integer, ParamArray r As Integer)")));
}

TEST_F(CallsTest, CallStatementNeedsCode) {
  SemBase* call = CompileCall(Method("Sub S()"), nullptr, nullptr);
  EXPECT_EQ(call, FilterCallTargets(call));
  SemBase* variable = Variable("x", IRDataType(kSInt32Type));
  SemBase* filtered = FilterCallTargets(variable);
  EXPECT_NE(variable, filtered);
  EXPECT_EQ(std::vector<int>({15}), Codes());
}

}  // namespace
