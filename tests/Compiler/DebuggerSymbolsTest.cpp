// Debug symbol tables: record and table cloning, the name index, inheritance,
// static placement, the merge of module data and the linked program's debug
// symbols.
#include "Compiler/DebuggerSymbols.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/FunctionBlock.h"
#include "support/AssertCapture.h"

namespace {

// Makes a record with storage, always typed "Int32" and 4 bytes long. The caller owns it until a
// table takes it through AddEntry.
DebuggerSymbol* Stored(char const* name, uint32_t storageClass, uint32_t offset = 0,
                       char const* linkName = "") {
  DebuggerSymbol* s = DebuggerSymbol::New();
  s->mName = name;
  s->mTypeName = "Int32";
  s->mStorageClass = storageClass;
  s->mOffset = offset;
  s->mSize = 4;
  s->mLinkName = linkName;
  return s;
}

// Makes a record that is read through a getter. Its storage class stays at the default 0, the same
// number that marks a static, so code looking for statics has to test mIsComputed too.
DebuggerSymbol* Computed(char const* name, char const* getter) {
  DebuggerSymbol* s = DebuggerSymbol::New();
  s->mName = name;
  s->mIsComputed = true;
  s->mGetterLinkName = getter;
  s->mPropertyOffset = 12;
  return s;
}

// Lists the names in table order, shadowed duplicates included, because it goes by position and
// not through the name index.
std::vector<std::string> Names(DebuggerSymbolTable const* table) {
  std::vector<std::string> names;
  for (unsigned long i = 0; i < table->Count(); ++i) names.push_back(table->Item(i)->mName.CString());
  return names;
}

using TablePtr = std::unique_ptr<DebuggerSymbolTable>;

// The record is filled with the fields of both kinds and cloned twice, with only mIsComputed
// changed in between. That flag alone decides which group of fields is carried over.
TEST(DebuggerSymbol, CloneCarriesOnlyTheFieldsOfItsKind) {
  DebuggerSymbol computed;
  computed.mName = "p";
  computed.mTypeName = "String";
  computed.mLinkName = "C.p";
  computed.mIsComputed = true;
  computed.mGetterLinkName = "C.p.Get";
  computed.mPropertyOffset = 7;
  computed.mStorageClass = 2;  // storage fields of a computed record are not its own
  computed.mOffset = 9;
  computed.mSize = 4;
  computed.mIsReference = true;
  // Clone hands back a new record that belongs to the caller, so it goes straight into an owning
  // pointer.
  std::unique_ptr<DebuggerSymbol> c(DebuggerSymbol::Clone(&computed));
  EXPECT_STREQ("p", c->mName.CString());
  EXPECT_STREQ("String", c->mTypeName.CString());
  EXPECT_STREQ("C.p", c->mLinkName.CString());
  EXPECT_TRUE(c->mIsComputed);
  EXPECT_STREQ("C.p.Get", c->mGetterLinkName.CString());
  EXPECT_EQ(7u, c->mPropertyOffset);
  EXPECT_EQ(0u, c->mStorageClass);
  EXPECT_EQ(0u, c->mOffset);
  EXPECT_EQ(0u, c->mSize);
  EXPECT_FALSE(c->mIsReference);

  // The same record now counts as stored: the getter name and the property offset 7 are left
  // behind, and class 2, offset 9, size 4 and the reference flag come across.
  computed.mIsComputed = false;
  std::unique_ptr<DebuggerSymbol> s(DebuggerSymbol::Clone(&computed));
  EXPECT_FALSE(s->mIsComputed);
  EXPECT_EQ(0, s->mGetterLinkName.Length());
  EXPECT_EQ(0u, s->mPropertyOffset);
  EXPECT_EQ(2u, s->mStorageClass);
  EXPECT_EQ(9u, s->mOffset);
  EXPECT_EQ(4u, s->mSize);
  EXPECT_TRUE(s->mIsReference);
}

TEST(DebuggerSymbolTable, LookupIgnoresCaseAndTheLastOfANameWins) {
  TablePtr table(DebuggerSymbolTable::New("Main.Run"));
  EXPECT_STREQ("Main.Run", table->Name().CString());
  DebuggerSymbol* first = Stored("count", 1, 0);
  DebuggerSymbol* second = Stored("Count", 1, 4);  // shadows the first; both freed with the table
  table->AddEntry(first);
  table->AddEntry(Stored("x", 1, 8));
  table->AddEntry(second);
  // All three symbols count, although two share a name when case is ignored.
  EXPECT_EQ(3u, table->Count());
  // The index does not exist until the first lookup by name, which builds it from the symbols
  // present at that moment.
  EXPECT_FALSE(table->HasIndex());
  DebuggerSymbol* found = nullptr;
  ASSERT_TRUE(table->GetEntry("COUNT", found));
  EXPECT_EQ(second, found);
  EXPECT_TRUE(table->HasIndex());
  EXPECT_FALSE(table->GetEntry("y", found));
  EXPECT_EQ(second, found);  // untouched by a miss

  StringMapIterator<DebuggerSymbol*>* it = table->NewIterator();
  std::vector<std::string> keys;
  while (it->Next()) keys.push_back(it->Key().CString());
  // The caller may delete an iterator before the table goes; one that is not deleted is freed
  // along with the index.
  delete it;
  // Two keys stand for three symbols. The key reads "count" even though the symbol it leads to was
  // added as "Count".
  EXPECT_EQ((std::vector<std::string>{"count", "x"}), keys);
  table->NewIterator();  // left open: the table's index deletes it
}

TEST(DebuggerSymbolTable, NoSymbolsJoinOnceTheIndexExists) {
  AssertCapture capture;
  TablePtr table(DebuggerSymbolTable::New("t"));
  table->AddEntry(Stored("a", 1));
  DebuggerSymbol* found = nullptr;
  // Called only for its side effect: this lookup builds the index and so closes the table to new
  // symbols.
  table->GetEntry("a", found);
  // The refused AddEntry does not take ownership, so the record stays with this pointer and is
  // freed once.
  std::unique_ptr<DebuggerSymbol> late(Stored("b", 1));
  EXPECT_THROW(table->AddEntry(late.get()), AssertionFired);
  TablePtr other(DebuggerSymbolTable::New("o"));
  other->AddEntry(Stored("c", 1));
  EXPECT_THROW(table->Merge(other.get()), AssertionFired);
  EXPECT_THROW(table->Inherit(other.get()), AssertionFired);
  EXPECT_EQ(1u, table->Count());
  // The refused Merge and Inherit leave their source complete: nothing has been moved out before
  // the check.
  EXPECT_EQ(1u, other->Count());

  // Has no index yet, so the null arguments alone must set off the assertions.
  TablePtr fresh(DebuggerSymbolTable::New("f"));
  EXPECT_THROW(fresh->AddEntry(nullptr), AssertionFired);
  EXPECT_THROW(fresh->Inherit(nullptr), AssertionFired);
  EXPECT_THROW(fresh->Merge(nullptr), AssertionFired);
}

TEST(DebuggerSymbolTable, InheritAppendsIndependentClonesInOrder) {
  TablePtr parent(DebuggerSymbolTable::New("A"));
  parent->AddEntry(Stored("a1", 2, 0));
  parent->AddEntry(Computed("a2", "A.a2.Get"));
  TablePtr child(DebuggerSymbolTable::New("B"));
  child->AddEntry(Stored("b1", 2, 8));
  // Appends to the child's own symbols, so these keep the front positions.
  child->Inherit(parent.get());
  EXPECT_EQ((std::vector<std::string>{"b1", "a1", "a2"}), Names(child.get()));
  EXPECT_NE(parent->Item(0), child->Item(1));
  EXPECT_STREQ("A.a2.Get", child->Item(2)->mGetterLinkName.CString());
  // A change to the parent after inheriting must not show in the child, which holds its own copy
  // with the offset still 0.
  parent->Item(0)->mOffset = 99;
  EXPECT_EQ(0u, child->Item(1)->mOffset);

  // Inheriting from itself copies each symbol once.
  parent->Inherit(parent.get());
  // Two symbols become four. The walk has to stop at the count it started with, since the table
  // grows while it is being read.
  EXPECT_EQ((std::vector<std::string>{"a1", "a2", "a1", "a2"}), Names(parent.get()));
}

TEST(DebuggerSymbolTable, MergeMovesTheSymbolsAndEmptiesTheSource) {
  TablePtr target(DebuggerSymbolTable::New("t"));
  target->AddEntry(Stored("a", 1));
  TablePtr source(DebuggerSymbolTable::New("s"));
  DebuggerSymbol* moved = Stored("b", 1);
  source->AddEntry(moved);
  source->AddSubtable(DebuggerSymbolTable::New("sub"));
  target->Merge(source.get());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names(target.get()));
  // The very same record changes owner, unlike with Inherit, which makes clones.
  EXPECT_EQ(moved, target->Item(1));
  // The source must let go of the moved symbols, or both tables would free them.
  EXPECT_EQ(0u, source->Count());
  // Only symbols move; subtables remain with the source.
  EXPECT_EQ(1u, source->mSubtables.size());
  // Merged into itself: nothing changes owner, nothing is freed twice.
  target->Merge(target.get());
  EXPECT_EQ(2u, target->Count());
}

