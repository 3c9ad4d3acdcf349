// Global and unit tables: the global look-up rule, merging a unit as clones
// bound to its dependency link, exporting the used units, and what each clone
// copies, re-links and owns.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/AssertCapture.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

namespace {

// Takes the length explicitly instead of relying on a terminator, so a name with a zero byte
// inside would still be compared whole.
std::string Text(string const& s) { return std::string(s.CString(), s.Length()); }

// Hands back the pointer with its own type kept, so a symbol can be created, given a scope and
// passed to the matching Add method in one expression.
template <class T>
T* Scoped(T* s, MemberSymbol::Scope scope) {
  s->SetScope(scope);
  return s;
}

// The implicit self goes in first and takes parameter index 0, so a value parameter added to a
// setter later sits at index 1. The method is unowned until the caller adds it to a table.
MethodSymbol* Accessor(char const* name) {
  MethodSymbol* m = new MethodSymbol(string(name));
  m->AddParameter(ParameterSymbol::NewImplicitSelf());
  m->SetScope(MemberSymbol::kPrivate);
  return m;
}

// Both modules and the table itself hold competing symbols here, so each expectation shows one
// rule deciding: own members first, then module order, with scope and kind as filters.
TEST(GlobalLookup, OwnMembersFirstThenPublicMembersOfTopLevelModules) {
  GlobalSymbolTable g;
  ModuleSymbol* m1 = new ModuleSymbol(string("M1"));
  ModuleSymbol* m2 = new ModuleSymbol(string("M2"));
  g.AddModule(m1);
  g.AddModule(m2);
  ModuleSymbol* nested = new ModuleSymbol(string("N"));
  m1->AddModule(nested);

  // M1 receives its public P before the table receives its own, so finding the table's P shows
  // that ownership decides and not age. The look-up by a lower-case p also shows that case does
  // not matter.
  PropertySymbol* own = new PropertySymbol(string("P"));
  m1->AddProperty(new PropertySymbol(string("P")));
  g.AddProperty(own);
  EXPECT_EQ(g.LookupProperty(string("p")), own);

  // Neither of M1's two Qs is public, so the search has to reject both and go on to M2 instead of
  // stopping at the first module that knows the name.
  m1->AddProperty(Scoped(new PropertySymbol(string("Q")), MemberSymbol::kPrivate));
  m1->AddProperty(Scoped(new PropertySymbol(string("Q")), MemberSymbol::kProtected));
  PropertySymbol* q2 = new PropertySymbol(string("Q"));
  m2->AddProperty(q2);
  EXPECT_EQ(g.LookupProperty(string("Q")), q2);

  // Only top-level modules are searched. Deep is public, but N sits inside M1, so the global
  // look-up must not see it.
  nested->AddProperty(new PropertySymbol(string("Deep")));
  EXPECT_EQ(g.LookupProperty(string("Deep")), nullptr);
  // M2 now has a property and a constant of one name. Each look-up filters by kind, so the
  // constant is found past the property, and the type look-up gives null although the name exists
  // twice.
  m2->AddConstant(new ConstantSymbol(string("Q")));
  EXPECT_EQ(g.LookupConstant(string("Q")), m2->LookupConstant(string("Q")));
  EXPECT_EQ(g.LookupType(string("Q")), nullptr);
  // The nested module was added to M1 and must not show up in the table's own module list, which
  // is what the global look-up walks.
  EXPECT_EQ(g.mModules.size(), 2u);
}

TEST(GlobalLookup, MethodsRecursiveOwnThenEachModulesPublicOnes) {
  GlobalSymbolTable g;
  ModuleSymbol* m1 = new ModuleSymbol(string("M1"));
  ModuleSymbol* m2 = new ModuleSymbol(string("M2"));
  g.AddModule(m1);
  g.AddModule(m2);
  // M2 gets its method before M1 does, yet the result lists M1's first, because the order follows
  // the modules and not the time a method was added.
  MethodSymbol* b = new MethodSymbol(string("F"));
  m2->AddMethod(b);
  MethodSymbol* a = new MethodSymbol(string("F"));
  m1->AddMethod(a);
  // This private F is dropped from the result, which is why three methods are expected from the
  // four that were added.
  m1->AddMethod(Scoped(new MethodSymbol(string("F")), MemberSymbol::kPrivate));
  MethodSymbol* own = new MethodSymbol(string("F"));
  g.AddMethod(own);

  MethodList r = g.LookupMethodsRecursive(string("f"), kAllMethods);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0], own);
  EXPECT_EQ((*r)[1], a);
  EXPECT_EQ((*r)[2], b);
  // With no match the result is a null list and not an empty one, so callers have to test it
  // before asking for its size.
  EXPECT_FALSE(g.LookupMethodsRecursive(string("none"), kAllMethods));
}

