// Symbols and the hashed symbol table: hashing, probing, growth, same-name
// chains, case-insensitive look-up, iteration with locks, kind filters,
// declaration look-up and dependency recording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCapture.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/SymbolTable.h"

namespace {

// Stand-ins for the member symbol classes, carrying only a kind.
class TestSymbol : public Symbol {
 public:
  // The default kind of -1 equals none of the kinds the filters here ask for, so such a symbol is
  // found by name or in plain iteration but passes no kind filter.
  TestSymbol(char const* name, int kind = -1) : Symbol(string(name)), mKind(kind) {}
  // Clones a symbol into a unit: the base takes name, hash and line from the source, and the kind
  // has to be copied here because the base knows nothing of it.
  TestSymbol(TestSymbol const& other, SourceUnitDependencyLink* unit)
      : Symbol(other, unit), mKind(other.mKind) {}
  bool IsA(int kind) const override { return kind == mKind; }
  int mKind;
};

// Has both the kMethod kind and a dispatch value, which DispatchSymbolIterator needs to tell
// events from other methods.
class TestMethod : public Symbol {
 public:
  enum DispatchMethod { Normal, Vtable, Event };
  TestMethod(char const* name, DispatchMethod d) : Symbol(string(name)), mDispatch(d) {}
  bool IsA(int kind) const override { return kind == kMethod; }
  DispatchMethod GetDispatchMethod() const { return mDispatch; }
  DispatchMethod mDispatch;
};

// Passes the length explicitly, so the copy does not stop at an embedded null character.
std::string Text(string const& s) { return std::string(s.CString(), s.Length()); }

class SymbolTableTest : public ::testing::Test {
 protected:
  // The current line is global state that OnLine changes; without the reset, symbols of a later
  // test would record a line left over from this one.
  void TearDown() override { gSourceLinePosition.mCurrentLine = 0; }