TEST(DebuggerSymbolTable, CloneIsDeep) {
  TablePtr table(DebuggerSymbolTable::New("Main"));
  table->mUnitName = "unit";
  table->mStartLine = 3;
  table->mEndLine = 9;
  table->mSuperclassName = "Base";
  table->AddEntry(Stored("g", 0, 0, "Main.g"));
  DebuggerSymbolTable* inner = DebuggerSymbolTable::New("Main.Inner");
  inner->AddEntry(Stored("h", 0, 0, "Main.Inner.h"));
  // A second level of nesting, so that copying only the direct subtables would not be enough.
  inner->AddSubtable(DebuggerSymbolTable::New("Main.Inner.Deep"));
  table->AddSubtable(inner);

  TablePtr copy(table->Clone());
  EXPECT_STREQ("Main", copy->Name().CString());
  EXPECT_STREQ("unit", copy->mUnitName.CString());
  EXPECT_EQ(3u, copy->mStartLine);
  EXPECT_EQ(9u, copy->mEndLine);
  EXPECT_STREQ("Base", copy->mSuperclassName.CString());
  ASSERT_EQ(1u, copy->Count());
  EXPECT_NE(table->Item(0), copy->Item(0));
  ASSERT_EQ(1u, copy->mSubtables.size());
  DebuggerSymbolTable* innerCopy = copy->mSubtables[0];
  EXPECT_NE(inner, innerCopy);
  EXPECT_STREQ("Main.Inner.h", innerCopy->Item(0)->mLinkName.CString());
  ASSERT_EQ(1u, innerCopy->mSubtables.size());
  EXPECT_STREQ("Main.Inner.Deep", innerCopy->mSubtables[0]->Name().CString());
  // Freed before the last check, so any record or subtable still shared with the copy would be
  // read after its release.
  table.reset();  // the copy outlives the original
  EXPECT_STREQ("h", innerCopy->Item(0)->mName.CString());
}