// The global look-up rule as a plain scan over every top-level module.
Symbol* ScanGlobal(GlobalSymbolTable const& g, string const& name, int kind) {
  // The table's own members are taken whatever their scope; the public test applies only to what
  // the modules hold.
  LookupSet own = g.mMembers.Lookup(name);
  while (own.Next())
    if (own.Value()->IsA(kind)) return own.Value();
  for (unsigned long i = 0; i < g.mModules.size(); ++i) {
    // The kind is tested before the cast, so the scope is asked only of a symbol already known to
    // be of the wanted kind. A non-public match does not end the search in this module, since a
    // later symbol of the same name may be public.
    LookupSet set = g.mModules[i]->mMembers.Lookup(name);
    while (set.Next())
      if (set.Value()->IsA(kind) &&
          static_cast<MemberSymbol*>(set.Value())->GetScope() == MemberSymbol::kPublic)
        return set.Value();
  }
  return nullptr;
}

std::vector<MethodSymbol*> ScanMethods(GlobalSymbolTable const& g, string const& name,
                                       MethodFilter filter) {
  // Gathers in the order the global look-up must reproduce: the table's own methods of any scope,
  // then the public ones module by module. A look-up may give a null list, so each is tested
  // before it is read.
  std::vector<MethodSymbol*> out;
  if (MethodList own = g.LookupMethods(name, filter))
    for (unsigned long j = 0; j < own->size(); ++j) out.push_back((*own)[j]);
  for (unsigned long i = 0; i < g.mModules.size(); ++i)
    if (MethodList found = g.mModules[i]->LookupMethods(name, filter))
      for (unsigned long j = 0; j < found->size(); ++j)
        if ((*found)[j]->GetScope() == MemberSymbol::kPublic) out.push_back((*found)[j]);
  return out;
}

// A null list becomes an empty vector, so it compares equal to a scan that found nothing.
std::vector<MethodSymbol*> Listed(MethodList const& list) {
  std::vector<MethodSymbol*> out;
  for (unsigned long i = 0; list && i < list->size(); ++i) out.push_back((*list)[i]);
  return out;
}

// Which units' links are touched, oldest last; clears them.
std::vector<bool> TakeTouched(GlobalSymbolTable& g) {
  // The chain starts at the unit merged last. After U1 to U4 are merged, entry 0 stands for U4 and
  // entry 3 for U1.
  std::vector<bool> touched;
  for (SourceUnitDependencyLink* l = g.mDependencies; l; l = l->mNextLink) {
    touched.push_back(l->Touched());
    // Clearing the flag while reading it makes each call report only the look-ups made since the
    // call before.
    l->mTouched = false;
  }
  return touched;
}

// The callers pass the result as a temporary, so the unit lives just until the end of the merge
// statement. Whatever the global table keeps must therefore be its own clones.
std::unique_ptr<UnitSymbolTable> UnitWithModule(char const* unitID, ModuleSymbol* module) {
  std::unique_ptr<UnitSymbolTable> u(new UnitSymbolTable(string(unitID)));
  u->AddModule(module);
  return u;
}

// Sets no scope and relies on the one the constructor gives, which has to be public for the module
// look-ups to find the class.
ClassSymbol* PublicClass(char const* name) { return new ClassSymbol(string(name)); }

