// StringSet and the plain function interface over StringMap<unsigned long>.
#include "Universal/stringset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCapture.h"

namespace {

// Copies by Length(), so a zero byte inside the text does not cut it short.
std::string Std(string const& s) { return std::string(s.CString(), (size_t)s.Length()); }

// Walks the set in its own order and deletes the iterator before returning; one left open would
// make a later Clear() assert.
std::vector<std::string> Members(StringSet& set) {
  std::vector<std::string> out;
  StringSetIterator* it = set.NewIterator();
  string s;
  while (it->Next(s)) out.push_back(Std(s));
  delete it;
  return out;
}

using Keys = std::vector<std::string>;

TEST(StringSet, MembersIgnoreCaseAndKeepFirstOrder) {
  StringSet set;
  set.Add("b");
  set.Add("a");
  // Matches "b" without regard to case, so neither a third member nor the new spelling appears.
  set.Add("B");
  EXPECT_EQ((Keys{"b", "a"}), Members(set));
  EXPECT_TRUE(set.Contains("A"));
  EXPECT_FALSE(set.Contains("c"));

  // An absent key is accepted and changes nothing.
  set.Remove("zz");
  set.Remove("A");
  EXPECT_EQ((Keys{"b"}), Members(set));
  set.Clear();
  EXPECT_TRUE(Members(set).empty());
  set.Clear();
  set.Add("again");
  EXPECT_TRUE(set.Contains("AGAIN"));
}

TEST(StringSet, IteratorValueAndEnd) {
  StringSet set;
  set.Add("one");
  set.Add("two");
  StringSetIterator* it = set.NewIterator();
  EXPECT_EQ(0, it->Value().Length());
  ASSERT_TRUE(it->Next());
  EXPECT_EQ("one", Std(it->Value()));
  ASSERT_TRUE(it->Next());
  string s = "kept";
  // A step past the end returns false and leaves the argument alone, so s still reads "kept".
  EXPECT_FALSE(it->Next(s));
  EXPECT_EQ("kept", Std(s));
  EXPECT_EQ(0, it->Value().Length());
  delete it;
}

TEST(StringSet, ClearWithOpenIteratorAsserts) {
  AssertCapture capture;
  StringSet set;
  set.Add("x");
  StringSetIterator* it = set.NewIterator();
  // The assertion arrives as an exception before anything is removed, which is why "x" is still
  // found afterwards.
  EXPECT_THROW(set.Clear(), AssertionFired);
  EXPECT_TRUE(set.Contains("x"));
  delete it;
}

// The refcon carries the vector's address as a long. Returning false stops the walk after the
// first entry, so with three entries only one is recorded and iterateStringMap returns false.
bool Record(string key, unsigned long value, long refcon) {
  auto* seen = reinterpret_cast<std::vector<std::string>*>(refcon);
  seen->push_back(Std(key) + "=" + std::to_string(value));
  return false;
}

TEST(PlainStringMap, ForwardsToTheMap) {
  StringMap<unsigned long>* map = newStringMap();
  EXPECT_EQ(0ul, getStringMapEntry(map, "absent"));
  std::vector<std::string> seen;
  EXPECT_TRUE(iterateStringMap(map, Record, reinterpret_cast<long>(&seen)));
  EXPECT_TRUE(seen.empty());

  addStringMapEntry(map, "a", 1);
  addStringMapEntry(map, "b", 2);
  addStringMapEntry(map, "c", 3);
  // Replaces the value stored under "b", 2 becoming 20, and adds no entry.
  addStringMapEntry(map, "B", 20);
  EXPECT_EQ(20ul, getStringMapEntry(map, "b"));
  EXPECT_FALSE(iterateStringMap(map, Record, reinterpret_cast<long>(&seen)));
  EXPECT_EQ(1u, seen.size());

  StringMapIterator<unsigned long>* it = getStringMapIterator(map);
  EXPECT_EQ(0ul, smIteratorValue(it));
  EXPECT_EQ(0, smIteratorKey(it).Length());
  ASSERT_TRUE(smIteratorNext(it));
  ASSERT_TRUE(smIteratorNext(it));
  EXPECT_EQ("b", Std(smIteratorKey(it)));
  // Removes the entry the iterator stands on, "b"; the next step still goes on to "c".
  smIteratorDelete(it);
  ASSERT_TRUE(smIteratorNext(it));
  EXPECT_EQ("c", Std(smIteratorKey(it)));
  EXPECT_EQ(3ul, smIteratorValue(it));
  EXPECT_FALSE(smIteratorNext(it));
  EXPECT_EQ(0ul, getStringMapEntry(map, "b"));
  smDisposeIterator(it);

  deleteStringMapEntry(map, "A");
  EXPECT_EQ(1u, map->Count());
  getStringMapIterator(map);  // left for the map to delete
  disposeStringMap(map);
  disposeStringMap(nullptr);
  smDisposeIterator(nullptr);
}

}  // namespace