TEST(DebuggerSymbolTable, AdjustPlacesStaticsAndDropsUnplacedOnes) {
  TablePtr table(DebuggerSymbolTable::New("M"));
  table->AddEntry(Stored("placed", 0, 0, "M.placed"));
  table->AddEntry(Stored("stack", 1, 4, "M.stack"));
  table->AddEntry(Stored("lost", 0, 0, "M.lost"));
  table->AddEntry(Stored("field", 2, 8, "M.field"));
  // A structure field is not a static either and keeps its offset of 12, although its link name is
  // not in the map.
  table->AddEntry(Stored("member", kDebugStructureFieldStorage, 12, "M.member"));
  DebuggerSymbol* computed = Computed("prop", "M.prop.Get");  // storage class 0, but computed
  computed->mLinkName = "M.prop";
  table->AddEntry(computed);
  table->AddEntry(Stored("second", 0, 0, "m.SECOND"));
  DebuggerSymbolTable* nested = DebuggerSymbolTable::New("M.N");
  nested->AddEntry(Stored("inner", 0, 0, "M.N.inner"));
  // Missing from the map, so it must disappear from the subtable: the placement goes down into
  // nested tables.
  nested->AddEntry(Stored("gone", 0, 0, "M.N.gone"));
  table->AddSubtable(nested);

  StringMap<unsigned int> offsets;
  offsets.AddEntry("M.placed", 16);
  offsets.AddEntry("M.second", 24);  // link names match without regard to case
  offsets.AddEntry("M.N.inner", 32);
  offsets.AddEntry("M.stack", 40);   // only static symbols are placed
  table->AdjustStaticSymbols(offsets);
  // "lost" is the only one removed, and the others keep their order, which moves "second" from
  // index 6 to 5.
  EXPECT_EQ((std::vector<std::string>{"placed", "stack", "field", "member", "prop", "second"}),
            Names(table.get()));
  EXPECT_EQ(16u, table->Item(0)->mOffset);
  // The map offers 40 for this link name, but a stack variable keeps its own offset of 4.
  EXPECT_EQ(4u, table->Item(1)->mOffset);
  EXPECT_EQ(24u, table->Item(5)->mOffset);
  EXPECT_EQ((std::vector<std::string>{"inner"}), Names(nested));
  EXPECT_EQ(32u, nested->Item(0)->mOffset);

  // An empty map drops every stored static and keeps the rest.
  table->AdjustStaticSymbols(StringMap<unsigned int>());
  // "placed" and "second" go as well, despite the offsets they received earlier: each call judges
  // the statics by the map it is given.
  EXPECT_EQ((std::vector<std::string>{"stack", "field", "member", "prop"}), Names(table.get()));
  // The subtable remains in place, merely without symbols.
  EXPECT_EQ(0u, nested->Count());
}