// Compares the table's look-ups with the plain scans above over modules built to collide in name,
// case, kind, scope and hash. Where the two disagree, the trace names the text that was looked up.
TEST(GlobalLookup, TheModuleIndexFindsWhatTheScanFinds) {
  GlobalSymbolTable g;
  g.AddConstant(new ConstantSymbol(string("Own")));
  // Alpha gets a public property of this name as well, so the look-up shows that the table's own
  // member still wins over a module's.
  g.AddProperty(new PropertySymbol(string("Shadow")));

  ModuleSymbol* alpha = new ModuleSymbol(string("Alpha"));
  alpha->AddProperty(new PropertySymbol(string("P")));
  alpha->AddProperty(Scoped(new PropertySymbol(string("Q")), MemberSymbol::kPrivate));
  alpha->AddConstant(new ConstantSymbol(string("C")));
  alpha->AddType(PublicClass("T"));
  alpha->AddProperty(new PropertySymbol(string("Shadow")));
  alpha->AddMethod(new MethodSymbol(string("F")));
  alpha->AddMethod(Scoped(new MethodSymbol(string("F")), MemberSymbol::kPrivate));
  // Inner repeats P and adds Deep. Neither may come out of a global look-up, because Inner is not
  // a top-level module.
  ModuleSymbol* inner = new ModuleSymbol(string("Inner"));
  inner->AddProperty(new PropertySymbol(string("Deep")));
  inner->AddProperty(new PropertySymbol(string("P")));
  alpha->AddModule(inner);
  // From here on alpha must not be used: it belongs to the unit, which is gone once this statement
  // ends. The clone is reached through g.mModules instead.
  g.MergeUnitSymbols(UnitWithModule("U1", alpha).get(), string("1"));

  ModuleSymbol* beta = new ModuleSymbol(string("Beta"));
  beta->AddProperty(Scoped(new PropertySymbol(string("P")), MemberSymbol::kProtected));
  beta->AddProperty(new PropertySymbol(string("p")));
  beta->AddConstant(new ConstantSymbol(string("Q")));
  // Beta comes before the module that holds the type B0, so a search that trusted the hash without
  // comparing names would stop at this class when asked for B0.
  beta->AddType(PublicClass("AO"));  // hashes like B0
  beta->AddMethod(new MethodSymbol(string("f")));
  beta->AddMethod(new MethodSymbol(string("Other")));
  g.MergeUnitSymbols(UnitWithModule("U2", beta).get(), string("2"));

  // A second module of the same name, one of types only, one made in place.
  ModuleSymbol* again = new ModuleSymbol(string("alpha"));
  // This is the property that a look-up of Q must reach: Alpha's Q is private and Beta's is a
  // constant, so the third module is the first with a public property of that name.
  again->AddProperty(new PropertySymbol(string("q")));
  // A constant with the name of a type in the next module; a type look-up has to pass over it and
  // go on.
  again->AddConstant(new ConstantSymbol(string("B0")));
  again->AddConstant(new ConstantSymbol(string("c")));
  again->AddMethod(new MethodSymbol(string("F")));
  g.MergeUnitSymbols(UnitWithModule("U3", again).get(), string("3"));
  ModuleSymbol* types = new ModuleSymbol(string("Types"));
  types->AddType(PublicClass("B0"));
  types->AddType(Scoped(PublicClass("T"), MemberSymbol::kPrivate));
  g.MergeUnitSymbols(UnitWithModule("U4", types).get(), string("4"));
  ModuleSymbol* late = new ModuleSymbol(string("Late"));
  // Added directly and not through a unit, so it brings no dependency link: the table ends up with
  // five modules but four links.
  g.AddModule(late);

  // Members added after their module joined the table are found too.
  late->AddProperty(new PropertySymbol(string("Late")));
  late->AddMethod(new MethodSymbol(string("F")));
  ASSERT_EQ(5u, g.mModules.size());
  ModuleSymbol* first = g.mModules[0];
  // Late already has a property of this name, but this one is in module 0. An index that merely
  // appended new entries would find the older one first, while the rule asks for the earlier
  // module.
  first->AddProperty(new PropertySymbol(string("late")));
  first->AddType(PublicClass("ao"));
  g.mModules[1]->AddMethod(new MethodSymbol(string("F")));

  char const* const names[] = {"P",  "p",     "Q",      "q",     "C",    "T",    "Deep",
                               "AO", "ao",    "B0",     "b0",    "F",    "f",    "Late",
                               "Other", "Shadow", "Own", "Inner", "Missing", ""};
  // Links are marked only while a compile context exists. Without this object all flags would stay
  // false and the comparisons of touched units would prove nothing.
  SrcContext compile;
  TakeTouched(g);
  for (char const* text : names) {
    string name(text);
    SCOPED_TRACE(text);
    EXPECT_EQ(ScanGlobal(g, name, Symbol::kProperty), g.LookupProperty(name));
    // Both look-ups of the statement above have marked their links by now. If the scan alone then
    // marks the same set, the table's look-up touched no unit beyond those the scan meets.
    std::vector<bool> byIndex = TakeTouched(g);
    ScanGlobal(g, name, Symbol::kProperty);
    EXPECT_EQ(TakeTouched(g), byIndex);

    EXPECT_EQ(ScanGlobal(g, name, Symbol::kConstant), g.LookupConstant(name));
    EXPECT_EQ(ScanGlobal(g, name, Symbol::kTypeSymbol), g.LookupType(name));
    byIndex = TakeTouched(g);
    ScanGlobal(g, name, Symbol::kConstant);
    ScanGlobal(g, name, Symbol::kTypeSymbol);
    EXPECT_EQ(TakeTouched(g), byIndex);

    // The vectors are compared element by element, so the order of the overloads counts as well as
    // which ones are found.
    for (MethodFilter filter : {kAllMethods, kNormalMethods}) {
      EXPECT_EQ(ScanMethods(g, name, filter), Listed(g.LookupMethodsRecursive(name, filter)));
      byIndex = TakeTouched(g);
      ScanMethods(g, name, filter);
      EXPECT_EQ(TakeTouched(g), byIndex);
    }
  }
  // The table above finds something in several modules for these.
  EXPECT_EQ(g.mModules[2]->LookupProperty(string("q")), g.LookupProperty(string("Q")));
  // The third module has a B0 too, but as a constant, so the type comes from the fourth.
  EXPECT_EQ(g.mModules[3]->LookupType(string("b0")), g.LookupType(string("B0")));
  EXPECT_EQ(g.mModules[0]->LookupProperty(string("late")), g.LookupProperty(string("Late")));
  // One F from Alpha, whose private one does not count, two from Beta including the one added
  // after its merge, one from the second alpha and one from Late make five.
  EXPECT_EQ(5u, Listed(g.LookupMethodsRecursive(string("F"), kAllMethods)).size());
}

