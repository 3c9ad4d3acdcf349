// The resolver over declarations read from source by the pre-pass.
#include <gtest/gtest.h>

#include <string>

#include "../CompileTestSupport.h"
#include "support/HangGuard.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "Compiler/Miner/Miner.h"

namespace {

// Reads source through the pre-pass, merges it and resolves the result.
void MineAndResolve(char const* source, GlobalSymbolTable* global, RecordingDelegate* delegate) {
  // The order is fixed: parse, merge into the global table, then resolve there. Resolving per unit
  // would miss names declared in other units.
  UnitSymbolTable* unit = ParseDeclarations(string("unit"), string(source), delegate);
  // This assertion returns from the helper alone, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_NE(nullptr, unit);
  global->MergeUnitSymbols(unit, string("info"));
  // The unit is gone before resolving starts, so the resolver can rely only on what the merge put
  // into the global table.
  delete unit;
  ResolveDeclarations(global, delegate);
}

TEST(ResolveDeclarationsSource, ClassesAndStructuresFromSource) {
  // B comes before its superclass A, so the layout of B has to wait for A whatever the source
  // order.
  char const* source =
      "Module M\n"
      "  Class B\n"
      "    Inherits A\n"
      "    Sub G()\n    End Sub\n"
      "    Sub H()\n    End Sub\n"
      "    Dim n As Int32\n"
      "  End Class\n"
      "  Class A\n"
      "    Sub F()\n    End Sub\n"
      "    Sub G()\n    End Sub\n"
      "    Dim flag As Boolean\n"
      "    Dim x As Double\n"
      "  End Class\n"
      "  Structure P\n"
      "    flag As Boolean\n"
      "    n As Int32\n"
      "    name As String * 10\n"
      "    a(3) As Int16\n"
      "  End Structure\n"
      "End Module\n";
  RecordingDelegate delegate;
  GlobalSymbolTable global;
  ASSERT_NO_FATAL_FAILURE(MineAndResolve(source, &global, &delegate));
  EXPECT_TRUE(delegate.errors.empty());

  ModuleSymbol* m = global.LookupModule(string("M"));
  ASSERT_NE(nullptr, m);
  ClassSymbol* a = static_cast<ClassSymbol*>(m->LookupType(string("A")));
  ClassSymbol* b = static_cast<ClassSymbol*>(m->LookupType(string("B")));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a, b->GetParent());
  // A fills slots 0 (F) and 1 (G). B's G overrides and keeps slot 1, and H takes the new slot 2,
  // which makes three.
  EXPECT_EQ(3u, b->mVtableCount);
  MethodList g = b->LookupMethods(string("G"), kAllMethods);
  ASSERT_TRUE(g);
  EXPECT_EQ(1u, (*g)[0]->GetDispatchID());
  EXPECT_EQ(2u, (*b->LookupMethods(string("H"), kAllMethods))[0]->GetDispatchID());
  // The override shares A's slot but not its link name: scope and self type are those of B.
  EXPECT_STREQ("M.B.G%%o<M.B>", (*g)[0]->GetLinkID().CString());
  // The Double is aligned to 8 after the Boolean and ends at 16, where B's n begins. Four more
  // bytes make 20, and the instance size is not rounded up to a multiple of 8.
  EXPECT_EQ(8u, a->LookupProperty(string("x"))->mStorageOffset);
  EXPECT_EQ(16u, b->LookupProperty(string("n"))->mStorageOffset);
  EXPECT_EQ(20u, b->mInstanceSize);

  StructureSymbol* p = static_cast<StructureSymbol*>(m->LookupType(string("P")));
  ASSERT_NE(nullptr, p);
  // Structure fields are packed without padding: 1 for the Boolean, 4 for n, 10 for the fixed
  // string and 8 for the array, 23 in all. The bound 3 in a(3) means elements 0 to 3, so four
  // Int16 values starting at 15.
  EXPECT_EQ(23u, p->mStorageSize);
  EXPECT_EQ(15u, p->LookupField(string("a"))->mOffset);
}

TEST(ResolveDeclarationsSource, InheritanceCycleFromSourceReports69) {
  char const* source =
      "Class A\n  Inherits B\nEnd Class\n"
      "Class B\n  Inherits A\nEnd Class\n";
  RecordingDelegate delegate;
  GlobalSymbolTable global;
  ASSERT_NO_FATAL_FAILURE(MineAndResolve(source, &global, &delegate));
  // The error comes once for each class on the cycle, hence two entries for A and B.
  EXPECT_EQ((std::vector<int>{69, 69}), delegate.Codes());
}