  // Names of the symbols a look-up yields, in order.
  static std::vector<Symbol*> Chain(SymbolTable const& table, char const* name) {
    std::vector<Symbol*> out;
    // A fresh set stands before its first symbol, so Next has to come before Value.
    LookupSet set = table.Lookup(string(name));
    while (set.Next()) out.push_back(set.Value());
    return out;
  }
  static std::vector<Symbol*> InOrder(SymbolTable const& table) {
    std::vector<Symbol*> out;
    // The iterator locks the table while it lives. As a local it releases the lock on return, and
    // callers can add symbols afterwards.
    SymbolTableIterator it(&table);
    while (it.Next()) out.push_back(it.Value());
    return out;
  }
  // Generated names whose hash falls into one slot of a 17-slot index.
  static std::vector<std::string> NamesInSlot(uint32_t slot, size_t count) {
    // Tries n0, n1, n2 and so on, keeping the names whose hash modulo 17 equals the slot. They
    // collide only while the index still has its initial 17 slots, so a test using them must stay
    // below ten symbols.
    std::vector<std::string> names;
    for (int i = 0; names.size() < count; ++i) {
      std::string n = "n" + std::to_string(i);
      if (Symbol::Hash(string(n.c_str())) % 17 == slot) names.push_back(n);
    }
    return names;
  }
  // The symbol reads its line from the global position when it is constructed, so the line has to
  // be set before the new. It stays set for symbols created later.
  static TestSymbol* OnLine(char const* name, unsigned int line, int kind = -1) {
    gSourceLinePosition.mCurrentLine = line;
    return new TestSymbol(name, kind);
  }
};

TEST_F(SymbolTableTest, HashFoldsAsciiLettersOnly) {
  // Letters fold to upper case and each step computes hash * 31 + character: 'A' is 65 and 'B' is
  // 66, so 65 * 31 + 66 = 2081.
  EXPECT_EQ(Symbol::Hash(string("ab")), 2081u);
  EXPECT_EQ(Symbol::Hash(string("aB")), 2081u);
  EXPECT_EQ(Symbol::Hash(string("AB")), 2081u);
  EXPECT_EQ(Symbol::Hash(string("")), 0u);
  // Continues the sum above with 'C': 2081 * 31 + 67 = 64578.
  EXPECT_EQ(Symbol::Hash(string("abc")), 64578u);
  // As signed bytes these are -61 and -87, so -61 * 31 - 87 = -1978, which wraps to 4294965318 in
  // 32 unsigned bits. Reading them as unsigned would give another hash.
  EXPECT_EQ(Symbol::Hash(string("\xC3\xA9")), 4294965318u);  // bytes count as negative
  EXPECT_NE(Symbol::Hash(string("\xC3\xA9")), Symbol::Hash(string("\xC3\x89")));
  // These three characters lie between 'Z' and 'a' in ASCII, where a careless range test for
  // letters would change them.
  EXPECT_EQ(Symbol::Hash(string("[_]")), ((91u * 31 + 95) * 31 + 93));  // no folding here
}

TEST_F(SymbolTableTest, SymbolRecordsNameLineAndNoOwner) {
  TestSymbol* s = OnLine("Foo", 12);
  EXPECT_EQ(Text(s->Name()), "Foo");
  EXPECT_EQ(s->SourceLine(), 12u);
  EXPECT_EQ(s->SourceUnit(), nullptr);
  EXPECT_EQ(s->Owner(), nullptr);
  SymbolTable table;
  // Add also transfers ownership, which is why the tests do not delete the symbols they add.
  table.Add(s);
  EXPECT_EQ(s->Owner(), &table);
}

TEST_F(SymbolTableTest, LookupIgnoresCaseAndYieldsNewestFirst) {
  SymbolTable table;
  TestSymbol* a = new TestSymbol("x");
  TestSymbol* other = new TestSymbol("y");
  TestSymbol* b = new TestSymbol("X");
  table.Add(a);
  table.Add(other);
  table.Add(b);
  // Two orders exist side by side: the chain of one name runs newest first, while iteration over
  // the table follows the order of adding.
  EXPECT_EQ(Chain(table, "X"), (std::vector<Symbol*>{b, a}));
  EXPECT_EQ(Chain(table, "x"), (std::vector<Symbol*>{b, a}));
  EXPECT_EQ(InOrder(table), (std::vector<Symbol*>{a, other, b}));
  EXPECT_EQ(table.Count(), 3u);
  EXPECT_EQ(Chain(table, "Y"), (std::vector<Symbol*>{other}));
}

TEST_F(SymbolTableTest, NonAsciiNamesAreNotFolded) {
  SymbolTable table;
  TestSymbol* lower = new TestSymbol("caf\xC3\xA9");
  table.Add(lower);
  // The ASCII part still folds, so only the accented letter has to match byte for byte.
  EXPECT_EQ(Chain(table, "CAF\xC3\xA9"), (std::vector<Symbol*>{lower}));
  EXPECT_TRUE(Chain(table, "caf\xC3\x89").empty());
}

TEST_F(SymbolTableTest, MissingNameGivesAnEmptySetThatStaysEmpty) {
  SymbolTable table;
  table.Add(new TestSymbol("present"));
  // A missing name yields a usable empty set, so a caller can loop on Next without a separate
  // check.
  LookupSet set = table.Lookup(string("absent"));
  EXPECT_EQ(set.Value(), nullptr);
  EXPECT_FALSE(set.Next());
  EXPECT_EQ(set.Value(), nullptr);
  EXPECT_FALSE(set.Next());
  EXPECT_FALSE(set.Next());

  LookupSet found = table.Lookup(string("present"));
  EXPECT_EQ(found.Value(), nullptr);  // before the first step
  EXPECT_TRUE(found.Next());
  EXPECT_NE(found.Value(), nullptr);
  EXPECT_FALSE(found.Next());
  EXPECT_EQ(found.Value(), nullptr);
}

TEST_F(SymbolTableTest, CollidingNamesProbeToTheNextSlotWithWrapAround) {
  // Slot 16 is the last one, so the second and third names wrap to 0 and 1.
  std::vector<std::string> names = NamesInSlot(16, 4);
  SymbolTable table;
  std::vector<Symbol*> added;
  // Three symbols stay well below the growth limit, so the modulus remains 17 and the names really
  // collide.
  for (size_t i = 0; i < 3; ++i) {
    added.push_back(new TestSymbol(names[i].c_str()));
    table.Add(added.back());
  }
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Chain(table, names[i].c_str()), (std::vector<Symbol*>{added[i]}));
  // The fourth name also starts at slot 16. It meets different names in 16, 0 and 1, and the
  // search stops at the empty slot 2.
  EXPECT_TRUE(Chain(table, names[3].c_str()).empty());  // probe ends at a null slot