// A unit with one of each kind of top-level declaration.
std::unique_ptr<UnitSymbolTable> SampleUnit(char const* id) {
  std::unique_ptr<UnitSymbolTable> u(new UnitSymbolTable(string(id)));
  u->AddMethod(new MethodSymbol(string("Run")));
  u->AddProperty(new PropertySymbol(string("Count")));
  // Given a type and a value so that the merge tests can check that a constant arrives with its
  // contents and not just its name.
  ConstantSymbol* k = new ConstantSymbol(string("Limit"));
  k->SetType(IRDataType(kSInt32Type));
  k->SetValue(IRValue::SInt32(7));
  u->AddConstant(k);
  u->AddType(new ClassSymbol(string("Widget")));
  u->AddModule(new ModuleSymbol(string("Tools")));
  // Shares the name of the method above, so an event that slipped through the merge would show up
  // as one more Run in the table's order and in the method look-up.
  MethodSymbol* ev = new MethodSymbol(string("Run"));
  ev->SetDispatchMethod(MethodSymbol::Event);
  u->AddMethod(ev);  // events are not merged at unit level
  return u;
}

TEST(Merge, ClonesEveryGroupInOrderAndLeavesTheUnitAlone) {
  GlobalSymbolTable g;
  // In the table before the merge, so the test can tell whether merged methods go before or after
  // existing ones of the same name.
  MethodSymbol* runtime = new MethodSymbol(string("Run"));
  g.AddMethod(runtime);
  std::unique_ptr<UnitSymbolTable> u = SampleUnit("");
  g.MergeUnitSymbols(u.get(), string("info"));

  EXPECT_EQ(g.mDependencies, nullptr);  // an unnamed unit makes no link
  SymbolTableIterator it(&g.mMembers);
  // The first Run is the runtime's. The unit's symbols follow group by group as properties,
  // constants, methods, types and modules, not in the order the unit declared them.
  const char* expected[] = {"Run", "Count", "Limit", "Run", "Widget", "Tools"};
  for (char const* name : expected) {
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(Text(it.Value()->Name()), name);
    EXPECT_EQ(it.Value()->SourceUnit(), nullptr);
  }
  EXPECT_FALSE(it.Next());

  // The list runs from newest to oldest, so a method from the unit comes before a runtime method
  // of the same name.
  MethodList runs = g.LookupMethods(string("Run"), kAllMethods);
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_NE((*runs)[0], runtime);  // the unit's method is newer
  EXPECT_EQ((*runs)[1], runtime);
  EXPECT_EQ(g.LookupConstant(string("Limit"))->GetValue().uSInt32, 7);
  EXPECT_EQ(g.mModules.size(), 1u);
  EXPECT_EQ(u->mMembers.Count(), 6u);  // the unit keeps its own symbols

  // The map starts with an entry to show that the export empties it first, even when the table has
  // no links to report.
  StringMap<string> deps;
  deps.AddEntry(string("stale"), string("x"));
  g.CopyDependencyList(&deps);
  EXPECT_EQ(deps.Count(), 0u);
}

