// Dispatch numbers, inheritance, interface slots and storage layout after
// merge and resolve, each fixture checked against a table of expected values.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "../CompileTestSupport.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/SymbolTable/MethodSignatures.h"
#include "MinerFixtures.h"

namespace {

// Checks the numbers that merge and resolve give to declarations: dispatch IDs, event numbers,
// property indexes, storage offsets and sizes. Apart from SignatureMatching, the tests declare
// symbols by hand, often in an awkward order such as child before parent, resolve them once and
// look the merged symbols up again by name, because the results are on those and not on the ones
// built. ExpectSlots, ExpectProperties and ExpectFields compare members with a table in member
// order, so the rows must follow the order of the Add calls. Further tests cover cycles,
// structures that hold themselves, error reports and great depth.
struct Slot {
  char const* name;
  MethodSymbol::DispatchMethod dispatch;
  unsigned int id;
};

// Events are not in the list, since MethodsOf leaves them out. The size check is an ASSERT because
// the loop indexes expected by the method's position; on a mismatch it leaves this helper only,
// and the calling test goes on.
void ExpectSlots(ClassSymbol* c, std::vector<Slot> const& expected) {
  std::vector<MethodSymbol*> methods = MethodsOf(c);
  ASSERT_EQ(expected.size(), methods.size()) << c->Name().CString();
  for (size_t i = 0; i < methods.size(); ++i) {
    SCOPED_TRACE(testing::Message() << c->Name().CString() << " method " << i << " "
                                    << expected[i].name);
    EXPECT_STREQ(expected[i].name, methods[i]->Name().CString());
    EXPECT_EQ(expected[i].dispatch, methods[i]->GetDispatchMethod());
    EXPECT_EQ(expected[i].id, methods[i]->GetDispatchID());
  }
}

// Short forms for the expected tables. Vtable and Normal methods are numbered separately, so an ID
// means something only together with one of these.
constexpr auto V = MethodSymbol::Vtable;
constexpr auto N = MethodSymbol::Normal;

// A gives F and G the Vtable IDs 0 and 1, and S and P the Normal IDs 0 and 1. B's G() reuses 1,
// while H, G(Int32) and the F with a result continue at 2, 3 and 4. C's F() then goes back past
// B's F, which has a result, to A's slot 0, and K gets the next free ID, 5.
TEST(MinerDispatch, OverridesKeepTheirSlotAndNewMethodsAppend) {
  ResolvedUnit u;
  ClassSymbol* a = Class("A");
  a->AddMethod(Method("F", {}));
  a->AddMethod(Method("G", {}));
  a->AddMethod(Method("S", {Ty(kSInt32Type)}, false));  // Shared
  a->AddMethod(Method("P", {}, true, IRDataType(), MemberSymbol::kPrivate));
  u.unit.AddType(a);

  // Declared before its parent: the chain is computed on demand.
  ClassSymbol* c = Class("C", "B");
  c->AddMethod(Method("F", {}));
  c->AddMethod(Method("H", {}));
  c->AddMethod(Method("K", {}));
  u.unit.AddType(c);

  ClassSymbol* b = Class("B", "A");
  b->AddMethod(Method("G", {}));                                  // override
  b->AddMethod(Method("H", {}));                                  // new
  b->AddMethod(Method("G", {Ty(kSInt32Type)}));                   // overload
  b->AddMethod(Method("F", {}, true, Ty(kSInt32Type)));           // a result: new
  b->AddMethod(Method("S", {Ty(kStringType)}, false));            // shared overload
  b->AddMethod(Method("S", {Ty(kSInt32Type)}, false));            // hides A's S
  MethodSymbol* q = Method("Q", {}, true, IRDataType(), MemberSymbol::kPrivate);
  // An ID set beforehand on a private method must survive: the table expects 99, and B's Normal
  // count leaves Q out.
  q->SetDispatchID(99);
  b->AddMethod(q);
  u.unit.AddType(b);
  u.Resolve();

  ClassSymbol* ra = TypeIn<ClassSymbol>(&u.global, "A");
  ClassSymbol* rb = TypeIn<ClassSymbol>(&u.global, "B");
  ClassSymbol* rc = TypeIn<ClassSymbol>(&u.global, "C");
  ExpectSlots(ra, {{"F", V, 0}, {"G", V, 1}, {"S", N, 0}, {"P", N, 1}});
  ExpectSlots(rb, {{"G", V, 1}, {"H", V, 2}, {"G", V, 3}, {"F", V, 4}, {"S", N, 2},
                   {"S", N, 0}, {"Q", N, 99}});
  ExpectSlots(rc, {{"F", V, 0}, {"H", V, 2}, {"K", V, 5}});
  EXPECT_EQ(2u, ra->mVtableCount);
  EXPECT_EQ(2u, ra->mNormalCount);
  // A's 2 plus H, G(Int32) and the F with a result; the overriding G() adds nothing.
  EXPECT_EQ(5u, rb->mVtableCount);
  // A's 2 plus S(String). S(Int32) takes over A's ID 0 and so does not count.
  EXPECT_EQ(3u, rb->mNormalCount);
  EXPECT_EQ(6u, rc->mVtableCount);
  // C declares no Normal method, yet its count starts from B's, so that a subclass of C would not
  // hand out an inherited number again.
  EXPECT_EQ(3u, rc->mNormalCount);
  EXPECT_EQ(ra, rb->GetParent());
  EXPECT_EQ(rb, rc->GetParent());
}

// Random class forests, declared children before parents as often as not:
// each method takes the slot the parent's own look-up offers it to override,
// else a new one after the parent's.
TEST(MinerDispatch, OverridesAreTheOnesTheParentsLookUpOffers) {
  // A fixed seed makes the generator give the same sequence on each run, so a failing round can be
  // repeated.
  std::mt19937 random(2027);
  char const* const names[] = {"F", "f", "G", "AO", "B0"};  // AO and B0 share a hash
  IRDataType const params[] = {IRDataType(), Ty(kSInt32Type), Ty(kStringType)};
  for (int round = 0; round < 60; ++round) {
    ResolvedUnit u;
    constexpr int kClasses = 24;
    std::vector<ClassSymbol*> declared;
    for (int i = 0; i < kClasses; ++i) {
      // The parent's number is below the class's own, so no cycle can arise. K0 is a root, and
      // about one in four of the others is too.
      std::string parent = i > 0 && random() % 4 ? "K" + std::to_string(random() % i) : "";
      ClassSymbol* c = Class(("K" + std::to_string(i)).c_str(),
                             parent.empty() ? nullptr : parent.c_str());
      // Zero to four methods. With so few names and parameter types, overrides are frequent and a
      // class may even declare one signature twice.
      for (unsigned n = random() % 5; n-- > 0;) {
        char const* name = names[random() % 5];
        IRDataType p = params[random() % 3];
        bool instance = random() % 5 != 0;
        auto scope = random() % 4 == 0 ? MemberSymbol::kPrivate : MemberSymbol::kPublic;
        // A null type stands for no parameter here; passed in the list it would become a parameter
        // without a type.
        c->AddMethod(p.Null() ? Method(name, {}, instance, IRDataType(), scope)
                              : Method(name, {p}, instance, IRDataType(), scope));
      }
      declared.push_back(c);
    }
    // Superclasses are given by name, so shuffling the order of declaration leaves the tree as it
    // was and only changes which class the resolver meets first.
    std::shuffle(declared.begin(), declared.end(), random);
    for (ClassSymbol* c : declared) u.unit.AddType(c);
    u.Resolve();

    for (int i = 0; i < kClasses; ++i) {
      ClassSymbol* c = TypeIn<ClassSymbol>(&u.global, ("K" + std::to_string(i)).c_str());
      ClassSymbol* p = c->GetParent();
      // A root has no parent table to compare with.
      if (!p) continue;
      SCOPED_TRACE(testing::Message() << "round " << round << " class " << i);
      // Both counters start at the parent's final totals and are moved on by hand, in member
      // order, as the resolver is expected to do.
      uint32_t vtable = p->mVtableCount, normal = p->mNormalCount;
      for (MethodSymbol* m : MethodsOf(c)) {
        // Private methods move neither counter, so the totals below expect them to take no number
        // in a class with a parent. The root A in the test above does number its private P.
        if (m->GetScope() == MemberSymbol::kPrivate) continue;
        // The parent's look-up serves as the reference: whatever method it offers for this
        // signature is the one whose kind and ID must be shared.
        MethodSymbol* up = LocateOverriddenMethod(m, p->LookupMethods(m->Name(), kAllMethods));
        if (up) {
          EXPECT_EQ(up->GetDispatchMethod(), m->GetDispatchMethod());
          EXPECT_EQ(up->GetDispatchID(), m->GetDispatchID());
        } else {
          // Only the counter of the method's own kind advances. Two equal signatures in one class
          // with nothing to override therefore expect two different new IDs.
          EXPECT_EQ(m->GetDispatchMethod() == V ? vtable++ : normal++, m->GetDispatchID());
        }
      }
      // Equal totals show that no number was used up beyond those seen in the loop, which a check
      // of the IDs alone would miss.
      EXPECT_EQ(vtable, c->mVtableCount);
      EXPECT_EQ(normal, c->mNormalCount);
    }
  }
}

// Compares signatures directly, without a unit or resolve. Each row differs in one respect, so a
// failure names the rule that broke.
TEST(MinerDispatch, SignatureMatching) {
  ClassSymbol a("A");
  ClassSymbol b("B");
  // Gives the implicit self the type of a class. It must get an instance method, because parameter
  // 0 of a shared one is an ordinary parameter or absent.
  auto withSelf = [](ClassSymbol* owner, MethodSymbol* m) {
    m->GetParameter(0)->SetType(owner->InstanceType());
    return m;
  };
  struct Case {
    char const* what;
    MethodSymbol* x;
    MethodSymbol* y;
    bool match;
  } cases[] = {
      {"selves of different classes are not compared", withSelf(&a, Method("F", {Ty(kSInt32Type)})),
       withSelf(&b, Method("F", {Ty(kSInt32Type)})), true},
      {"shared first parameters are compared", Method("F", {Ty(kSInt32Type)}, false),
       Method("F", {Ty(kStringType)}, false), false},
      {"shared with equal parameters", Method("F", {Ty(kSInt32Type)}, false),
       Method("F", {Ty(kSInt32Type)}, false), true},
      {"self against a shared first parameter", Method("F", {}),
       Method("F", {Ty(kObjectType)}, false), false},
      {"parameter type", Method("F", {Ty(kSInt16Type)}), Method("F", {Ty(kSInt32Type)}), false},
      {"result presence", Method("F", {}), Method("F", {}, true, Ty(kSInt32Type)), false},
      {"result types are not compared", Method("F", {}, true, Ty(kStringType)),
       Method("F", {}, true, Ty(kSInt32Type)), true},
      {"parameter count", Method("F", {}), Method("F", {Ty(kSInt32Type)}), false},
      {"conversions differ by result", Method("Operator_Convert", {}, true, Ty(kStringType)),
       Method("operator_convert", {}, true, Ty(kSInt32Type)), false},
      {"conversions with one result", Method("Operator_Convert", {}, true, Ty(kSInt32Type)),
       Method("OPERATOR_CONVERT", {}, true, Ty(kSInt32Type)), true},
      {"a conversion against another name", Method("Operator_Convert", {}, true, Ty(kSInt32Type)),
       Method("Other", {}, true, Ty(kSInt32Type)), false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.match, SignaturesMatchExactly(c.x, c.y)) << c.what;
    // These methods were never added to a class, so the test itself has to free them.
    delete c.x;
    delete c.y;
  }
  // A role differs where the types agree.
  MethodSymbol* plain = Method("F", {Ty(kSInt32Type)});
  MethodSymbol* assigns = Method("F", {});
  assigns->AddParameter(Param("value", Ty(kSInt32Type), ParameterSymbol::kAssigns));
  // Both have self and one Int32 parameter; only the Assigns role tells them apart.
  EXPECT_FALSE(SignaturesMatchExactly(plain, assigns));
  delete plain;
  delete assigns;
}

// Conversions have the same name and parameters, so the result is all that separates them. B's
// String conversion must get the new ID 1 and not A's 0, although it is declared before the Int32
// one that does override.
TEST(MinerDispatch, ConversionOperatorsOverrideOnlyWithTheSameResult) {
  ResolvedUnit u;
  ClassSymbol* a = Class("A");
  a->AddMethod(Method("Operator_Convert", {}, true, Ty(kSInt32Type)));
  u.unit.AddType(a);
  ClassSymbol* b = Class("B", "A");
  b->AddMethod(Method("Operator_Convert", {}, true, Ty(kStringType)));
  b->AddMethod(Method("Operator_Convert", {}, true, Ty(kSInt32Type)));
  u.unit.AddType(b);
  u.Resolve();
  ExpectSlots(TypeIn<ClassSymbol>(&u.global, "B"),
              {{"Operator_Convert", V, 1}, {"Operator_Convert", V, 0}});
}

// Events are numbered on from the parent's and never share a number by name, unlike methods.
// Implemented interfaces are inherited too, with the parent's ahead of the class's own.
TEST(MinerDispatch, EventsAndInterfaces) {
  ResolvedUnit u;
  InterfaceSymbol* i = new InterfaceSymbol(string("I"));
  i->AddMethod(Method("M1", {}));
  i->AddMethod(Method("M2", {Ty(kSInt32Type)}));
  u.unit.AddType(i);
  u.unit.AddType(new InterfaceSymbol(string("J")));
  ClassSymbol* a = Class("A");
  a->AddEvent(Event("Changed"));
  a->AddEvent(Event("Closed"));
  a->AddImplementedInterface(Named("I"));
  u.unit.AddType(a);
  ClassSymbol* b = Class("B", "A");
  b->AddEvent(Event("Changed"));  // same name, still a new number
  b->AddEvent(Event("Opened"));
  b->AddImplementedInterface(Named("J"));
  u.unit.AddType(b);
  u.Resolve();

  InterfaceSymbol* ri = TypeIn<InterfaceSymbol>(&u.global, "I");
  EXPECT_EQ(2u, ri->mMethodCount);
  std::vector<MethodSymbol*> im = MethodsOf(ri);
  EXPECT_EQ(0u, im[0]->GetDispatchID());
  EXPECT_EQ(1u, im[1]->GetDispatchID());

  ClassSymbol* ra = TypeIn<ClassSymbol>(&u.global, "A");
  ClassSymbol* rb = TypeIn<ClassSymbol>(&u.global, "B");
  // A's two events use up 0 and 1, so B's Changed gets 2 and Opened 3.
  unsigned int expectedEvents[] = {2, 3};
  unsigned int n = 0;
  EventSymbolIterator it = rb->IterateEvents();
  while (it.Next()) EXPECT_EQ(expectedEvents[n++], it.Value()->GetDispatchID());
  EXPECT_EQ(2u, ra->mEventCount);
  EXPECT_EQ(4u, rb->mEventCount);

  // An ASSERT, because the next lines read entries 0 and 1.
  ASSERT_EQ(2u, rb->CountImplementedInterfaces());
  // The interface was given by name only; after resolving, the entry must point at the merged
  // declaration.
  EXPECT_EQ(ri, rb->GetImplementedInterface(0).Declaration());
  EXPECT_EQ(TypeIn<TypeSymbol>(&u.global, "J"), rb->GetImplementedInterface(1).Declaration());
  EXPECT_EQ(1u, ra->CountImplementedInterfaces());
}

// A property without storage has offset 0 but still has an index of its own.
struct PropertyRow {
  char const* name;
  uint32_t offset;
  int32_t index;
};

// Checks the properties a class declares itself, not the inherited ones, while size is the whole
// instance with its ancestors' part.
void ExpectProperties(ClassSymbol* c, std::vector<PropertyRow> const& rows, uint32_t size) {
  PropertySymbolIterator it = c->IterateProperties();
  for (PropertyRow const& row : rows) {
    ASSERT_TRUE(it.Next());
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(row.name, it.Value()->Name().CString());
    EXPECT_EQ(row.offset, it.Value()->mStorageOffset);
    EXPECT_EQ(row.index, it.Value()->mPropertyIndex);
  }
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(size, c->mInstanceSize) << c->Name().CString();
}

// In A, flag takes byte 0 and x is moved up to 8, which gives 16 bytes. The computed, shared and
// unknown properties take no storage but use up the indexes 2 to 4. B's n therefore follows at
// offset 16 with index 5, and the size is 20, not rounded up.
TEST(MinerStorage, StoredPropertiesAreAlignedAndNumbered) {
  ResolvedUnit u;
  ClassSymbol* a = Class("A");
  a->AddProperty(Property("flag", Ty(kBooleanType)));
  a->AddProperty(Property("x", Ty(kDoubleType)));
  a->AddProperty(Property("computed", Ty(kSInt32Type), true));
  a->AddProperty(Property("count", Ty(kSInt32Type), false, true));
  a->AddProperty(Property("unknown", Named("Nowhere")));
  u.unit.AddType(a);
  ClassSymbol* b = Class("B", "A");
  b->AddProperty(Property("n", Ty(kSInt32Type)));
  u.unit.AddType(b);
  // A structure property laid out before its structure is.
  ClassSymbol* d = Class("D");
  // S is packed to 1 + 4 = 5 bytes, so tail lands at 5 and D has 6 bytes. If S counted as 0 bytes
  // because it comes later, tail would land at 0.
  d->AddProperty(Property("s", Named("S")));
  d->AddProperty(Property("tail", Ty(kSInt8Type)));
  u.unit.AddType(d);
  StructureSymbol* s = new StructureSymbol(string("S"));
  s->AddField(Field("flag", Ty(kBooleanType)));
  s->AddField(Field("n", Ty(kSInt32Type)));
  u.unit.AddType(s);
  // Extra bytes come after the stored properties; a subclass sees the
  // ancestor's constant and adds it again.
  ClassSymbol* e = Class("E");
  e->AddProperty(Property("n", Ty(kSInt32Type)));
  // E has 4 bytes for n plus 12, which is 16. F starts from those 16, finds the constant through
  // its parent and adds 12 again, which is 28.
  e->AddConstant(Constant("_compiler_extrabytes", 12));
  u.unit.AddType(e);
  u.unit.AddType(Class("F", "E"));
  ClassSymbol* g = Class("G");
  g->AddConstant(Constant("_compiler_extrabytes", -8));  // ignored, no wrap
  u.unit.AddType(g);
  u.Resolve();

  ExpectProperties(TypeIn<ClassSymbol>(&u.global, "A"),
                   {{"flag", 0, 0}, {"x", 8, 1}, {"computed", 0, 2}, {"count", 0, 3},
                    {"unknown", 0, 4}},
                   16);
  ExpectProperties(TypeIn<ClassSymbol>(&u.global, "B"), {{"n", 16, 5}}, 20);
  // The count includes inherited properties: A's five and n.
  EXPECT_EQ(6u, TypeIn<ClassSymbol>(&u.global, "B")->mPropertyCount);
  ExpectProperties(TypeIn<ClassSymbol>(&u.global, "D"), {{"s", 0, 0}, {"tail", 5, 1}}, 6);
  ExpectProperties(TypeIn<ClassSymbol>(&u.global, "E"), {{"n", 0, 0}}, 16);
  ExpectProperties(TypeIn<ClassSymbol>(&u.global, "F"), {}, 28);
  ExpectProperties(TypeIn<ClassSymbol>(&u.global, "G"), {}, 0);
}

struct FieldRow {
  char const* name;
  uint32_t offset;
};

// Fields must come in declaration order. The null check ends the helper before its first access to
// the structure.
void ExpectFields(StructureSymbol* s, std::vector<FieldRow> const& rows, uint32_t size) {
  ASSERT_NE(nullptr, s);
  FieldSymbolIterator it = s->IterateFields();
  for (FieldRow const& row : rows) {
    ASSERT_TRUE(it.Next());
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(row.name, it.Value()->Name().CString());
    EXPECT_EQ(row.offset, it.Value()->mOffset);
  }
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(size, s->mStorageSize) << s->Name().CString();
}

// Structures are packed, unlike class storage: in Plain the Int32 n sits at offset 1. An array has
// its upper bound plus one elements, so shorts with bound 3 takes 4 * 2 = 8 bytes, from 15 to 23.
TEST(MinerStorage, StructuresArePackedWithNestedStructuresAndArrays) {
  ResolvedUnit u;
  StructureSymbol* plain = new StructureSymbol(string("Plain"));
  plain->AddField(Field("flag", Ty(kBooleanType)));
  plain->AddField(Field("n", Ty(kSInt32Type)));
  plain->AddField(Field("name", Ty(kStringType), 10));
  plain->AddField(ArrayField("shorts", Ty(kSInt16Type), 3));
  u.unit.AddType(plain);

  // Unsized C and W strings take 4 bytes each, sized strings their size, and names 3 * 5 = 15
  // bytes. An unsized String, a negative bound and a missing or unknown type take none, which is
  // why five fields share offset 63 with d.
  StructureSymbol* strings = new StructureSymbol(string("Strings"));
  strings->AddField(Field("c", Ty(kExternalCStringType)));
  strings->AddField(Field("c8", Ty(kExternalCStringType), 8));
  strings->AddField(Field("p", Ty(kExternalPStringType), 32));
  strings->AddField(Field("w", Ty(kExternalWStringType)));
  strings->AddField(Field("unsized", Ty(kStringType)));
  strings->AddField(ArrayField("names", Ty(kStringType), 2, 5));
  strings->AddField(ArrayField("open", Ty(kSInt32Type), -1));
  strings->AddField(ArrayField("negative", Ty(kSInt32Type), -7));
  strings->AddField(Field("untyped", IRDataType()));
  strings->AddField(Field("unknown", Named("Nowhere")));
  strings->AddField(Field("d", Ty(kDoubleType)));
  u.unit.AddType(strings);

  // Outer names Inner before Inner is declared, and in a nested module.
  ModuleSymbol* m = new ModuleSymbol(string("M"));
  StructureSymbol* outer = new StructureSymbol(string("Outer"));
  outer->AddField(Field("tag", Ty(kSInt8Type)));
  outer->AddField(Field("inner", Named("Inner")));
  // Bound 1 means two elements of 4 + 8 = 12 bytes, so pair covers 13 to 37.
  outer->AddField(ArrayField("pair", Named("Inner"), 1));
  outer->AddField(Field("last", Ty(kUInt16Type)));
  m->AddType(outer);
  StructureSymbol* inner = new StructureSymbol(string("Inner"));
  inner->AddField(Field("x", Ty(kSInt32Type)));
  inner->AddField(Field("y", Ty(kDoubleType)));
  m->AddType(inner);
  u.unit.AddModule(m);
  u.Resolve();

  ExpectFields(TypeIn<StructureSymbol>(&u.global, "Plain"),
               {{"flag", 0}, {"n", 1}, {"name", 5}, {"shorts", 15}}, 23);
  ExpectFields(TypeIn<StructureSymbol>(&u.global, "Strings"),
               {{"c", 0}, {"c8", 4}, {"p", 12}, {"w", 44}, {"unsized", 48}, {"names", 48},
                {"open", 63}, {"negative", 63}, {"untyped", 63}, {"unknown", 63}, {"d", 63}},
               71);
  ModuleSymbol* rm = u.global.LookupModule(string("M"));
  ASSERT_NE(nullptr, rm);
  ExpectFields(TypeIn<StructureSymbol>(rm, "Inner"), {{"x", 0}, {"y", 4}}, 12);
  ExpectFields(TypeIn<StructureSymbol>(rm, "Outer"),
               {{"tag", 0}, {"inner", 1}, {"pair", 13}, {"last", 37}}, 39);
}

// A and B name each other, Self names itself, and C hangs below the cycle without being part of
// it. Only the classes on a cycle are reported and lose their parent; C keeps A and still inherits
// from it.
TEST(MinerErrors, InheritanceCyclesAreReportedAndLeftUnlinked) {
  ResolvedUnit u;
  ClassSymbol* a = Class("A", "B");
  a->AddMethod(Method("F", {}));
  a->AddProperty(Property("n", Ty(kSInt32Type)));
  u.unit.AddType(a);
  ClassSymbol* b = Class("B", "A");
  b->AddMethod(Method("G", {}));
  b->AddMethod(Method("H", {}));
  u.unit.AddType(b);
  ClassSymbol* c = Class("C", "A");
  c->AddMethod(Method("F", {}));
  c->AddMethod(Method("K", {}));
  u.unit.AddType(c);
  u.unit.AddType(Class("Self", "Self"));
  RecordingDelegate delegate;
  u.Resolve(&delegate);

  ASSERT_EQ(3u, delegate.errors.size());
  std::vector<std::string> named;
  for (RecordedError const& e : delegate.errors) {
    EXPECT_EQ(69, e.code);
    ASSERT_EQ(1u, e.parameters.size());
    named.push_back(e.parameters[0]);
  }
  // Sorted so that the test does not depend on the order in which the cycles are found.
  std::sort(named.begin(), named.end());
  EXPECT_EQ((std::vector<std::string>{"A", "B", "Self"}), named);

  ClassSymbol* ra = TypeIn<ClassSymbol>(&u.global, "A");
  ClassSymbol* rb = TypeIn<ClassSymbol>(&u.global, "B");
  ClassSymbol* rc = TypeIn<ClassSymbol>(&u.global, "C");
  EXPECT_EQ(nullptr, ra->GetParent());
  EXPECT_EQ(nullptr, rb->GetParent());
  EXPECT_EQ(nullptr, TypeIn<ClassSymbol>(&u.global, "Self")->GetParent());
  EXPECT_EQ(ra, rc->GetParent());
  // Each class of the cycle is numbered on its own.
  ExpectSlots(ra, {{"F", V, 0}});
  ExpectSlots(rb, {{"G", V, 0}, {"H", V, 1}});
  // F overrides A's F in slot 0. K gets 1, since nothing of B reaches C through A.
  ExpectSlots(rc, {{"F", V, 0}, {"K", V, 1}});
  // The 4 bytes are A's inherited n; C has no property of its own.
  EXPECT_EQ(4u, rc->mInstanceSize);
}

// The translator reports a structure that holds itself; the layout only
// gives the inner occurrence 0 bytes and ends.
TEST(MinerStorage, StructuresHoldingThemselvesGetNoBytesThere) {
  ResolvedUnit u;
  StructureSymbol* s = new StructureSymbol(string("S"));
  s->AddField(Field("n", Ty(kSInt32Type)));
  s->AddField(Field("again", Named("S")));
  u.unit.AddType(s);
  StructureSymbol* s1 = new StructureSymbol(string("S1"));
  s1->AddField(Field("tag", Ty(kSInt8Type)));
  s1->AddField(Field("two", Named("S2")));
  u.unit.AddType(s1);
  StructureSymbol* s2 = new StructureSymbol(string("S2"));
  s2->AddField(Field("n", Ty(kSInt16Type)));
  // S1 and S2 hold each other. The expected sizes fit a layout that starts at S1: S2 then sees S1
  // unfinished, gives ones 0 bytes and ends at 2, and S1 becomes 1 + 2 = 3.
  s2->AddField(ArrayField("ones", Named("S1"), 4));
  u.unit.AddType(s2);
  StructureSymbol* empty = new StructureSymbol(string("Loop"));
  empty->AddField(Field("only", Named("Loop")));  // stays 0 bytes
  u.unit.AddType(empty);
  // Two properties ask for the same 0-byte structure, so a size of 0 must not be read as not yet
  // laid out.
  ClassSymbol* holder = Class("Holder");
  holder->AddProperty(Property("l", Named("Loop")));
  holder->AddProperty(Property("l2", Named("Loop")));
  u.unit.AddType(holder);
  RecordingDelegate delegate;
  u.Resolve(&delegate);

  EXPECT_TRUE(delegate.errors.empty());
  ExpectFields(TypeIn<StructureSymbol>(&u.global, "S"), {{"n", 0}, {"again", 4}}, 4);
  ExpectFields(TypeIn<StructureSymbol>(&u.global, "S2"), {{"n", 0}, {"ones", 2}}, 2);
  ExpectFields(TypeIn<StructureSymbol>(&u.global, "S1"), {{"tag", 0}, {"two", 1}}, 3);
  ExpectFields(TypeIn<StructureSymbol>(&u.global, "Loop"), {{"only", 0}}, 0);
  // The size of 0 proves nothing by itself, so the flag is checked as well.
  EXPECT_TRUE(TypeIn<StructureSymbol>(&u.global, "Loop")->LaidOut());
}

class MinerErrorsInCompile : public CompileContextTest {};

TEST_F(MinerErrorsInCompile, ReportsGoThroughTheCompileErrorFunnel) {
  UnitSymbolTable unit(string("unit"));
  // The current line is 7 only while the class is built and added. It is cleared before resolving,
  // so the 7 in the report has to come from the symbol.
  gSourceLinePosition.mCurrentLine = 7;
  unit.AddType(Class("A", "A"));
  gSourceLinePosition.mCurrentLine = 0;
  decls->MergeUnitSymbols(&unit, string("info"));
  // No delegate is passed, so the error must reach the fixture's delegate by way of the compile
  // context, which also sets its error flag.
  ResolveDeclarations(decls);
  ASSERT_EQ(1u, delegate.errors.size());
  EXPECT_EQ(69, delegate.errors[0].code);
  EXPECT_EQ(7u, delegate.errors[0].startLine);
  EXPECT_TRUE(context->mErrorFlag);
}

// Chains, nesting and structure depth come from script text: none of them
// may recurse per level in the resolver.
TEST(MinerDepth, DeepChainsAndNestingResolve) {
  constexpr int kDepth = 800;
  ResolvedUnit u;
  auto name = [](char prefix, int i) { return string(prefix) + ultoa(i); };
  // Children first, so every class computes its whole chain on demand.
  for (int i = kDepth - 1; i >= 0; --i) {
    ClassSymbol* c = new ClassSymbol(name('C', i));
    if (i > 0) c->SetSuperclassType(IRDataType(name('C', i - 1)));
    c->AddMethod(Method("F", {}));
    // A name of its own per class, so each level adds one slot while F keeps overriding slot 0.
    c->AddMethod(new MethodSymbol(name('m', i)));
    // The list is in member order, so back() is the method just added; it gets by hand the self
    // and dispatch kind that Method would set.
    MethodsOf(c).back()->AddParameter(ParameterSymbol::NewImplicitSelf());
    MethodsOf(c).back()->SetDispatchMethod(MethodSymbol::Vtable);
    c->AddProperty(Property("b", Ty(kBooleanType)));
    u.unit.AddType(c);
  }
  ModuleSymbol* outer = new ModuleSymbol(string("N0"));
  u.unit.AddModule(outer);
  // Only N0 is added to the unit; each further module goes into the one before it, and outer ends
  // as the innermost.
  for (int i = 1; i < kDepth; ++i) {
    ModuleSymbol* m = new ModuleSymbol(name('N', i));
    outer->AddModule(m);
    outer = m;
  }
  for (int i = 0; i < kDepth; ++i) {
    StructureSymbol* s = new StructureSymbol(name('S', i));
    s->AddField(Field("b", Ty(kBooleanType)));
    // Each structure names the next one, declared after it, so the size of S0 depends on the whole
    // chain: one byte per level, 800 in all.
    if (i + 1 < kDepth) s->AddField(Field("next", IRDataType(name('S', i + 1))));
    u.unit.AddType(s);
  }
  outer->AddType(new StructureSymbol(string("Leaf")));
  u.Resolve();

  ClassSymbol* last = TypeIn<ClassSymbol>(&u.global, name('C', kDepth - 1).CString());
  ASSERT_NE(nullptr, last);
  // One slot for F and one for each of m0 to m799, 801 in all. The method of class Ci gets ID i +
  // 1, so the last one has 800.
  EXPECT_EQ(uint32_t(kDepth + 1), last->mVtableCount);
  EXPECT_EQ(uint32_t(kDepth), last->mInstanceSize);
  EXPECT_EQ(uint32_t(kDepth), last->mPropertyCount);
  EXPECT_EQ(0u, MethodsOf(last)[0]->GetDispatchID());
  EXPECT_EQ(uint32_t(kDepth), MethodsOf(last)[1]->GetDispatchID());
  EXPECT_EQ(uint32_t(kDepth), TypeIn<StructureSymbol>(&u.global, "S0")->mStorageSize);

  ModuleSymbol* m = u.global.LookupModule(string("N0"));
  // Goes down through the first nested module of each level and stops early with null if a level
  // is missing.
  for (int i = 1; i < kDepth && m; ++i) {
    ModuleSymbolIterator it = m->IterateModules();
    m = it.Next() ? it.Value() : nullptr;
  }
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(name('N', kDepth - 1), m->Name());
  TypeSymbol* leaf = TypeIn<TypeSymbol>(m, "Leaf");
  ASSERT_NE(nullptr, leaf);
  EXPECT_EQ(0, CharInStr(0, leaf->mLinkName, 'N'));
  // The names N0 to N799 have 20 + 270 + 2800 = 3090 characters together, so a link name with all
  // enclosing modules passes 2400, and one with only a few of them does not.
  EXPECT_TRUE(leaf->mLinkName.Length() > kDepth * 3);
}

}  // namespace