TEST(DebuggerSymbolTable, AdjustAfterALookupKeepsTheIndexTrue) {
  TablePtr table(DebuggerSymbolTable::New("M"));
  table->AddEntry(Stored("g", 0, 0, "M.g"));
  table->AddEntry(Stored("g", 1, 4, "M.g2"));  // shadows the static one
  table->AddEntry(Stored("h", 0, 0, "M.h"));
  DebuggerSymbol* found = nullptr;
  // Builds the index, which now refers to records that the next call removes.
  ASSERT_TRUE(table->GetEntry("h", found));
  table->AdjustStaticSymbols(StringMap<unsigned int>());
  // An index left as it was would still lead to the removed record. The lookup has to miss
  // instead.
  EXPECT_FALSE(table->GetEntry("h", found));
  // One "g" is dropped and the other stays, so the name must still be found and lead to the
  // surviving stack variable.
  ASSERT_TRUE(table->GetEntry("g", found));
  EXPECT_EQ(1u, found->mStorageClass);
}

TEST(DebuggerEnum, CloneCopiesNameSizeAndValues) {
  DebuggerEnum e;
  e.mName = "Colors";
  e.mUnused = "x";
  e.mElementSize = 8;
  e.AddValue("Red", -1);
  e.AddValue("Big", 1LL << 40);
  std::unique_ptr<DebuggerEnum> c(e.Clone());
  EXPECT_STREQ("Colors", c->mName.CString());
  // This member is not carried over by Clone, which leaves it empty in the copy.
  EXPECT_EQ(0, c->mUnused.Length());
  EXPECT_EQ(8u, c->mElementSize);
  ASSERT_EQ(2u, c->mValues.size());
  EXPECT_STREQ("Big", c->mValues[1].mName.CString());
  // A value of 2^40 would be lost if enum values were stored in 32 bits.
  EXPECT_EQ(1LL << 40, c->mValues[1].mValue);
  EXPECT_EQ(-1, c->mValues[0].mValue);
}