// The engine's unnamed unit is taken over rather than copied: the global
// table must come out as the copying merge makes it (same order, same
// look-ups), the methods and constants be the unit's own objects, a unit
// property's accessor reach the adopted method, and the unit be left empty
// (the sanitizer build sees a leak or a double free of what it gave up).
TEST(Merge, AdoptingAnUnnamedUnitMatchesTheCopyingMerge) {
  // The same expectations run for both ways in; the values that differ are written in terms of
  // adopt. Since u is declared after g it is destroyed first, so a symbol that both still held
  // would be freed twice.
  for (bool adopt : {false, true}) {
    SCOPED_TRACE(adopt ? "adopt" : "merge");
    GlobalSymbolTable g;
    MethodSymbol* runtime = new MethodSymbol(string("Run"));
    g.AddMethod(runtime);
    std::unique_ptr<UnitSymbolTable> u = SampleUnit("");
    // The property and its accessor sit in the same unit, so taking the unit over must leave the
    // merged property pointing at a method the global table owns, whether that is a copy or the
    // original.
    MethodSymbol* getter = Accessor("Shown.Get");
    u->AddMethod(getter);
    PropertySymbol* shown = new PropertySymbol(string("Shown"));
    shown->SetGetter(getter);
    u->AddProperty(shown);
    // Lists run newest first, so the last entry is the oldest Run: the unit's ordinary method, and
    // not the event added after it.
    MethodSymbol* unitRun = u->LookupMethods(string("Run"), kAllMethods)->peek_back();
    ConstantSymbol* unitLimit = u->LookupConstant(string("Limit"));
    if (adopt)
      g.AdoptUnitSymbols(u.get());
    else
      g.MergeUnitSymbols(u.get(), string());

    SymbolTableIterator it(&g.mMembers);
    const char* expected[] = {"Run", "Count", "Shown", "Limit", "Run", "Shown.Get", "Widget", "Tools"};
    for (char const* name : expected) {
      ASSERT_TRUE(it.Next());
      EXPECT_EQ(Text(it.Value()->Name()), name);
      EXPECT_EQ(it.Value()->Owner(), &g.mMembers);
    }
    EXPECT_FALSE(it.Next());
    MethodList runs = g.LookupMethods(string("Run"), kAllMethods);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[1], runtime);
    EXPECT_EQ((*runs)[0] == unitRun, adopt);
    EXPECT_EQ(g.LookupConstant(string("Limit")) == unitLimit, adopt);
    EXPECT_EQ(g.LookupConstant(string("Limit"))->GetValue().uSInt32, 7);
    PropertySymbol* merged = g.LookupProperty(string("Shown"));
    ASSERT_NE(merged, nullptr);
    // Copying has to re-link the getter to the cloned method, while adoption can keep the pointer
    // because the method itself has moved. Both must pass this one check.
    EXPECT_EQ(merged->Getter(), g.LookupMethods(string("Shown.Get"), kAllMethods)->peek_back());
    EXPECT_EQ(merged->Getter()->Owner(), &g.mMembers);
    EXPECT_EQ(g.mModules.size(), 1u);
    // SampleUnit's six symbols plus the getter and the property make eight. After adoption the
    // count is 0, so the event has left the unit too although the global table does not list it.
    EXPECT_EQ(u->mMembers.Count(), adopt ? 0u : 8u);
    EXPECT_EQ(u->LookupConstant(string("Limit")) == nullptr, adopt);
  }
}

TEST(Merge, NamedUnitsExportOnlyWhatACompileTouched) {
  GlobalSymbolTable g;
  g.MergeUnitSymbols(SampleUnit("A").get(), string("infoA"));
  g.MergeUnitSymbols(SampleUnit("B").get(), string("infoB"));
  ASSERT_NE(g.mDependencies, nullptr);
  // A new link goes to the head of the chain, so the unit merged last is the first one met.
  EXPECT_EQ(Text(g.mDependencies->UnitID()), "B");

  // Look-ups outside a compile record nothing.
  g.LookupProperty(string("Count"));
  StringMap<string> deps;
  g.CopyDependencyList(&deps);
  EXPECT_EQ(deps.Count(), 0u);

  {
    // The block ends the compile context before the export. Both units have a Count and a Limit,
    // and walking past a symbol of the wrong kind already counts as use.
    SrcContext compile;
    // Meets B's Count first; rejected by kind, A's and B's constants are met too.
    g.LookupConstant(string("Count"));
    g.LookupMethods(string("Limit"), kAllMethods);
  }
  g.CopyDependencyList(&deps);
  EXPECT_EQ(deps.Count(), 2u);
  string info;
  // The unit was merged as A and is found as a, so the exported map ignores case in its keys.
  ASSERT_TRUE(deps.GetEntry(string("a"), info));
  EXPECT_EQ(Text(info), "infoA");
  ASSERT_TRUE(deps.GetEntry(string("B"), info));
  EXPECT_EQ(Text(info), "infoB");

  g.CopyDependencyList(&deps);  // nothing touched since
  EXPECT_EQ(deps.Count(), 0u);

  {
    SrcContext compile;
    // The newest module matches at once, so the search never reaches A's and only B is exported.
    g.LookupModule(string("Tools"));  // newest first: B's Tools, found at once
  }
  g.CopyDependencyList(&deps);
  EXPECT_EQ(deps.Count(), 1u);
  EXPECT_TRUE(deps.HasEntry(string("B")));

  // While this object lives a failed assertion arrives as an exception, so refusing a null
  // argument can be tested.
  AssertCapture capture;
  EXPECT_THROW(g.CopyDependencyList(nullptr), AssertionFired);
  EXPECT_THROW(g.MergeUnitSymbols(nullptr, string()), AssertionFired);
}