  // A second symbol of a probed name joins its chain, not a new slot.
  TestSymbol* again = new TestSymbol(names[1].c_str());
  // The search for this name has to compare names, not just slots: it passes the first name in
  // slot 16 and finds its own chain in slot 0.
  table.Add(again);
  EXPECT_EQ(Chain(table, names[1].c_str()), (std::vector<Symbol*>{again, added[1]}));
}

TEST_F(SymbolTableTest, IndexDoublesWhenMoreThanHalfFullOfSymbols) {
  SymbolTable table;
  EXPECT_EQ(table.IndexSize(), 17u);
  std::vector<std::string> names;
  std::vector<Symbol*> added;
  // Each pair of steps brackets one doubling. An add grows the index if the symbols already
  // present exceed half its size: the tenth add finds 9 of 17 and doubles to 34, while the
  // eighteenth finds 17 of 34, exactly half, and does not.
  struct {
    unsigned int symbols, size;
  } steps[] = {{9, 17}, {10, 34}, {18, 34}, {19, 68}, {35, 68}, {36, 136}, {69, 136}, {70, 272}};
  unsigned int n = 0;
  for (auto const& step : steps) {
    while (n < step.symbols) {
      names.push_back("sym" + std::to_string(n));
      added.push_back(new TestSymbol(names.back().c_str()));
      table.Add(added.back());
      ++n;
    }
    EXPECT_EQ(table.IndexSize(), step.size) << step.symbols << " symbols";
  }
  // The index has doubled four times by now, and a symbol's slot depends on the index size, so
  // each name is looked up again to prove that it was placed anew.
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(Chain(table, names[i].c_str()), (std::vector<Symbol*>{added[i]}));
  }
  EXPECT_EQ(InOrder(table), added);
}

TEST_F(SymbolTableTest, GrowthCountsSymbolsNotNames) {
  SymbolTable table;
  // Ten symbols of one name share a single chain, yet the tenth still doubles the index.
  std::vector<Symbol*> overloads;
  for (int i = 0; i < 10; ++i) {
    overloads.push_back(new TestSymbol("Run"));
    table.Add(overloads.back());
  }
  EXPECT_EQ(table.IndexSize(), 34u);
  std::vector<Symbol*> chain = Chain(table, "RUN");
  ASSERT_EQ(chain.size(), 10u);
  // Growth must move the chain as a whole; adding its symbols again one by one in the wrong
  // direction would reverse it.
  EXPECT_EQ(chain.front(), overloads.back());
  EXPECT_EQ(chain.back(), overloads.front());
}

// Hidden symbols keep their place in order and their owner, but no look-up
// finds them, a named symbol of the same text included, and the index grows
// with the named ones only.
TEST_F(SymbolTableTest, HiddenSymbolsStayInOrderOutOfTheIndex) {
  SymbolTable table;
  std::vector<Symbol*> order;
  Symbol* named = new TestSymbol("t");
  for (int i = 0; i < 40; ++i) {
    // Placing the named symbol in the middle puts hidden ones of the same text both before and
    // after it, so neither position may leak into the look-up.
    if (i == 20) {
      table.Add(named);
      order.push_back(named);
    }
    order.push_back(new TestSymbol("t"));
    table.AddHidden(order.back());
  }
  EXPECT_EQ(InOrder(table), order);
  EXPECT_EQ(Chain(table, "T"), (std::vector<Symbol*>{named}));
  // The count covers 40 hidden symbols and one named, while the index stays at 17 because it holds
  // just the one.
  EXPECT_EQ(table.Count(), 41u);
  EXPECT_EQ(table.IndexSize(), 17u);
  EXPECT_EQ(order[0]->Owner(), &table);
}