// Module data with one entry of every kind; tables named as their keys.
void Fill(DebuggerCodeModuleData& data, char const* suffix) {
  // The suffix separates or joins two sets of data: different suffixes give entries that add up in
  // a merge, and equal ones give names that collide.
  std::string s(suffix);
  DebuggerSymbolTable* local = DebuggerSymbolTable::New(("Run" + s).c_str());
  local->AddEntry(Stored("i", 1));
  data.AddLocalTable(local);
  DebuggerSymbolTable* cls = DebuggerSymbolTable::New(("C" + s).c_str());
  cls->AddEntry(Stored("f", 2, 0));
  // The key is taken from the table itself. Merge insists that a class table has a name, so this
  // one is never left blank.
  data.AddClassTable(cls->Name(), cls);
  data.AddStructTable(("S" + s).c_str(), DebuggerSymbolTable::New(("S" + s).c_str()));
  data.AddModuleTable(("M" + s).c_str(), DebuggerSymbolTable::New(("M" + s).c_str()));
  DebuggerEnum* e = new DebuggerEnum();
  e->mName = ("E" + s).c_str();
  e->mElementSize = 4;
  data.AddEnum(e->mName, e);
  data.AddDelegateTable(("D" + s).c_str(), DebuggerSymbolTable::New(("D" + s).c_str()));
}

TEST(DebuggerCodeModuleData, MergeAddsDeepCopiesAndLeavesTheSourceAlone) {
  DebuggerCodeModuleData target;
  EXPECT_TRUE(target.IsEmpty());
  Fill(target, "1");
  DebuggerCodeModuleData source;
  Fill(source, "2");
  target.Merge(&source);

  EXPECT_EQ(2u, target.localSymbols.size());
  // Locals are kept in a list and not by name, so the copy from the source is appended at index 1.
  EXPECT_NE(source.localSymbols[0], target.localSymbols[1]);
  EXPECT_STREQ("Run2", target.localSymbols[1]->Name().CString());
  // Lets one loop check the four maps of tables. The keys are in lower case while Fill uses
  // capitals, so the lookups also depend on case being ignored.
  struct Map {
    StringMap<DebuggerSymbolTable*>* target;
    StringMap<DebuggerSymbolTable*>* source;
    char const* key;
  } maps[] = {{&target.classSymbols, &source.classSymbols, "c2"},
              {&target.structSymbols, &source.structSymbols, "s2"},
              {&target.moduleSymbols, &source.moduleSymbols, "m2"},
              {&target.delegateSymbols, &source.delegateSymbols, "d2"}};
  for (Map const& m : maps) {
    EXPECT_EQ(2u, m.target->Count()) << m.key;
    DebuggerSymbolTable* mine = nullptr;
    DebuggerSymbolTable* theirs = nullptr;
    ASSERT_TRUE(m.target->GetEntry(m.key, mine)) << m.key;
    ASSERT_TRUE(m.source->GetEntry(m.key, theirs)) << m.key;
    // The target must hold a copy, since both sets of data free their own tables at the end of the
    // test.
    EXPECT_NE(theirs, mine) << m.key;
    EXPECT_EQ(1u, m.source->Count()) << m.key;
  }
  DebuggerEnum* e = nullptr;
  ASSERT_TRUE(target.enumSymbols.GetEntry("E2", e));
  DebuggerEnum* theirs = nullptr;
  source.enumSymbols.GetEntry("E2", theirs);
  EXPECT_NE(theirs, e);
  EXPECT_EQ(1u, source.localSymbols.size());
}