TEST(CloneClass, MembersAccessorsHandlersAndInterfacesAreTheClonesOwn) {
  ClassSymbol src(string("C"));
  src.SetSuperclassType(IRDataType(string("Base")));
  src.mVtableCount = 3;
  src.mInstanceSize = 12;
  // The accessors and the handler are ordinary methods of the class that the property and the
  // handled event also point to. The clone has to redirect those pointers to its own copies, or
  // they would lead back into src.
  MethodSymbol* get = Accessor("P.Get");
  get->SetReturnType(IRDataType(kDoubleType));
  MethodSymbol* set = Accessor("P.Set");
  ParameterSymbol* value = new ParameterSymbol(string("value"));
  value->SetType(IRDataType(kDoubleType));
  set->AddParameter(value);
  src.AddMethod(get);
  src.AddMethod(set);
  MethodSymbol* handler = Accessor("OnClick");
  src.AddMethod(handler);
  src.AddConstant(new ConstantSymbol(string("K")));
  PropertySymbol* p = new PropertySymbol(string("P"));
  p->mCustomAccessors = true;
  p->SetType(IRDataType(kDoubleType));
  p->SetGetter(get);
  p->SetSetter(set);
  src.AddProperty(p);
  MethodSymbol* ev = new MethodSymbol(string("Changed"));
  ev->SetDispatchMethod(MethodSymbol::Event);
  src.AddEvent(ev);
  src.AddHandledEvent(new HandledEvent(string("Click"), handler));
  src.AddImplementedInterface(IRDataType(string("IFace")));

  // Declared before the clone, so it is destroyed after it; the clone and its members all point at
  // this link.
  SourceUnitDependencyLink link(string("U"), string(), nullptr);
  std::unique_ptr<ClassSymbol> c(static_cast<ClassSymbol*>(src.Clone(&link)));
  EXPECT_EQ(c->SourceUnit(), &link);
  EXPECT_EQ(c->SourceLine(), src.SourceLine());
  EXPECT_EQ(c->mVtableCount, 3u);
  EXPECT_EQ(c->mInstanceSize, 12u);
  // The superclass travels as a type name, and the clone has no parent pointer yet.
  EXPECT_TRUE(c->GetSuperclassType().mTypeName == "Base");
  EXPECT_EQ(c->GetParent(), nullptr);

  SymbolTableIterator it(&c->mMembers);
  // Cloning goes by group: methods, properties, events, then constants. K was added to src before
  // P and Changed, yet comes last here.
  const char* order[] = {"P.Get", "P.Set", "OnClick", "P", "Changed", "K"};
  for (char const* name : order) {
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(Text(it.Value()->Name()), name);
    EXPECT_EQ(it.Value()->SourceUnit(), &link);
  }
  EXPECT_FALSE(it.Next());

  PropertySymbol* cp = c->LookupProperty(string("P"));
  ASSERT_NE(cp, nullptr);
  EXPECT_NE(cp->Getter(), get);
  EXPECT_EQ(cp->Getter()->Owner(), &c->mMembers);
  EXPECT_TRUE(cp->Getter()->Name() == "P.Get");
  EXPECT_EQ(cp->Setter()->Owner(), &c->mMembers);
  EXPECT_TRUE(cp->Setter()->Name() == "P.Set");
  // Index 0 is the implicit self, so 1 is the value parameter. It carries the link too, which
  // shows that the binding reaches down to the parameters.
  EXPECT_EQ(cp->Setter()->GetParameter(1)->SourceUnit(), &link);
  EXPECT_NE(c->LookupEvent(string("Changed")), nullptr);
  ASSERT_EQ(c->CountHandledEvents(), 1u);
  EXPECT_EQ(c->GetHandledEvent(0)->Handler()->Owner(), &c->mMembers);
  EXPECT_TRUE(c->GetHandledEvent(0)->Handler()->Name() == "OnClick");
  ASSERT_EQ(c->CountImplementedInterfaces(), 1u);
  EXPECT_TRUE(c->GetImplementedInterface(0).mTypeName == "IFace");
}

