// Type and module symbols: class look-ups up the superclass chain (private
// members hidden, overrides dropped, events apart), interfaces, delegates,
// enums, structures, and the outward search through modules.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "support/AssertCapture.h"
#include "support/HangGuard.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

namespace {

// Builds a public instance method by default. Dispatch method and ID together form the slot that
// decides whether one method overrides another, so tests choose both.
MethodSymbol* Instance(char const* name, MethodSymbol::DispatchMethod d, unsigned id,
                       MemberSymbol::Scope scope = MemberSymbol::kPublic) {
  MethodSymbol* m = new MethodSymbol(string(name));
  m->AddParameter(ParameterSymbol::NewImplicitSelf());
  m->SetDispatchMethod(d);
  m->SetDispatchID(id);
  m->SetScope(scope);
  return m;
}

PropertySymbol* Property(char const* name, MemberSymbol::Scope scope) {
  PropertySymbol* p = new PropertySymbol(string(name));
  p->SetScope(scope);
  return p;
}

// Links sub to super the way the resolver does.
void Inherit(ClassSymbol& sub, ClassSymbol& super) {
  super.mLinkName = super.Name();
  // The superclass type has to be set first, because SetParent compares the new parent with the
  // declared superclass.
  sub.SetSuperclassType(IRDataType(kObjectType, &super));
  sub.SetParent(&super);
}

TEST(ClassLookupMethods, OverridesAreDroppedPrivateMethodsNeitherHideNorLeak) {
  ClassSymbol a(string("A")), b(string("B"));
  Inherit(b, a);
  MethodSymbol* am = Instance("M", MethodSymbol::Vtable, 3);
  MethodSymbol* aOther = Instance("M", MethodSymbol::Vtable, 4);
  a.AddMethod(aOther);
  a.AddMethod(am);
  MethodSymbol* bm = Instance("M", MethodSymbol::Vtable, 3);
  b.AddMethod(bm);

  // B's own method comes first. A then offers slot 3, which B already fills, and slot 4, which is
  // added behind it.
  MethodList r = b.LookupMethods(string("m"), kAllMethods);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);  // A's slot 3 is overridden, slot 4 survives
  EXPECT_EQ((*r)[0], bm);
  EXPECT_EQ((*r)[1], aOther);

  // A private method of B overrides nothing.
  bm->SetScope(MemberSymbol::kPrivate);
  r = b.LookupMethods(string("M"), kAllMethods);
  // With B's method private, slot 3 of A is no longer hidden. The list is bm, then A's two methods
  // newest first, so am precedes aOther.
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0], bm);
  EXPECT_EQ((*r)[1], am);

  // A private method of A is not seen from B.
  ClassSymbol c(string("C")), d(string("D"));
  Inherit(d, c);
  c.AddMethod(Instance("Hidden", MethodSymbol::Vtable, 0, MemberSymbol::kPrivate));
  EXPECT_FALSE(d.LookupMethods(string("Hidden"), kAllMethods));
  EXPECT_TRUE(c.LookupMethods(string("Hidden"), kAllMethods));
}

TEST(ClassLookupMethods, EventsAndMethodsOfOneNameStayApart) {
  ClassSymbol c(string("C"));
  // Event and method share the name and ID 0, so the dispatch kind is all that separates them.
  MethodSymbol* ev = Instance("E", MethodSymbol::Event, 0);
  c.AddEvent(ev);
  MethodSymbol* m = Instance("E", MethodSymbol::Vtable, 0);
  c.AddMethod(m);
  MethodList r = c.LookupMethods(string("E"), kAllMethods);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0], m);
  EXPECT_EQ(c.LookupEvent(string("e")), ev);
  EXPECT_FALSE(c.LookupMethods(string("Nothing"), kAllMethods));

  AssertCapture capture;
  // May live on the stack because AddEvent refuses it before taking ownership.
  MethodSymbol notEvent(string("X"));
  EXPECT_THROW(c.AddEvent(&notEvent), AssertionFired);
}