// A host may compile on a small thread, and chain length comes from script
// text: the resolver keeps no stack per ancestor and walks no chain per class.
TEST(ResolveDeclarationsSource, ALongInheritanceChainOnASmallStack) {
  constexpr int kClasses = 5000;
  std::string source = "Module M\n";
  for (int i = 0; i < kClasses; ++i) {
    std::string n = std::to_string(i);
    source += "Class C" + n + "\n";
    if (i > 0) source += "  Inherits C" + std::to_string(i - 1) + "\n";
    // Only the root declares the extra bytes; the size check below relies on the descendants
    // inheriting the constant.
    if (i == 0) source += "  Const _compiler_extrabytes = 3\n";
    source += "  Sub F()\n  End Sub\n  Sub G" + n + "()\n  End Sub\n  Event E" + n + "()\n";
    source += "  Dim b" + n + " As Boolean\nEnd Class\n";
  }
  source += "End Module\n";
  RecordingDelegate delegate;
  GlobalSymbolTable global;
  // The stack is 256 KiB for 5000 classes, so recursion along the chain would run out of it.
  RunBounded("a long chain", 256 * 1024, 120, [&] {
    ASSERT_NO_FATAL_FAILURE(MineAndResolve(source.c_str(), &global, &delegate));
  });
  EXPECT_TRUE(delegate.errors.empty());

  ModuleSymbol* m = global.LookupModule(string("M"));
  ASSERT_NE(nullptr, m);
  // C0 is left out because it has no parent, and the loop requires one.
  for (int i : {1, kClasses / 2, kClasses - 1}) {
    SCOPED_TRACE(i);
    std::string n = std::to_string(i);
    ClassSymbol* c = static_cast<ClassSymbol*>(m->LookupType(string(("C" + n).c_str())));
    ASSERT_NE(nullptr, c);
    ASSERT_NE(nullptr, c->GetParent());
    EXPECT_STREQ(("C" + std::to_string(i - 1)).c_str(), c->GetParent()->Name().CString());
    EXPECT_EQ(uint32_t(i + 2), c->mVtableCount);  // F keeps slot 0, each class adds one
    EXPECT_EQ(0u, (*c->LookupMethods(string("F"), kAllMethods))[0]->GetDispatchID());
    // F is declared again in every class, yet a lookup must give one method, not one per ancestor.
    EXPECT_EQ(1u, c->LookupMethods(string("F"), kAllMethods)->size());
    EXPECT_EQ(uint32_t(i + 1),
              (*c->LookupMethods(string(("G" + n).c_str()), kAllMethods))[0]->GetDispatchID());
    EXPECT_EQ(uint32_t(i), c->LookupEvent(string(("E" + n).c_str()))->GetDispatchID());
    EXPECT_EQ(uint32_t(i + 1), c->mPropertyCount);
    // Each class adds its Boolean and the inherited extra bytes once more.
    EXPECT_EQ(uint32_t(4 * (i + 1)), c->mInstanceSize);
  }
}

// Structures of 0 bytes once looked like structures not laid out yet, and the
// layout pushed them again and again.
TEST(ResolveDeclarationsSource, StructuresOfNoBytesAreLaidOutOnce) {
  // The cases reach size 0 in different ways: no fields, an array without bounds and a string of
  // length 0, an unknown type, malformed fields, and two structures that contain each other. In
  // the second case A still gets its 2 bytes from the Int16 beside the empty Z.
  struct Case {
    char const* source;
    std::vector<std::pair<char const*, uint32_t>> sizes;
  };
  // Each source is the body of module M.
  Case const cases[] = {
      {"Structure E\nEnd Structure\nStructure A\n  e As E\nEnd Structure\n", {{"E", 0}, {"A", 0}}},
      {"Structure A\n  z As Z\n  n As Int16\nEnd Structure\n"
       "Structure Z\n  a() As Int32\n  s As String * 0\nEnd Structure\n",
       {{"Z", 0}, {"A", 2}}},
      {"Structure Z\n  u As Nowhere\nEnd Structure\nStructure A\n  z As Z\n  zz(3) As Z\n"
       "End Structure\n", {{"Z", 0}, {"A", 0}}},
      {"Structure Z\n  x As\n  As (\nEnd Structure\nStructure A\n  z As Z\nEnd Structure\n",
       {{"Z", 0}, {"A", 0}}},
      {"Structure A\n  b As B\nEnd Structure\nStructure B\n  a As A\nEnd Structure\n",
       {{"A", 0}, {"B", 0}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.source);
    RecordingDelegate delegate;
    GlobalSymbolTable global;
    std::string source = std::string("Module M\n") + c.source + "End Module\n";
    RunBounded("a structure layout", 1 << 20, 20, [&] {
      ASSERT_NO_FATAL_FAILURE(MineAndResolve(source.c_str(), &global, &delegate));
    });
    // Some sources are malformed and may report other errors. Code 69, which classes get for an
    // inheritance cycle, must not appear, not even for the structures that contain each other.
    for (RecordedError const& e : delegate.errors) EXPECT_NE(69, e.code);
    ModuleSymbol* m = global.LookupModule(string("M"));
    ASSERT_NE(nullptr, m);
    for (auto const& [name, size] : c.sizes) {
      StructureSymbol* st = static_cast<StructureSymbol*>(m->LookupType(string(name)));
      ASSERT_NE(nullptr, st) << name;
      // Size 0 cannot tell a finished layout from one not started, so the flag is checked apart
      // from the size.
      EXPECT_TRUE(st->LaidOut()) << name;
      EXPECT_EQ(size, st->mStorageSize) << name;
    }
  }
}

}  // namespace