// Two Property P blocks in one container, the second with two Get blocks:
// the merge must complete, each property linked to its own accessor copies.
TEST(CloneDuplicates, DuplicatePropertiesAndAccessorsStillMerge) {
  std::unique_ptr<UnitSymbolTable> u(new UnitSymbolTable(string("")));
  ModuleSymbol* mod = new ModuleSymbol(string("M"));
  ClassSymbol* cls = new ClassSymbol(string("C"));
  u->AddModule(mod);
  mod->AddType(cls);

  // Kept so that each clone can be compared with its source by position, since the names are all
  // alike.
  PropertySymbol* sources[2][2];  // [container][declaration]
  MethodSymbol* getters[2][2];
  // Each container ends up with four methods named P.Get at positions 0 to 3. The first property
  // uses 0 for both accessors; the second uses 3 as getter and 2 as setter, which a search by name
  // could not tell apart.
  for (int which = 0; which < 2; ++which) {
    for (int decl = 0; decl < 2; ++decl) {
      MethodSymbol* g1 = Accessor("P.Get");
      MethodSymbol* g2 = Accessor("P.Get");
      PropertySymbol* p = new PropertySymbol(string("P"));
      p->mCustomAccessors = true;
      if (which == 0) {
        cls->AddMethod(g1);
        cls->AddMethod(g2);
        cls->AddProperty(p);
      } else {
        mod->AddMethod(g1);
        mod->AddMethod(g2);
        mod->AddProperty(p);
      }
      p->SetGetter(decl == 0 ? g1 : g2);
      p->SetSetter(g1);  // a Get and a Set of one name, say
      sources[which][decl] = p;
      getters[which][decl] = decl == 0 ? g1 : g2;
    }
  }

  GlobalSymbolTable g;
  g.MergeUnitSymbols(u.get(), string());
  ModuleSymbol* gm = g.LookupModule(string("M"));
  ASSERT_NE(gm, nullptr);
  ClassSymbol* gc = static_cast<ClassSymbol*>(gm->LookupType(string("C")));
  ASSERT_NE(gc, nullptr);

  // Accessor copies follow the source's positions among the methods.
  auto position = [](SymbolTable const* table, Symbol* s) {
    // Counts methods only, in table order, and gives -1 for a symbol the table lacks. A getter
    // still pointing into the source would thus fail to match its expected position.
    MethodSymbolIterator it(table);
    int i = 0;
    while (it.Next()) {
      if (it.Value() == s) return i;
      ++i;
    }
    return -1;
  };
  SymbolTable const* srcTables[2] = {&cls->mMembers, &mod->mMembers};
  SymbolTable const* dstTables[2] = {&gc->mMembers, &gm->mMembers};
  for (int which = 0; which < 2; ++which) {
    PropertySymbolIterator it(dstTables[which]);
    for (int decl = 0; decl < 2; ++decl) {
      ASSERT_TRUE(it.Next());
      PropertySymbol* cp = it.Value();
      EXPECT_EQ(cp->Getter()->Owner(), dstTables[which]);
      EXPECT_EQ(position(dstTables[which], cp->Getter()),
                position(srcTables[which], getters[which][decl]));
      EXPECT_EQ(position(dstTables[which], cp->Setter()),
                position(srcTables[which], sources[which][decl]->Setter()));
    }
  }
}