TEST(DebuggerCodeModuleData, MergeReplacesTablesOfTheSameName) {
  DebuggerCodeModuleData target;
  Fill(target, "");
  DebuggerCodeModuleData source;
  // Shares its name with the class table from Fill but has other symbols, so the result shows
  // whether tables are replaced or combined.
  DebuggerSymbolTable* newer = DebuggerSymbolTable::New("C");
  newer->AddEntry(Stored("g", 2, 4));
  newer->AddEntry(Stored("h", 2, 8));
  source.AddClassTable("C", newer);
  DebuggerEnum* e = new DebuggerEnum();
  e->mName = "E";
  e->mElementSize = 8;
  source.AddEnum("E", e);
  target.Merge(&source);  // the replaced table and enum are freed
  DebuggerSymbolTable* found = nullptr;
  ASSERT_TRUE(target.classSymbols.GetEntry("C", found));
  // The old field "f" is gone: a table of the same name is replaced as a whole, not joined symbol
  // by symbol.
  EXPECT_EQ((std::vector<std::string>{"g", "h"}), Names(found));
  EXPECT_EQ(1u, target.classSymbols.Count());
  DebuggerEnum* value = nullptr;
  ASSERT_TRUE(target.enumSymbols.GetEntry("E", value));
  EXPECT_EQ(8u, value->mElementSize);

  // Into itself: locals are copied once, named entries replaced by their copies.
  target.Merge(&target);
  // The single local table from Fill has become two. A copy loop that followed the growing list
  // would not end.
  EXPECT_EQ(2u, target.localSymbols.size());
  // Looked up again because the merge replaced the table, so the earlier pointer no longer refers
  // to a live one.
  ASSERT_TRUE(target.classSymbols.GetEntry("C", found));
  EXPECT_EQ(2u, found->Count());
}

TEST(DebuggerCodeModuleData, MergeRefusesANullSourceAndAnUnnamedClassTable) {
  AssertCapture capture;
  DebuggerCodeModuleData target;
  EXPECT_THROW(target.Merge(nullptr), AssertionFired);
  DebuggerCodeModuleData source;
  // The key is filled in but the table's own name is empty, and it is the name that Merge checks
  // for class tables.
  source.AddClassTable("key", DebuggerSymbolTable::New(""));
  EXPECT_THROW(target.Merge(&source), AssertionFired);
  // The check comes before the insertion, so the refused table leaves no entry behind.
  EXPECT_EQ(0u, target.classSymbols.Count());
  // Structure tables need no name.
  DebuggerCodeModuleData structs;
  structs.AddStructTable("key", DebuggerSymbolTable::New(""));
  target.Merge(&structs);
  EXPECT_EQ(1u, target.structSymbols.Count());
}

TEST(DebuggerCodeModuleData, ModuleMakesItsDebugDataOnceAndDeletesIt) {
  CodeModule module;
  // DebugData only reports what is there and creates nothing; ModuleDebugData creates the data on
  // its first call and returns the same object afterwards.
  EXPECT_EQ(nullptr, module.DebugData());
  DebuggerCodeModuleData* data = ModuleDebugData(&module);
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(data, ModuleDebugData(&module));
  Fill(*data, "");  // freed with the module
}