// Turns a null list into an empty vector, so that "nothing found" compares equal on both sides of
// the checks.
std::vector<MethodSymbol*> Listed(MethodList const& list) {
  std::vector<MethodSymbol*> out;
  for (unsigned long i = 0; list && i < list->size(); ++i) out.push_back((*list)[i]);
  return out;
}

// The look-up as a recursion over the parent, the way the rule is stated.
std::vector<MethodSymbol*> RecursiveLookup(ClassSymbol const* c, string const& name) {
  // A class sees its own private methods, so this step filters nothing by scope.
  std::vector<MethodSymbol*> own = Listed(c->LookupOwnMethods(name, kAllMethods));
  if (!c->GetParent()) return own;
  std::vector<MethodSymbol*> inherited;
  // Private methods drop out at the step from a class to its subclass. One declared two levels up
  // is already gone from the parent's result.
  for (MethodSymbol* m : RecursiveLookup(c->GetParent(), name))
    if (m->GetScope() != MemberSymbol::kPrivate) inherited.push_back(m);
  // If one side is empty, the other is returned unchanged. Two inherited methods of equal slot
  // then both survive, since no comparison takes place.
  if (own.empty() || inherited.empty()) return own.empty() ? inherited : own;
  // The list being compared grows as methods are appended, so an inherited method can also be
  // dropped by an earlier inherited one. With slot 0 of its own and slots 1 and 1 inherited, the
  // class gets 0 and 1, and the second 1 is dropped. The loop under test has to reproduce this.
  for (MethodSymbol* up : inherited) {
    bool overridden = false;
    for (MethodSymbol* m : own)
      overridden = overridden || (m->GetScope() != MemberSymbol::kPrivate &&
                                  m->GetDispatchMethod() == up->GetDispatchMethod() &&
                                  m->GetDispatchID() == up->GetDispatchID());
    if (!overridden) own.push_back(up);
  }
  return own;
}

// Random chains with few slots, so overrides, private levels, repeated
// slots in one class, events and classes without the name all occur.
TEST(ClassLookupMethods, TheLoopUpTheChainGivesWhatTheRecursionGives) {
  // The fixed seed lets a failing round come back on the next run of the same build, and the trace
  // below names the round and class.
  std::mt19937 random(27);
  MethodSymbol::DispatchMethod const kinds[] = {MethodSymbol::Vtable, MethodSymbol::Normal,
                                                MethodSymbol::Event};
  for (int round = 0; round < 400; ++round) {
    std::vector<std::unique_ptr<ClassSymbol>> chain;
    // Gives one to five classes. Index 0 is the root, and each later class inherits from the one
    // before it.
    int depth = 1 + int(random() % 5);
    for (int i = 0; i < depth; ++i) {
      chain.emplace_back(new ClassSymbol(string("C") + ultoa(i)));
      if (i > 0) Inherit(*chain[i], *chain[i - 1]);
      // Adds zero to three methods, so some classes contribute nothing and exercise the shortcut
      // for an empty list.
      for (unsigned n = random() % 4; n-- > 0;) {
        MethodSymbol::DispatchMethod kind = kinds[random() % 3];
        MemberSymbol::Scope scope = random() % 3 == 0 ? MemberSymbol::kPrivate
                                                       : MemberSymbol::kPublic;
        // Three in four methods get the name that is looked up, and only three IDs exist, which
        // makes equal slots frequent.
        MethodSymbol* m = Instance(random() % 4 ? "F" : "G", kind, random() % 3, scope);
        if (kind == MethodSymbol::Event)
          chain[i]->AddEvent(m);
        else
          chain[i]->AddMethod(m);
      }
    }
    // Starts from each class of the chain, so shorter chains and the root on its own are compared
    // as well.
    for (auto const& c : chain) {
      SCOPED_TRACE(testing::Message() << "round " << round << " class " << c->Name().CString());
      EXPECT_EQ(RecursiveLookup(c.get(), string("f")),
                Listed(c->LookupMethods(string("f"), kAllMethods)));
    }
  }
}