TEST(CloneTypes, EnumsDelegatesStructuresInterfacesAndModules) {
  SourceUnitDependencyLink link(string("U"), string(), nullptr);

  EnumSymbol e(string("E"));
  e.SetElementType(IRDataType(kSInt32Type));
  for (int v : {3, 9}) {
    ConstantSymbol* k = new ConstantSymbol(string(v == 3 ? "A" : "B"));
    k->SetType(IRDataType(kSInt32Type));
    k->SetValue(IRValue::SInt32(v));
    e.AddConstant(k);
  }
  std::unique_ptr<EnumSymbol> ec(static_cast<EnumSymbol*>(e.Clone(&link)));
  // The next default follows the last element, so 9 gives 10. The clone must carry this on, or an
  // element added later would start from a wrong value.
  EXPECT_EQ(ec->NextDefaultElementValue().uSInt32, 10);
  EXPECT_EQ(ec->mElementType, kSInt32Type);
  EXPECT_EQ(ec->LookupConstant(string("A"))->GetValue().uSInt32, 3);

  // Invoker() is never called on this delegate, so it has no invoking method, and cloning must
  // leave the pointer null instead of making one.
  DelegateSymbol none(string("D0"));
  std::unique_ptr<DelegateSymbol> dc0(static_cast<DelegateSymbol*>(none.Clone(&link)));
  EXPECT_EQ(dc0->mInvoker, nullptr);
  DelegateSymbol d(string("D"));
  d.Invoker()->SetReturnType(IRDataType(kSInt32Type));
  std::unique_ptr<DelegateSymbol> dc(static_cast<DelegateSymbol*>(d.Clone(&link)));
  ASSERT_NE(dc->mInvoker, nullptr);
  EXPECT_NE(dc->mInvoker, d.mInvoker);
  EXPECT_EQ(dc->mInvoker->GetReturnType(), IRDataType(kSInt32Type));
  EXPECT_EQ(dc->mInvoker->GetDispatchMethod(), MethodSymbol::Delegate);

  StructureSymbol s(string("S"));
  s.SetStorageSize(16);
  StructureFieldSymbol* f = new StructureFieldSymbol(string("name"));
  f->mStringSize = 32;
  f->mOffset = 4;
  f->mLinkName = "S.name";
  s.AddField(f);
  std::unique_ptr<StructureSymbol> sc(static_cast<StructureSymbol*>(s.Clone(&link)));
  EXPECT_EQ(sc->GetStorageSize(), 16u);
  StructureFieldSymbol* fc = sc->LookupField(string("name"));
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->mStringSize, 32u);
  EXPECT_EQ(fc->mOffset, 4u);
  EXPECT_EQ(fc->mLinkName.Length(), 0);  // the resolver names it again

  InterfaceSymbol i(string("I"));
  i.mMethodCount = 2;
  i.AddMethod(new MethodSymbol(string("Draw")));
  std::unique_ptr<InterfaceSymbol> ic(static_cast<InterfaceSymbol*>(i.Clone(&link)));
  // The count starts at 0 again in the clone, although the method itself is copied.
  EXPECT_EQ(ic->mMethodCount, 0u);
  EXPECT_TRUE(ic->LookupMethods(string("Draw"), kAllMethods));

  MethodSymbol ext(string("getpid"));
  ext.SetSourceLibrary(string("libc"));
  ext.SetLinkID(string("getpid"));
  ext.mHandlesText = "Click";
  ext.mAliasName = "al";
  std::unique_ptr<MethodSymbol> mc(static_cast<MethodSymbol*>(ext.Clone(&link)));
  EXPECT_TRUE(mc->External());
  EXPECT_EQ(Text(mc->GetLinkID()), "getpid");
  EXPECT_EQ(Text(mc->mHandlesText), "Click");
  EXPECT_EQ(Text(mc->mAliasName), "al");

  ModuleSymbol m(string("M"));
  m.SetScope(MemberSymbol::kPrivate);
  m.AddConstant(new ConstantSymbol(string("K")));
  m.AddModule(new ModuleSymbol(string("Inner")));
  std::unique_ptr<ModuleSymbol> modc(static_cast<ModuleSymbol*>(m.Clone(&link)));
  EXPECT_EQ(modc->GetScope(), MemberSymbol::kPrivate);
  EXPECT_EQ(modc->Container(), nullptr);
  ASSERT_NE(modc->LookupModule(string("Inner")), nullptr);
  // Nested modules are cloned along with their parent and bound to the same link.
  EXPECT_EQ(modc->LookupModule(string("Inner"))->SourceUnit(), &link);
}

TEST(CloneRefusals, DeclaredTypesAClonedCloneAndAContainedModule) {
  ClassSymbol decl(string("Decl"));
  AssertCapture capture;
  ConstantSymbol k(string("K"));
  // The type points straight at a declaration. Types given by name, such as the superclass in the
  // class test, are cloned without complaint, but a pointer would tie the clone to the source's
  // symbols.
  k.SetType(IRDataType(kObjectType, &decl));
  try {
    // The delete is there so that nothing leaks if Clone should return after all.
    delete k.Clone(nullptr);
    ADD_FAILURE() << "no assertion";
  } catch (AssertionFired const& a) {
    EXPECT_EQ(a.expression, "cloning constant declaration with type = Decl");
  }

  MethodSymbol m(string("M"));
  ParameterSymbol* p = new ParameterSymbol(string("p"));
  // Wrapping the declared type in an array does not hide it from the check, which covers method
  // parameters as well.
  p->SetType(IRDataType(kObjectType, &decl).AsArray(1));
  m.AddParameter(p);
  EXPECT_THROW(delete m.Clone(nullptr), AssertionFired);

  ClassSymbol holder(string("H"));
  PropertySymbol* prop = new PropertySymbol(string("P"));
  holder.AddProperty(prop);
  prop->SetType(IRDataType(kObjectType, &decl));
  EXPECT_THROW(delete holder.Clone(nullptr), AssertionFired);  // the half-made clone is freed

  SourceUnitDependencyLink link(string("U"), string(), nullptr);
  // The temporary class is gone after this statement, so the clone has to stand alone. It is bound
  // to a unit now, and cloning it once more is refused.
  std::unique_ptr<GlobalSymbol> once(ClassSymbol(string("C")).Clone(&link));
  EXPECT_THROW(delete once->Clone(&link), AssertionFired);

  ModuleSymbol outer(string("O"));
  ModuleSymbol contained(string("C"));
  // Sets only the back pointer and does not add the module, so outer does not own it and both can
  // live on the stack. The container alone makes the clone fail.
  contained.SetContainer(&outer);
  EXPECT_THROW(delete contained.Clone(nullptr), AssertionFired);
}

}  // namespace
