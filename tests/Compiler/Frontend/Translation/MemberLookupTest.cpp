// Member look-up: modules with their private members, a class's shared
// members and an ancestor's implementation, an object's methods, properties
// and Operator_Lookup, extension methods, type names as bases, RaiseEvent,
// and the receiver that is read once before the arguments run.
#include "CallFixture.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Namespaces.h"
#include "TranslationHarness.h"

namespace {

using Texts = std::vector<std::string>;

// Looks up names behind a base, which may be a module, class, enumeration, object or plain value,
// by passing hand-built symbols and a base node to CompileScopeLookup. Most checks compare the
// printed TAC, where the order of lines matters as much as their content: it shows whether a call
// is direct or virtual, which receiver is pushed and when that receiver is read. Refusals are
// checked as an ordered list of error codes that grows until a test clears it. What is visible
// depends on the blocks entered at that moment, so several tests repeat a look-up from another
// block. RaiseEvent has an entry point of its own, CompileRaiseEvent, and is checked in the same
// way.
class MemberLookupTest : public CallFixture {
 protected:
  SemBase* Member(SemBase* base, char const* name, SemBase* args = nullptr,
                  FunctionResultMode mode = kRequireFunctionResult) {
    // No assigned value can be passed this way; tests that assign to a member call
    // CompileScopeLookup themselves.
    return CompileScopeLookup(base, Name(name), args, nullptr, mode);
  }
  MethodSymbol* ModuleMethod(ModuleSymbol* m, char const* declaration, bool isPrivate = false) {
    MethodSymbol* method = ExtractMethodDeclaration(string(declaration), nullptr);
    // The prefix is fixed, not taken from the module, so the expected link names hold only for a
    // module called M.
    method->SetLinkID(string((std::string("M.") + method->Name().CString()).c_str()));
    if (isPrivate) method->SetScope(MemberSymbol::kPrivate);
    m->AddMethod(method);
    return method;
  }
};

TEST_F(MemberLookupTest, ModuleMembersAndTheirVisibility) {
  ModuleSymbol* m = new ModuleSymbol(string("M"));
  decls->AddModule(m);
  ModuleMethod(m, "Sub Open(a As Integer)");
  ModuleMethod(m, "Sub Hidden()", true);
  PropertySymbol* secret = new PropertySymbol(string("secret"));
  secret->SetType(IRDataType(kSInt32Type));
  secret->SetScope(MemberSymbol::kPrivate);
  m->AddProperty(secret);
  ClassSymbol* inner = new ClassSymbol(string("Inner"));
  inner->mLinkName = string("M.Inner");
  inner->SetScope(MemberSymbol::kPrivate);
  m->AddType(inner);
  ModuleSymbol* nested = new ModuleSymbol(string("N"));
  m->AddModule(nested);
  // Built directly from the module symbol, so the test does not depend on the look-up of the bare
  // name M.
  SemBase* qualifier = SemNamespace::New(m, SourceLocation());

  EXPECT_EQ(Texts({"PutParam Int32 1, - -> -", "Call String \"M.Open\", - -> -"}),
            Lines(Member(qualifier, "Open", Int(1), kProhibitFunctionResult)));
  SemBase* n = Member(qualifier, "N");
  ASSERT_TRUE(n->IsNamespace());
  EXPECT_EQ(nested, static_cast<SemNamespace*>(n)->Symbol());
  EXPECT_EQ(Codes(), std::vector<int>());

  Member(qualifier, "Hidden", nullptr, kProhibitFunctionResult);
  Member(qualifier, "secret");
  Member(qualifier, "Inner");
  Member(qualifier, "N", Int(1));
  Member(qualifier, "Missing");
  // In order of the calls: a private method gives 54, a private property 53, a private type 121,
  // an argument to a nested module 6, and an unknown name 11. Each kind has its own check, so
  // changing one must not shift the others.
  EXPECT_EQ(std::vector<int>({54, 53, 121, 6, 11}), Codes());
  delegate.errors.clear();

  // Inside the module its private members are reachable.
  context->blocks.Enter(m);
  EXPECT_EQ(Texts({"Call String \"M.Hidden\", - -> -"}),
            Lines(Member(qualifier, "Hidden", nullptr, kProhibitFunctionResult)));
  // The same qualifier node that was refused with 121 above now gives the class; only the entered
  // block differs.
  EXPECT_TRUE(Member(qualifier, "Inner")->IsNamespace());
  EXPECT_EQ(Codes(), std::vector<int>());
}

TEST_F(MemberLookupTest, ClassNameReachesSharedMembersAndTheAncestorsImplementation) {
  ClassSymbol* parent = Class("Parent");
  ClassSymbol* child = Class("Child", parent);
  ClassSymbol* stranger = Class("Stranger");
  MethodSymbol* shared = Method("Shared Function Make() As Integer", parent);
  MethodSymbol* virt = Method("Sub Work(x As Integer)", parent);
  // Work is made virtual on purpose. The call below must still come out as a plain Call to
  // Parent.Work, which shows that naming the ancestor goes round the vtable.
  virt->SetDispatchMethod(MethodSymbol::Vtable);
  virt->SetDispatchID(4);
  (void)shared;

  // From the subclass: the ancestor's code, called directly on self.
  EnterMethod("body", child);
  SemBase* base = Name("Parent");
  // The receiver is the current method's self, typed Child, and goes in front of the written
  // argument.
  EXPECT_EQ(Texts({"PutParam Child t0, - -> -", "PutParam Int32 5, - -> -",
                   "Call String \"Parent.Work#2\", - -> -"}),
            Lines(Member(base, "Work", Int(5), kProhibitFunctionResult)));
  // Make is shared, so no receiver is pushed although a self is available.
  EXPECT_EQ(Texts({"Call String \"Parent.Make#1\", - -> Int32 t0"}),
            Lines(Member(Name("Parent"), "Make")));
  EXPECT_EQ(Codes(), std::vector<int>());
  // Left in reverse order of entry, method before class, so that the next method starts outside
  // Child and has no claim to the parent's instance members.
  context->blocks.Leave(context->blocks.CurrentMethod());
  context->blocks.Leave(child);

  // From an unrelated class only the shared members are found.
  EnterMethod("other", stranger);
  Member(Name("Parent"), "Work", Int(5), kProhibitFunctionResult);
  // Work exists in Parent but needs an object, and Stranger is no descendant that could lend its
  // self, so the name counts as not found.
  EXPECT_EQ(std::vector<int>({11}), Codes());
}

TEST_F(MemberLookupTest, ObjectMembersOperatorLookupAndExtensions) {
  ClassSymbol* c = Class("C");
  MethodSymbol* any =
      Method("Function Operator_Lookup(name As String, x As Integer) As Integer", c);
  any->SetDispatchMethod(MethodSymbol::Vtable);
  any->SetDispatchID(1);
  Method("Function Twice(Extends n As Integer) As Integer");
  EnterMethod("body", c);
  SemBase* object = Variable("o", c->InstanceType());

  // An undeclared member goes to Operator_Lookup, its name first.
  Texts lines = Lines(Member(object, "Anything", Int(3)));
  // Guards the step back of four from the end, which would be undefined on a shorter list.
  ASSERT_GE(lines.size(), 4u);
  // Only the last four lines matter, as code that prepares the receiver may come first. Of these
  // the name, the argument and the call through dispatch ID 1 are compared.
  Texts tail(lines.end() - 4, lines.end());
  EXPECT_EQ("PutParam String \"Anything\", - -> -", tail[1]);
  EXPECT_EQ("PutParam Int32 3, - -> -", tail[2]);
  EXPECT_EQ("CallVirtual Int32 1, - -> Int32 t3", tail[3]);

  // A value with no members of its own tries the extension methods.
  SemBase* n = Variable("n", IRDataType(kSInt32Type));
  // The value before the dot becomes the Extends parameter: n.Twice passes n itself and no other
  // argument.
  EXPECT_EQ(Texts({"PutParam Int32 t0, - -> -", "Call String \"Twice#2\", - -> Int32 t1"}),
            Lines(Member(n, "Twice")));
  EXPECT_EQ(Codes(), std::vector<int>());

  // An object whose class lacks the member hands the variable itself on
  // (without a nil test in front, which makes it a value; restricted
  // compiles always test).
  context->mRestrictedMode = false;
  // Both settings have to be off for this case, and both are put back right after it so that the
  // last look-up runs under the usual ones.
  context->mOptions.NilObjectChecking = false;
  MethodSymbol* reset = Method("Sub Reset(Extends ByRef target As C)");
  reset->GetParameter(0)->SetType(c->InstanceType().AsReference());
  Texts passed = Lines(Member(object, "Reset", nullptr, kProhibitFunctionResult));
  ASSERT_FALSE(passed.empty());
  // Varptr as the very first line shows that the variable's address is taken with no test in front
  // of it. With a copied value, a ByRef target could not change o.
  EXPECT_EQ("Varptr C t1, - -> C t0", passed[0]);
  context->mOptions.NilObjectChecking = true;
  context->mRestrictedMode = true;

  SemBase* failed = Member(n, "Thrice");
  // A failed look-up where a value is required still has the type Int32, so the surrounding
  // expression can be compiled further.
  EXPECT_EQ(kSInt32Type, failed->GetType().GetMainType());
  EXPECT_EQ(std::vector<int>({11}), Codes());
}

TEST_F(MemberLookupTest, AReceiverInAVariableIsReadOnceBeforeTheArguments) {
  ClassSymbol* c = Class("C");
  MethodSymbol* work = Method("Sub Work(x As Integer)", c);
  work->SetDispatchMethod(MethodSymbol::Vtable);
  work->SetDispatchID(2);
  // The argument is a call because a call could assign to o. A constant argument would give no
  // reason to hold the receiver.
  MethodSymbol* swap = Method("Function Swap() As Integer");
  EnterMethod("body", c);
  SemBase* object = Variable("o", c->InstanceType());

  SemBase* call = CompileScopeLookup(object, Name("Work"), CompileCall(swap, nullptr, nullptr),
                                     nullptr, kProhibitFunctionResult);
  Texts lines = Lines(call);
  // Held with a counted reference, then the argument's code, then the call on
  // the held object.
  auto at = [&](std::string const& prefix) {
    // Gives the index of the first line that starts with the prefix, or -1 if none does; rfind
    // with position 0 matches at the start only.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1L;
  };
  long store = at("Store C t2, - -> C t1");
  long lock = at("Lock C t1");
  long argument = at("Call String \"Swap");
  // Only the store needs a check against -1. The next two comparisons demand ever larger indexes,
  // so a missing lock or argument call, being -1, fails there.
  ASSERT_GE(store, 0) << PrintTac(*call->Code());
  EXPECT_GT(lock, store);
  EXPECT_GT(argument, lock);
  // The last three lines are the receiver, the argument and the call. The receiver pushed is t1,
  // the held copy, and not a second read of the variable.
  EXPECT_EQ("PutParam C t1, - -> -", lines[lines.size() - 3]);
  Texts ops = OpList(call);
  EXPECT_EQ(Texts({"PutParam", "PutParam", "CallVirtual"}), Texts(ops.end() - 3, ops.end()));

  // Self is no variable the arguments could change: used as it is.
  Texts direct =
      Lines(CompileScopeLookup(Self(), Name("Work"), Int(1), nullptr, kProhibitFunctionResult));
  // The pattern demands that neither Store nor Lock appears, and that receiver, argument and
  // virtual call follow one another directly.
  EXPECT_EQ(
      MatchTac(direct, "!Store !Lock PutParam(C_t0,) | PutParam(Int32_1) | CallVirtual(Int32_2)"),
      "");
}

TEST_F(MemberLookupTest, QualifiersChainThroughModulesClassesAndEnumerations) {
  ModuleSymbol* m = new ModuleSymbol(string("M"));
  decls->AddModule(m);
  ClassSymbol* c = new ClassSymbol(string("K"));
  c->mLinkName = string("M.K");
  m->AddType(c);
  MethodSymbol* make = ExtractMethodDeclaration(string("Shared Function Make() As Integer"), c);
  make->SetLinkID(string("M.K.Make"));
  c->AddMethod(make);
  EnumSymbol* e = new EnumSymbol(string("E"));
  e->mLinkName = string("M.E");
  e->SetElementType(IRDataType(kSInt32Type));
  ConstantSymbol* value = new ConstantSymbol(string("Value"));
  // The constant carries the enumeration's own type and not a bare Int32; the check on
  // Declaration() further down relies on it.
  value->SetType(e->InstanceType());
  e->AddConstant(value);
  m->AddType(e);
  SemBase* module = SemNamespace::New(m, SourceLocation());

  SemBase* k = Member(module, "K");
  ASSERT_TRUE(k->IsNamespace());
  // The qualifier returned by one look-up serves as the base of the next, so M.K.Make resolves in
  // two steps and ends in a direct call with no receiver.
  EXPECT_EQ(Texts({"Call String \"M.K.Make\", - -> Int32 t0"}), Lines(Member(k, "Make")));
  // A conversion written through the module.
  EXPECT_EQ(kSInt32Type, Member(module, "E", Int(1))->GetType().GetMainType());
  EXPECT_EQ(Codes(), std::vector<int>());
  // An enumeration qualifier gives its members' constants.
  SemBase* constant = Member(Member(module, "E"), "Value");
  EXPECT_TRUE(constant->IsConstant());
  // The inlined constant still knows its enumeration, which a check of the main type alone would
  // not show.
  EXPECT_EQ(e, constant->GetType().Declaration());
  EXPECT_EQ(Codes(), std::vector<int>());
  Member(Member(module, "E"), "Missing");
  EXPECT_EQ(std::vector<int>({11}), Codes());
}

TEST_F(MemberLookupTest, ASharedPropertyDoesNotEvaluateTheObject) {
  ClassSymbol* c = Class("C");
  PropertySymbol* shared = new PropertySymbol(string("total"));
  shared->SetType(IRDataType(kSInt32Type));
  shared->mShared = true;
  shared->mLinkName = string("C.total");
  c->AddProperty(shared);
  MethodSymbol* make = Method("Function Make() As C");
  make->SetReturnType(c->InstanceType());
  // The base is a call, not a variable, so evaluating it would mean running Make just to reach a
  // property that belongs to the class.
  SemBase* read = Member(CompileCall(make, nullptr, nullptr), "total");
  ASSERT_TRUE(read->IsValue());
  // Static storage means the address comes from the class; a field of the returned object would
  // have object storage.
  EXPECT_EQ(kStaticDataStorage, read->GetAddr()->GetStorageClass());
}

// The interface's table and the delegate's stub are fetched from the held
// object before the argument code runs.
TEST_F(MemberLookupTest, InterfaceAndDelegateReceiversAreHeldToo) {
  InterfaceSymbol* i = RetrievableInterface("I");
  MethodSymbol* run = Method("Sub Run(x As Integer)", i);
  run->SetDispatchMethod(MethodSymbol::Vtable);
  DelegateSymbol* d = Delegate("D", {IRDataType(kSInt32Type)});
  d->Invoker()->SetLinkID(string("D.Invoke"));
  // The invoker's first parameter is the delegate itself, so its type is set to D's instance type.
  d->Invoker()->GetParameter(0)->SetType(d->InstanceType());
  MethodSymbol* swap = Method("Function Swap() As Integer");
  SemBase* viaInterface = Variable("i", i->InstanceType());
  SemBase* delegateVariable = Variable("d", d->InstanceType());
  struct Row {
    SemBase* receiver;
    char const* member;
    char const* pattern;
  };
  Row const rows[] = {
      {viaInterface, "Run", "Lock Intrinsic(Int32_59) Call(\"Swap CallPtr"},
      {delegateVariable, "Invoke", "Lock Peek(Int32_24) Call(\"Swap CallPtr"},
  };
  // Both patterns ask for the same order: lock the held receiver, fetch what will be called, run
  // the argument's call to Swap, then call through the pointer. If the fetch came after Swap, code
  // run by the argument could affect which target is called.
  for (Row const& row : rows) {
    SemBase* call =
        CompileScopeLookup(row.receiver, Name(row.member), CompileCall(swap, nullptr, nullptr),
                           nullptr, kProhibitFunctionResult);
    EXPECT_EQ(MatchTac(OperandFixture::Lines(call), row.pattern), "") << row.member;
  }
  EXPECT_EQ(Codes(), std::vector<int>());
}

TEST_F(MemberLookupTest, BuiltInMembersOfValuesAndExtensionsOfTheirNames) {
  SemBase* grid = Variable("grid", IRDataType(kSInt32Type).AsArray(2));
  SemBase* row = Variable("row", IRDataType(kSInt32Type).AsArray(1));
  Member(grid, "Sort", nullptr, kProhibitFunctionResult);
  CompileScopeLookup(row, Name("Sort"), nullptr, Int(1), kProhibitFunctionResult);
  // The codes separate two cases of Sort: calling it on the two-dimensional grid gives 19, while
  // assigning to it on the one-dimensional row gives 11.
  EXPECT_EQ(std::vector<int>({19, 11}), Codes());
  delegate.errors.clear();
  // Shuffle accepts the same two-dimensional array that Sort refused, so the limit on dimensions
  // belongs to Sort and not to array members in general.
  Member(grid, "Shuffle", nullptr, kProhibitFunctionResult);
  EXPECT_EQ(Codes(), std::vector<int>());
  // Color members take no arguments and cannot be assigned.
  SemBase* tint = Variable("tint", IRDataType(kColorType));
  Member(tint, "Red", Int(1));
  CompileScopeLookup(tint, Name("Red"), nullptr, Int(1), kProhibitFunctionResult);
  // The argument to Red gives 6 and the assignment 70, the same codes a constant gives for these
  // two uses.
  EXPECT_EQ(std::vector<int>({6, 70}), Codes());
  delegate.errors.clear();

  // An extension method whose Extends parameter is ByRef gets the variable's address.
  MethodSymbol* grow = Method("Sub Grow(Extends ByRef n As Integer)");
  SemBase* n = Variable("n", IRDataType(kSInt32Type));
  // The address lands in t0, and t0 is what the call receives, so Grow works on n and not on a
  // copy.
  EXPECT_EQ(Texts({"Varptr Int32 t1, - -> Int32 t0", "PutParam Int32 t0, - -> -",
                   "Call String \"Grow#1\", - -> -"}),
            Lines(Member(n, "Grow", nullptr, kProhibitFunctionResult)));
  (void)grow;
  // Types and modules cannot be assigned to.
  ModuleSymbol* m = new ModuleSymbol(string("M"));
  decls->AddModule(m);
  ClassSymbol* k = new ClassSymbol(string("K"));
  m->AddType(k);
  // K keeps its default scope, so the look-up gets as far as the class and the assignment is what
  // is refused.
  CompileScopeLookup(SemNamespace::New(m, SourceLocation()), Name("K"), nullptr, Int(1),
                     kProhibitFunctionResult);
  EXPECT_EQ(std::vector<int>({70}), Codes());
}

TEST_F(MemberLookupTest, TypeNamesAsBases) {
  // A built-in type other than Variant: reported at the name and over the whole.
  Member(Name("Integer"), "Foo");
  // Two equal codes are expected from the one look-up, so a change that merges the two reports
  // fails here.
  EXPECT_EQ(std::vector<int>({11, 11}), Codes());
}

TEST_F(MemberLookupTest, RaiseEventFindsOnlyTheClassesOwnEvents) {
  ClassSymbol* parent = Class("Parent");
  ClassSymbol* child = Class("Child", parent);
  MethodSymbol* inherited = ExtractMethodDeclaration(string("Sub Gone()"), parent);
  inherited->SetLinkID(string("Parent.Gone"));
  // Parameter 0 of an event is the receiver, so it is given the declaring class's type, for the
  // inherited event as for the child's own.
  inherited->GetParameter(0)->SetType(parent->InstanceType());
  inherited->SetDispatchMethod(MethodSymbol::Event);
  parent->AddEvent(inherited);
  MethodSymbol* own = ExtractMethodDeclaration(string("Sub Ring(n As Integer)"), child);
  own->SetLinkID(string("Child.Ring"));
  own->GetParameter(0)->SetType(child->InstanceType());
  own->SetDispatchMethod(MethodSymbol::Event);
  own->SetDispatchID(1);
  child->AddEvent(own);
  EnterMethod("body", child);

  // Two reads lead from self to the handler. If it is 0, the jump to L skips the parameters as
  // well as the call, so raising an event without a handler does nothing.
  EXPECT_EQ(
      Texts({"Peek Child t1, Int32 8 -> Ptr t0", "Peek Ptr t0, Int32 8 -> Unknown Type t2",
             "IfEQI Unknown Type t2, Int32 0 -> L", "PutParam Child t1, - -> -",
             "PutParam Int32 4, - -> -", "CallPtr Unknown Type t2, - -> -", "Label L, - -> -"}),
      Lines(CompileRaiseEvent(Name("Ring"), Int(4), kProhibitFunctionResult)));
  EXPECT_EQ(Codes(), std::vector<int>());
  // Gone is a real event of Parent and the block belongs to its subclass Child, yet it is reported
  // as an unknown name: the search for events does not climb to the ancestors.
  CompileRaiseEvent(Name("Gone"), nullptr, kProhibitFunctionResult);
  EXPECT_EQ(std::vector<int>({11}), Codes());
}

}  // namespace