TEST(ClassLookupProperty, PrivateParentMemberHidesAndHidesWhatIsAbove) {
  ClassSymbol top(string("Top")), a(string("A")), b(string("B"));
  Inherit(a, top);
  Inherit(b, a);
  PropertySymbol* topP = Property("P", MemberSymbol::kPublic);
  top.AddProperty(topP);
  a.AddProperty(Property("P", MemberSymbol::kPrivate));
  // The search from B meets A's private P first and stops with nothing. It does not go on to the
  // public P in Top, which A's member hides.
  EXPECT_EQ(b.LookupProperty(string("P")), nullptr);
  EXPECT_NE(a.LookupProperty(string("P")), nullptr);  // own private member is found
  EXPECT_EQ(a.LookupProperty(string("P"))->GetScope(), MemberSymbol::kPrivate);

  ConstantSymbol* k = new ConstantSymbol(string("K"));
  // Only private members are withheld from subclasses, so a protected constant is found two levels
  // down.
  k->SetScope(MemberSymbol::kProtected);
  top.AddConstant(k);
  EXPECT_EQ(b.LookupConstant(string("k")), k);
}

TEST(ClassParent, SetParentGuardsItsRules) {
  ClassSymbol a(string("A")), b(string("B")), other(string("O"));
  Inherit(b, a);
  AssertCapture capture;
  EXPECT_THROW(b.SetParent(&a), AssertionFired);  // already linked
  ClassSymbol c(string("C"));
  c.SetSuperclassType(IRDataType(kObjectType, &a));
  EXPECT_THROW(c.SetParent(&other), AssertionFired);  // not the declared superclass
  // B already has A as its parent, so this link would make any walk up the chain endless.
  EXPECT_THROW(a.SetParent(&b), AssertionFired);      // would close a cycle
  ClassSymbol top(string("Top"));
  Inherit(a, top);
  // The chain is now B, A, Top. Comparing just the direct parents would miss this cycle, so the
  // check has to follow the whole chain.
  EXPECT_THROW(top.SetParent(&b), AssertionFired);  // a longer one
  EXPECT_THROW(other.SetParent(&other), AssertionFired);
  // Null clears a link, and it is also the way to link a class again, since a second parent is
  // refused while the first is set.
  b.SetParent(nullptr);
  EXPECT_EQ(b.GetParent(), nullptr);
  a.SetParent(nullptr);
  // Accepted without a declared superclass, so the comparison with the declaration applies only
  // where one was set.
  top.SetParent(&a);  // no cycle once the links below are cleared
  EXPECT_EQ(top.GetParent(), &a);
}

TEST(ClassInterfaces, OnlyListedInterfacesCount) {
  ClassSymbol base(string("Base")), c(string("C"));
  InterfaceSymbol i(string("I")), j(string("J"));
  base.AddImplementedInterface(IRDataType(kObjectType, &i));
  Inherit(c, base);
  EXPECT_FALSE(c.ImplementsInterface(&i));  // the resolver copies it in later
  EXPECT_TRUE(base.ImplementsInterface(&i));
  EXPECT_FALSE(base.ImplementsInterface(&base));
  c.AddImplementedInterface(IRDataType(kObjectType, &j));
  // Inserting at 0 moves J to index 1, where the check below expects it.
  c.InsertImplementedInterface(0, IRDataType(kObjectType, &i));
  EXPECT_TRUE(c.ImplementsInterface(&i));
  EXPECT_EQ(c.GetImplementedInterface(1).Declaration(), &j);

  AssertCapture capture;
  // Two interfaces are listed, so index 2 is the first invalid one for reading and for replacing.
  EXPECT_THROW(c.GetImplementedInterface(2), AssertionFired);
  EXPECT_THROW(c.ReplaceImplementedInterface(2, IRDataType()), AssertionFired);
}