TEST(DebuggerSymbols, RecordsEachFunctionsRangeLineTableAndDebugWord) {
  Ref<DebuggerSymbols> symbols = DebuggerSymbols::New();
  EXPECT_EQ(1, symbols.RefCount());
  FunctionBlock first(0);
  first.mName = "A";
  first.SetLength(10);
  first.mLineIndex.AddEntry(0, 1);
  first.mLineIndex.AddEntry(6, 2);
  FunctionBlock second(0);
  second.mName = "B";
  second.SetLength(8);
  second.mLineIndex.AddEntry(0, 5);
  second.mLineIndex.AddEntry(3, 7);
  second.mDebugWord = 40;
  symbols->RecordFunction(&first, 0);
  // The second function is placed at 10, right behind the 10 bytes of the first.
  symbols->RecordFunction(&second, 10);

  LinkedContainerEntry range;
  ASSERT_TRUE(symbols->functionRanges.GetEntry("b", range));
  EXPECT_EQ(10u, range.offset);
  EXPECT_EQ(8u, range.length);
  CodeOffsetToLineIndex* lines = nullptr;
  ASSERT_TRUE(symbols->lineTables.GetEntry("B", lines));
  // The line table is a clone, so the linked symbols do not depend on the function block staying
  // alive.
  EXPECT_NE(&second.mLineIndex, lines);
  // Offsets stay relative to the function; the range gives the linked place.
  unsigned int offset = 0;
  ASSERT_TRUE(lines->LookupOffset(7, &offset));
  EXPECT_EQ(3u, offset);
  EXPECT_EQ(13u, range.offset + offset);
  unsigned int word = 0;
  ASSERT_TRUE(symbols->frameOffsets.mMap.GetEntry("B", word));
  EXPECT_EQ(40u, word);

  // A function of the same name again replaces (and frees) the earlier clone.
  symbols->RecordFunction(&second, 30);
  // Still two line tables, "A" and "B", since the name is the key. The recorded range moves with
  // the repeated call, from 10 to 30.
  EXPECT_EQ(2u, symbols->lineTables.Count());
  symbols->functionRanges.GetEntry("B", range);
  EXPECT_EQ(30u, range.offset);
}

TEST(DebuggerSymbols, FinishLinkMergesThenPlacesStaticsOutsideStructures) {
  Ref<DebuggerSymbols> symbols = DebuggerSymbols::New();
  // Has to be filled before FinishLink, which drops each stored static that has no offset here.
  // Only "M.g" is given one.
  symbols->staticOffsets.AddEntry("M.g", 8);
  DebuggerCodeModuleData module;
  DebuggerSymbolTable* mod = DebuggerSymbolTable::New("M");
  mod->AddEntry(Stored("g", 0, 0, "M.g"));
  mod->AddEntry(Stored("unplaced", 0, 0, "M.u"));
  module.AddModuleTable("M", mod);
  DebuggerSymbolTable* cls = DebuggerSymbolTable::New("C");
  cls->AddEntry(Stored("shared", 0, 0, "C.shared"));
  cls->AddEntry(Stored("field", 2, 4, "C.field"));
  module.AddClassTable("C", cls);
  DebuggerSymbolTable* local = DebuggerSymbolTable::New("Run");
  local->AddEntry(Stored("st", 0, 0, "Run.st"));
  local->AddEntry(Stored("i", 1, 0, "Run.i"));
  module.AddLocalTable(local);
  DebuggerSymbolTable* st = DebuggerSymbolTable::New("S");
  st->AddEntry(Stored("odd", 0, 0, "S.odd"));  // structure tables are not placed
  module.AddStructTable("S", st);

  // Merges the module's data first and then places the statics in the merged copies. The other way
  // round, the new tables would miss their offsets.
  symbols->FinishLink(&module);
  DebuggerCodeModuleData& data = symbols->mModuleData;
  DebuggerSymbolTable* t = nullptr;
  ASSERT_TRUE(data.moduleSymbols.GetEntry("M", t));
  EXPECT_EQ((std::vector<std::string>{"g"}), Names(t));
  EXPECT_EQ(8u, t->Item(0)->mOffset);
  ASSERT_TRUE(data.classSymbols.GetEntry("C", t));
  // The shared property has no linked offset and is dropped, while the instance field has storage
  // class 2 and is left alone.
  EXPECT_EQ((std::vector<std::string>{"field"}), Names(t));
  ASSERT_EQ(1u, data.localSymbols.size());
  // Local tables are placed as well: the static "st" goes for lack of an offset, and the stack
  // variable stays.
  EXPECT_EQ((std::vector<std::string>{"i"}), Names(data.localSymbols[0]));
  ASSERT_TRUE(data.structSymbols.GetEntry("S", t));
  EXPECT_EQ(1u, t->Count());
  EXPECT_EQ(2u, mod->Count());  // the module's own data is untouched
}

}  // namespace