TEST_F(SymbolTableTest, AddRefusesWhileIteratingAndBadSymbols) {
  SymbolTable table;
  table.Add(new TestSymbol("a"));
  // Refused adds must leave this symbol without an owner, or the add after the block would fail.
  // Until that add the test owns it.
  TestSymbol* pending = new TestSymbol("b");
  {
    AssertCapture capture;
    SymbolTableIterator it(&table);
    EXPECT_THROW(table.Add(pending), AssertionFired);
    SymbolTableIterator copy(it);  // a copy holds its own lock
    EXPECT_THROW(table.Add(pending), AssertionFired);
  }
  // Both the iterator and its copy are gone here. A lock that the copy released without having
  // taken it, or the reverse, would show up in this block or in this add.
  table.Add(pending);  // all locks released
  EXPECT_EQ(table.Count(), 2u);

  AssertCapture capture;
  EXPECT_THROW(table.Add(nullptr), AssertionFired);
  EXPECT_THROW(table.Add(pending), AssertionFired);  // already owned
  SymbolTable other;
  EXPECT_THROW(other.Add(pending), AssertionFired);
  EXPECT_THROW(SymbolTableIterator(nullptr), AssertionFired);
  // The refused calls changed nothing in the table, so the two valid adds still make up the count.
  EXPECT_EQ(table.Count(), 2u);
}

TEST_F(SymbolTableTest, IteratorStartsOverAfterTheEnd) {
  SymbolTable table;
  TestSymbol* a = new TestSymbol("a");
  table.Add(a);
  SymbolTableIterator it(&table);
  EXPECT_TRUE(it.Next());
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(it.Value(), nullptr);
  // A call after the end begins a new pass, unlike LookupSet, which stays empty. A loop must
  // therefore stop at the first false.
  EXPECT_TRUE(it.Next());
  EXPECT_EQ(it.Value(), a);

  SymbolTable empty;
  SymbolTableIterator none(&empty);
  EXPECT_FALSE(none.Next());
}

TEST_F(SymbolTableTest, KindFiltersSkipOtherSymbols) {
  SymbolTable table;
  // The property is added between the methods below, so the filters have to skip symbols in the
  // middle of the order and not just at its ends.
  TestMethod* plain = new TestMethod("Open", TestMethod::Normal);
  TestMethod* event = new TestMethod("Opened", TestMethod::Event);
  TestMethod* virt = new TestMethod("Close", TestMethod::Vtable);
  TestSymbol* prop = new TestSymbol("Width", Symbol::kProperty);
  table.Add(plain);
  table.Add(prop);
  table.Add(event);
  table.Add(virt);

  TypeFilterIterator none(&table);
  EXPECT_FALSE(none.Next(Symbol::kModule));

  std::vector<TestMethod*> methods, events;
  // The second template argument picks the side: false yields methods other than events, true
  // yields events.
  DispatchSymbolIterator<TestMethod, false> mit(&table);
  while (mit.Next()) methods.push_back(mit.Value());
  DispatchSymbolIterator<TestMethod, true> eit(&table);
  while (eit.Next()) events.push_back(eit.Value());
  EXPECT_EQ(methods, (std::vector<TestMethod*>{plain, virt}));
  EXPECT_EQ(events, (std::vector<TestMethod*>{event}));

  KindSymbolIterator<TestSymbol, Symbol::kProperty> pit(&table);
  ASSERT_TRUE(pit.Next());
  EXPECT_EQ(pit.Value(), prop);
  EXPECT_FALSE(pit.Next());
}

TEST_F(SymbolTableTest, LookupDeclarationMatchesNameLineAndUnit) {
  // The units are declared before the table, so the table and the clones that point to them are
  // destroyed first.
  SourceUnitDependencyLink unitA(string("UnitA"), string("info"), nullptr);
  SourceUnitDependencyLink unitB(string("UnitB"), string(), &unitA);
  SymbolTable table;
  TestSymbol* direct = OnLine("Run", 5);
  TestSymbol* onOtherLine = OnLine("Run", 6);
  TestSymbol* protoA = OnLine("Draw", 9);
  TestSymbol* protoB = OnLine("Draw", 9);
  // A clone needs a source that has no unit yet, so the prototypes stay outside the table and are
  // deleted at the end of the test.
  TestSymbol* cloneA = new TestSymbol(*protoA, &unitA);
  TestSymbol* cloneB = new TestSymbol(*protoB, &unitB);
  table.Add(direct);
  table.Add(onOtherLine);
  table.Add(cloneA);
  table.Add(cloneB);

  // A symbol without a unit matches on name and line whatever unit name is passed, here "Anything"
  // and then an empty one.
  EXPECT_EQ(table.LookupDeclaration(string("run"), string("Anything"), 5), direct);
  EXPECT_EQ(table.LookupDeclaration(string("RUN"), string(), 6), onOtherLine);
  EXPECT_EQ(table.LookupDeclaration(string("Run"), string("UnitA"), 7), nullptr);
  // cloneB is newer and shares name and line with cloneA, so the unit name has to decide. It is
  // compared without regard to case.
  EXPECT_EQ(table.LookupDeclaration(string("Draw"), string("unita"), 9), cloneA);
  EXPECT_EQ(table.LookupDeclaration(string("Draw"), string("UnitB"), 9), cloneB);
  EXPECT_EQ(table.LookupDeclaration(string("Draw"), string("UnitC"), 9), nullptr);
  EXPECT_EQ(table.LookupDeclaration(string("Missing"), string("UnitA"), 9), nullptr);
  delete protoA;
  delete protoB;
}