TEST(ClassHandledEvents, RecordsAreOwnedAndFoundByName) {
  ClassSymbol c(string("C"));
  MethodSymbol* h = Instance("OnClick", MethodSymbol::Vtable, 0);
  c.AddMethod(h);
  // The class owns the record, and the record points to a handler that the class's method table
  // owns.
  c.AddHandledEvent(new HandledEvent(string("Click"), h));
  ASSERT_EQ(c.CountHandledEvents(), 1u);
  EXPECT_EQ(c.LookupHandledEvent(string("CLICK"))->Handler(), h);
  EXPECT_EQ(c.LookupHandledEvent(string("Other")), nullptr);
}

TEST(Delegate, InvokerIsMadeOnceAndMatchesByNameAndFilter) {
  DelegateSymbol d(string("D"));
  MethodSymbol* inv = d.Invoker();
  // Both calls must yield the same object, because a caller that fills in the parameters and one
  // that looks the method up have to share it.
  EXPECT_EQ(d.Invoker(), inv);
  EXPECT_TRUE(inv->Name() == "Invoke");
  EXPECT_EQ(inv->GetDispatchMethod(), MethodSymbol::Delegate);
  EXPECT_TRUE(inv->IsInstanceMethod());
  MethodList r = d.LookupMethods(string("invoke"), kAllMethods);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0], inv);
  // The name matches here, but the invoker is an instance method and fails the extension filter,
  // so the result is null.
  EXPECT_FALSE(d.LookupMethods(string("Invoke"), kExtensionMethods));
  EXPECT_FALSE(d.LookupMethods(string("Call"), kAllMethods));
  EXPECT_EQ(d.InstanceType().Declaration(), &d);
}

TEST(EnumNextValue, WrapsInTheElementWidth) {
  // The rows cover a step past 32 bits in a 64-bit enum, steps from negative values, and an
  // unsigned enum whose last value has all 32 bits set and wraps to 0.
  struct Case {
    SimpleDataType type;
    IRValue last;
    long long expected;
  } cases[] = {
      {kSInt64Type, IRValue::SInt64(4294967295LL), 4294967296LL},
      {kSInt32Type, IRValue::SInt32(-1), 0},
      {kSInt32Type, IRValue::SInt32(-3), -2},
      {kUInt32Type, IRValue::SInt32(-1), 0},
  };
  for (auto const& c : cases) {
    EnumSymbol e(string("E"));
    e.SetElementType(IRDataType(c.type));
    // An enum without constants starts at 0.
    EXPECT_EQ(e.NextDefaultElementValue().AsSInt64(IRDataType(c.type)), 0);
    ConstantSymbol* k = new ConstantSymbol(string("A"));
    k->SetType(IRDataType(c.type));
    k->SetValue(c.last);
    // The next value derives from the constant added last, so value and type are set before the
    // add.
    e.AddConstant(k);
    EXPECT_EQ(e.NextDefaultElementValue().AsSInt64(IRDataType(c.type)), c.expected);
    EXPECT_EQ(e.LookupConstant(string("a")), k);
  }
  // A 32-bit step leaves the upper half alone.
  EnumSymbol e(string("E"));
  e.SetElementType(IRDataType(kSInt32Type));
  ConstantSymbol* k = new ConstantSymbol(string("A"));
  // The lower 32 bits are all ones and the upper half is 1. A 32-bit step turns the lower half to
  // 0 and keeps the upper, giving 0x100000000; a carry into the upper half would give 0x200000000.
  IRValue v = IRValue::SInt64(0x1FFFFFFFFLL);
  k->SetValue(v);
  e.AddConstant(k);
  EXPECT_EQ(e.NextDefaultElementValue().uSInt64, 0x100000000LL);
}

