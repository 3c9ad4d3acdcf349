// Type resolution, container links and link names after merge and resolve.
#include <gtest/gtest.h>

#include "Compiler/Miner/Miner.h"
#include "MinerFixtures.h"

namespace {

// A start below zero acts as the beginning, so -5 finds the dot of "A.B" at 1. A start at or past
// the end, or an empty text, gives -1, and so does a match that lies before the start, as in ".A"
// searched from 1.
TEST(MinerTypes, CharInStr) {
  struct {
    int start;
    char const* text;
    char c;
    int expected;
  } cases[] = {
      {0, "A.B", '.', 1}, {3, "A.B", '.', -1}, {0, "", '.', -1}, {-5, "A.B", '.', 1},
      {2, "A.B.C", '.', 3}, {9, "A.B", '.', -1}, {0, "AB", '.', -1}, {1, ".A", '.', -1},
  };
  for (auto const& c : cases)
    EXPECT_EQ(c.expected, CharInStr(c.start, string(c.text), c.c)) << c.text << " " << c.start;
}

// M { class C; enum E; module N { class C (shadows); structure T } }, Other.
struct NestedModules : ::testing::Test {
  // Types are given by name here and get their declarations in Resolve, so every symbol has to be
  // in the unit before that call. The names reuse C on two levels to show which one a lookup
  // picks.
  void SetUp() override {
    ModuleSymbol* m = new ModuleSymbol(string("M"));
    ClassSymbol* c = Class("C");
    MethodSymbol* f = Method("F", {Named("D")}, true, Named("E"));
    f->AddParameter(Param("list", Named("C").AsArray(1).AsReference()));
    ParameterSymbol* opt = Param("opt", Named("E"));
    // The default value carries a type of its own, separate from the parameter's, and that type
    // needs resolving as well.
    opt->SetDefaultValue(ParameterDefaultValue(IRValue::SInt32(1), Named("E")));
    f->AddParameter(opt);
    c->AddMethod(f);
    c->AddEvent(Event("Changed"));
    c->AddProperty(Property("p", Named("T")));  // only N declares T
    c->AddImplementedInterface(Named("I"));
    m->AddType(c);
    m->AddType(new ClassSymbol(string("D")));
    m->AddType(new InterfaceSymbol(string("I")));
    EnumSymbol* e = new EnumSymbol(string("E"));
    // The element type decides how E is coded: Int16 makes it i2<M.E> in link names and
    // kSInt16Type as a main type.
    e->SetElementType(Ty(kSInt16Type));
    ConstantSymbol* k = Constant("K", 3);  // pre-pass typed it Int32
    e->AddConstant(k);
    m->AddType(e);
    // No parameter is added to the delegate here, yet after resolving its invoker must have the
    // delegate itself as parameter 0.
    DelegateSymbol* del = new DelegateSymbol(string("Callback"));
    m->AddType(del);

    ModuleSymbol* n = new ModuleSymbol(string("N"));
    ClassSymbol* inner = Class("C", "C");  // its own name: the inner C
    n->AddType(inner);
    StructureSymbol* t = new StructureSymbol(string("T"));
    t->AddField(Field("e", Named("E")));
    n->AddType(t);
    // Three outcomes in one signature: C stops at N's own class, M.N.T is found by its full path,
    // and Missing stays a bare name.
    n->AddMethod(Method("G", {Named("C"), Named("M.N.T"), Named("Missing")}, false));
    m->AddModule(n);
    u.unit.AddModule(m);

    ModuleSymbol* other = new ModuleSymbol(string("Other"));
    other->AddProperty(Property("q", Named("M.N.T")));
    // The path breaks at its middle part. The type must then keep the whole dotted text, not just
    // the part that failed.
    other->AddProperty(Property("r", Named("M.Missing.T")));
    other->AddConstant(Constant("Z", 0));
    other->AddMethod(Method("H", {}, false, Named("C")));  // global scope sees M's public C
    u.unit.AddModule(other);
    u.Resolve();

    // The tests work on symbols looked up in the global table after the merge, not on the m, n and
    // other built above.
    rm = u.global.LookupModule(string("M"));
    rn = rm->LookupModule(string("N"));
    ro = u.global.LookupModule(string("Other"));
    rc = TypeIn<ClassSymbol>(rm, "C");
    rinner = TypeIn<ClassSymbol>(rn, "C");
  }