TEST_F(SymbolTableTest, CloneCopiesNameHashAndLineButNotTheUnitOfItsSource) {
  SourceUnitDependencyLink unit(string("Lib"), string(), nullptr);
  TestSymbol* proto = OnLine("Thing", 3, Symbol::kConstant);
  TestSymbol clone(*proto, &unit);
  EXPECT_EQ(Text(clone.Name()), "Thing");
  EXPECT_EQ(clone.SourceLine(), 3u);
  EXPECT_EQ(clone.SourceUnit(), &unit);
  EXPECT_EQ(clone.Owner(), nullptr);
  TestSymbol unnamed(*proto, nullptr);
  EXPECT_EQ(unnamed.SourceUnit(), nullptr);

  AssertCapture capture;
  // The source already belongs to a unit, and cloning it again is refused even with a null target
  // unit. A clone is made from a symbol without one.
  EXPECT_THROW(TestSymbol(clone, nullptr), AssertionFired);
  EXPECT_THROW(SourceUnitDependencyLink(string(), string(), nullptr), AssertionFired);
  delete proto;
}

TEST_F(SymbolTableTest, LookupsTouchUnitsOnlyDuringACompile) {
  SourceUnitDependencyLink lookedUp(string("A"), string(), nullptr);
  SourceUnitDependencyLink filtered(string("B"), string(), nullptr);
  TestSymbol protoA("Alpha", Symbol::kConstant);
  TestSymbol protoB("Beta", Symbol::kConstant);
  SymbolTable table;
  table.Add(new TestSymbol(protoA, &lookedUp));
  table.Add(new TestSymbol(protoB, &filtered));
  table.Add(new TestSymbol("Gamma"));

  // Touching depends on the global context, so the first half is meaningful only if no earlier
  // test left one behind.
  ASSERT_EQ(gContext, nullptr);
  // The results are dropped on purpose; what counts is whether the walk marks the units.
  Chain(table, "Alpha");
  InOrder(table);
  EXPECT_FALSE(lookedUp.Touched());
  EXPECT_FALSE(filtered.Touched());

  {
    // Creating the context starts the compile and leaving the block ends it, which the check of
    // gContext after the block confirms.
    SrcContext context;
    // A look-up by name touches the unit of the symbol it yields and leaves the unit of "Beta"
    // alone.
    EXPECT_EQ(Chain(table, "alpha").size(), 1u);
    EXPECT_TRUE(lookedUp.Touched());
    EXPECT_FALSE(filtered.Touched());
    TypeFilterIterator it(&table);
    EXPECT_FALSE(it.Next(Symbol::kModule));  // met though filtered out
    EXPECT_TRUE(filtered.Touched());
  }
  EXPECT_EQ(gContext, nullptr);
}

TEST_F(SymbolTableTest, LookupDeclarationTouchesTheUnitsItWalks) {
  SourceUnitDependencyLink unit(string("U"), string(), nullptr);
  TestSymbol proto("Run");
  SymbolTable table;
  table.Add(new TestSymbol(proto, &unit));
  SrcContext context;
  // The unit name rules the symbol out, but the search had to step onto it to find that out, and
  // that step already marks the unit.
  EXPECT_EQ(table.LookupDeclaration(string("Run"), string("Other"), 0), nullptr);
  EXPECT_TRUE(unit.Touched());
}

TEST(SymbolTableDeathTest, DeletingASymbolThatATableOwnsEndsTheProcess) {
  // The statement runs in a child process, so the test program survives. The table still lists the
  // symbol when it is deleted, and the process ends with code 1; the empty pattern accepts any
  // error output.
  EXPECT_EXIT(
      {
        SymbolTable table;
        Symbol* s = new Symbol(string("x"));
        table.Add(s);
        delete s;
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