TEST(Structure, FieldLookupIsOwnTableOnly) {
  StructureSymbol outer(string("Outer"));
  StructureFieldSymbol* f = new StructureFieldSymbol(string("x"));
  outer.AddField(f);
  EXPECT_EQ(outer.LookupField(string("X")), f);
  EXPECT_EQ(outer.LookupField(string("inner")), nullptr);
  // A new field starts with an upper bound of -1 before anything sets one.
  EXPECT_EQ(f->mUpperBound, -1);
  EXPECT_EQ(outer.InstanceType().GetMainType(), kStructureType);
}

class ModuleNesting : public ::testing::Test {
 protected:
  // Adding a module gives it an owner, and SetContainer separately gives it the outward link that
  // the look-ups climb. Both are needed for each level.
  ModuleNesting() {
    outer = new ModuleSymbol(string("Outer"));
    inner = new ModuleSymbol(string("Inner"));
    global.AddModule(outer);
    outer->AddModule(inner);
    outer->SetContainer(&global);
    inner->SetContainer(outer);
  }
  // Held by value, so its destruction at the end of each test releases the modules below it.
  GlobalSymbolTable global;
  ModuleSymbol* outer;
  ModuleSymbol* inner;
};

TEST_F(ModuleNesting, LookupsClimbOutwardAndEndInTheGlobalRule) {
  PropertySymbol* gp = new PropertySymbol(string("G"));
  global.AddProperty(gp);
  PropertySymbol* op = Property("P", MemberSymbol::kPrivate);  // scopes are not tested outward
  outer->AddProperty(op);
  // A sibling of outer, so climbing from inner does not pass through it. Its members can be
  // reached only through the global table.
  ModuleSymbol* other = new ModuleSymbol(string("Other"));
  global.AddModule(other);
  other->SetContainer(&global);
  PropertySymbol* shared = new PropertySymbol(string("S"));
  other->AddProperty(shared);

  EXPECT_EQ(inner->LookupProperty(string("P")), op);
  EXPECT_EQ(inner->LookupProperty(string("G")), gp);
  EXPECT_EQ(inner->LookupProperty(string("S")), shared);  // another module's global member
  EXPECT_EQ(inner->LookupProperty(string("none")), nullptr);
  EXPECT_EQ(inner->LookupModule(string("other")), other);

  TypeSymbol* t = new ClassSymbol(string("T"));
  outer->AddType(t);
  EXPECT_EQ(inner->LookupType(string("T")), t);
  // The name exists in outer, but as a type, and a look-up for constants must not return it.
  EXPECT_EQ(inner->LookupConstant(string("T")), nullptr);
}

TEST_F(ModuleNesting, MethodsRecursiveInnermostFirst) {
  MethodSymbol* gm = new MethodSymbol(string("F"));
  global.AddMethod(gm);
  MethodSymbol* om = new MethodSymbol(string("F"));
  outer->AddMethod(om);
  MethodSymbol* im = new MethodSymbol(string("F"));
  inner->AddMethod(im);
  // The climb collects from inner, outer and global in turn, and the global step also searches the
  // modules directly inside it. That brings outer's method back as the fourth entry, while inner's
  // is not repeated because inner is nested one level deeper.
  MethodList r = inner->LookupMethodsRecursive(string("F"), kAllMethods);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 4u);
  EXPECT_EQ((*r)[0], im);
  EXPECT_EQ((*r)[1], om);
  EXPECT_EQ((*r)[2], gm);
  EXPECT_EQ((*r)[3], om);  // outer's global member, seen again through the global rule
  EXPECT_FALSE(inner->LookupMethodsRecursive(string("none"), kAllMethods));
}

TEST_F(ModuleNesting, ContainerIsSetOnceAndNeverCircular) {
  AssertCapture capture;
  // The fixture has already set a container for inner, and a second call is refused even with a
  // valid module.
  EXPECT_THROW(inner->SetContainer(&global), AssertionFired);
  ModuleSymbol loose(string("Loose"));
  EXPECT_THROW(loose.SetContainer(&loose), AssertionFired);
  // A null type is refused at the call instead of failing later in a look-up.
  EXPECT_THROW(outer->AddType(nullptr), AssertionFired);
}