  ResolvedUnit u;
  // These pointers are borrowed from the tables in u and are valid only as long as it lives.
  ModuleSymbol* rm = nullptr;
  ModuleSymbol* rn = nullptr;
  ModuleSymbol* ro = nullptr;
  ClassSymbol* rc = nullptr;
  ClassSymbol* rinner = nullptr;
};

TEST_F(NestedModules, ContainersAndLinkNames) {
  EXPECT_EQ(&u.global, rm->Container());
  EXPECT_EQ(rm, rn->Container());
  EXPECT_EQ(&u.global, ro->Container());

  // A link name holds the return code between the percent signs and the parameter codes after
  // them. For F that is i2<M.E>, then self o<M.C>, o<M.D>, the array reference &A1o<M.C> and
  // i2<M.E>. G and H belong to modules and have no self code, and a type that was not found is
  // written ?<Missing>.
  struct {
    string actual;
    char const* expected;
  } names[] = {
      {u.global.mLinkName, ""},
      {rm->mLinkName, "M"},
      {rn->mLinkName, "M.N"},
      {rc->mLinkName, "M.C"},
      {rinner->mLinkName, "M.N.C"},
      {TypeIn<TypeSymbol>(rn, "T")->mLinkName, "M.N.T"},
      {TypeIn<TypeSymbol>(rm, "Callback")->mLinkName, "M.Callback"},
      {MethodsOf(rc)[0]->GetLinkID(), "M.C.F%i2<M.E>%o<M.C>o<M.D>&A1o<M.C>i2<M.E>"},
      {MethodsOf(rn)[0]->GetLinkID(), "M.N.G%%o<M.N.C>t<M.N.T>?<Missing>"},
      {MethodsOf(ro)[0]->GetLinkID(), "Other.H%o<M.C>%"},
      {rc->LookupEvent(string("Changed"))->GetLinkID(), "M.C.Changed"},
      {rc->LookupProperty(string("p"))->mLinkName, "M.C.p"},
      {TypeIn<StructureSymbol>(rn, "T")->LookupField(string("e"))->mLinkName, "M.N.T.e"},
      {ro->LookupProperty(string("q"))->mLinkName, "Other.q"},
  };
  for (auto const& n : names) EXPECT_STREQ(n.expected, n.actual.CString());
}

TEST_F(NestedModules, TypesResolveFromTheDeclaringModuleOutward) {
  // F is a class method, so parameter 0 is the implicit self and the declared ones follow: D at 1,
  // list at 2, opt at 3. Module methods such as G start with their declared parameters at 0.
  MethodSymbol* f = MethodsOf(rc)[0];
  TypeSymbol* d = TypeIn<TypeSymbol>(rm, "D");
  TypeSymbol* e = TypeIn<TypeSymbol>(rm, "E");
  TypeSymbol* t = TypeIn<TypeSymbol>(rn, "T");
  EXPECT_EQ(rc->InstanceType(), f->GetParameter(0)->GetType());
  EXPECT_EQ(IRDataType(kObjectType, d), f->GetParameter(1)->GetType());
  IRDataType list = f->GetParameter(2)->GetType();
  // The reference wraps the array: the main type reads as a reference while the dimension count
  // still shows through.
  EXPECT_EQ(kReferenceType, list.GetMainType());
  EXPECT_EQ(1u, list.GetDimensions());
  EXPECT_EQ(rc->InstanceType().AsArray(1).AsReference(), list);
  EXPECT_EQ(e->InstanceType(), f->GetReturnType());
  EXPECT_EQ(kSInt16Type, f->GetReturnType().GetMainType());
  EXPECT_EQ(e->InstanceType(), f->GetParameter(3)->GetDefaultValue().type);

  // Inside N, C is N's own class; N's C inherits it by that name, so itself.
  MethodSymbol* g = MethodsOf(rn)[0];
  EXPECT_EQ(rinner->InstanceType(), g->GetParameter(0)->GetType());
  EXPECT_EQ(t->InstanceType(), g->GetParameter(1)->GetType());
  // A failed lookup leaves the type unresolved and still equal to the name that was written.
  EXPECT_FALSE(g->GetParameter(2)->GetType().IsResolved());
  EXPECT_EQ(Named("Missing"), g->GetParameter(2)->GetType());

  // A property of C names T, declared only in the nested module: not found.
  EXPECT_FALSE(rc->LookupProperty(string("p"))->GetType().IsResolved());
  EXPECT_EQ(t->InstanceType(), ro->LookupProperty(string("q"))->GetType());
  EXPECT_EQ(Named("M.Missing.T"), ro->LookupProperty(string("r"))->GetType());
  EXPECT_EQ(rc->InstanceType(), MethodsOf(ro)[0]->GetReturnType());

  EXPECT_EQ(TypeIn<TypeSymbol>(rm, "I"), rc->GetImplementedInterface(0).Declaration());
  EXPECT_EQ(e->InstanceType(), TypeIn<StructureSymbol>(rn, "T")->LookupField(string("e"))->GetType());
  // K started as an Int32 and takes the type of the enum that holds it.
  EXPECT_EQ(e->InstanceType(),
            static_cast<EnumSymbol*>(e)->LookupConstant(string("K"))->GetType());
  EXPECT_EQ(rc->InstanceType(), rc->LookupEvent(string("Changed"))->GetParameter(0)->GetType());
  DelegateSymbol* del = TypeIn<DelegateSymbol>(rm, "Callback");
  EXPECT_EQ(del->InstanceType(), del->Invoker()->GetParameter(0)->GetType());
}

TEST_F(NestedModules, ASelfNamedSuperclassIsACycleNotAHang) {
  // The cycle shows as a null parent, so a walk over GetParent ends at once. The superclass type
  // is still resolved and names the class itself.
  EXPECT_EQ(nullptr, rinner->GetParent());
  EXPECT_EQ(rinner->InstanceType(), rinner->GetSuperclassType());
}

TEST(MinerTypes, ResolveOneTypeKeepsResolvedAndUnknownTypes) {
  ResolvedUnit u;
  u.unit.AddType(new ClassSymbol(string("C")));
  u.Resolve();
  ClassSymbol* c = TypeIn<ClassSymbol>(&u.global, "C");
  // Resolving replaces only the named base type, and array dimensions and the reference mark
  // survive whether or not the name is found. The lookup ignores case: "c" with three dimensions
  // becomes C with three dimensions.
  struct {
    IRDataType in;
    IRDataType out;
  } cases[] = {
      {Ty(kSInt32Type), Ty(kSInt32Type)},
      {IRDataType(), IRDataType()},
      {Named("Nope"), Named("Nope")},
      {Named("Nope").AsArray(2), Named("Nope").AsArray(2)},
      {Named("C"), c->InstanceType()},
      {Named("c").AsArray(3), c->InstanceType().AsArray(3)},
      {Named("C").AsReference(), c->InstanceType().AsReference()},
      {Ty(kDoubleType).AsArray(1).AsReference(), Ty(kDoubleType).AsArray(1).AsReference()},
  };
  for (auto const& k : cases) {
    IRDataType r = ResolveOneType(&u.global, k.in);
    EXPECT_EQ(k.out, r) << k.in.ToString().CString();
    EXPECT_EQ(k.out.GetMainType(), r.GetMainType());
    EXPECT_EQ(k.out.GetDimensions(), r.GetDimensions());
  }
}

}  // namespace