// Chain length and nesting depth come from script text, and a host may
// compile on a small thread: no look-up may take stack per level.
TEST(LookupDepth, LongChainsAndDeepNestingOnASmallStack) {
  constexpr int kDepth = 5000;
  std::vector<std::unique_ptr<ClassSymbol>> chain;
  for (int i = 0; i < kDepth; ++i) {
    chain.emplace_back(new ClassSymbol(string("C") + ultoa(i)));
    if (i > 0) Inherit(*chain[i], *chain[i - 1]);
    // Each level gets its own ID, so no G overrides another and the list of G grows with the
    // depth.
    chain[i]->AddMethod(Instance("G", MethodSymbol::Vtable, unsigned(i)));
  }
  // Placed at the root, so a search from the last class has to pass all 5000 levels to reach it.
  MethodSymbol* f = Instance("F", MethodSymbol::Vtable, 0);
  chain[0]->AddMethod(f);
  chain[0]->AddProperty(Property("P", MemberSymbol::kPublic));
  chain[0]->AddConstant(new ConstantSymbol(string("K")));

  GlobalSymbolTable global;
  PropertySymbol* top = new PropertySymbol(string("Top"));
  global.AddProperty(top);
  global.AddMethod(new MethodSymbol(string("H")));
  ModuleSymbol* m = new ModuleSymbol(string("N0"));
  global.AddModule(m);
  m->SetContainer(&global);
  // Each module is owned by the one around it. After the loop m is the innermost, 5000 modules
  // deep.
  for (int i = 1; i < kDepth; ++i) {
    ModuleSymbol* nested = new ModuleSymbol(string("N") + ultoa(i));
    m->AddModule(nested);
    nested->SetContainer(m);
    m = nested;
  }

  // 256 * 1024 bytes over 5000 levels leave about 52 bytes per level, too little for a function
  // call at each. The symbols are built before this call, so the limit applies to the look-ups.
  RunBounded("deep look-ups", 256 * 1024, 60, [&] {
    ClassSymbol* last = chain.back().get();
    EXPECT_EQ(Listed(last->LookupMethods(string("F"), kAllMethods)),
              std::vector<MethodSymbol*>{f});
    // Nothing is overridden, so all 5000 methods must be in the list.
    EXPECT_EQ(size_t(kDepth), Listed(last->LookupMethods(string("G"), kAllMethods)).size());
    EXPECT_NE(nullptr, last->LookupProperty(string("P")));
    EXPECT_NE(nullptr, last->LookupConstant(string("K")));
    EXPECT_EQ(top, m->LookupProperty(string("Top")));
    // A miss is worth testing too, since it has to climb every level and still end with null.
    EXPECT_EQ(nullptr, m->LookupType(string("None")));
    EXPECT_EQ(global.LookupModule(string("N0")), m->LookupModule(string("N0")));
    EXPECT_EQ(1u, Listed(m->LookupMethodsRecursive(string("H"), kAllMethods)).size());
  });
}

TEST(ModuleDeclaration, FindsTheMethodDeclaredOnALine) {
  ModuleSymbol m(string("M"));
  // A property of the same name shares the chain, and the look-up has to pass over it to the
  // method.
  m.AddProperty(new PropertySymbol(string("F")));
  MethodSymbol* f = new MethodSymbol(string("F"));
  m.AddMethod(f);
  // The line is read back from the symbol because the global position at its creation is not set
  // here.
  unsigned line = f->SourceLine();
  // The method has no unit, so the unit name passed does not matter.
  EXPECT_EQ(m.LookupMethodDeclaration(string("f"), string("any"), line), f);
  EXPECT_EQ(m.LookupMethodDeclaration(string("f"), string("any"), line + 1), nullptr);
}

}  // namespace
