// StringMap / StringMapCase / StringMapIterator: key rules, growth,
// insertion-order iteration and deletion while iterators are open.
#include "Universal/stringmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AssertCapture.h"
#include "support/LiveCounted.h"

namespace {

// The explicit length lets a key contain zero bytes. The tag is set after the bytes and only
// labels them, so the same bytes can be tried under different encodings.
string Bytes(char const* p, unsigned int n, unsigned long tag) {
  string s;
  s.ConstructFromBuffer(p, n);
  s.SetEncoding(tag);
  return s;
}

// Copies by length rather than up to the first zero byte, so embedded zeros survive into the
// comparison.
std::string Std(string const& s) { return std::string(s.CString(), (size_t)s.Length()); }

// Lists the keys in insertion order. The iterator is the caller's to delete, and leaving it open
// would make a later DeleteAll on the map assert.
template <typename T>
std::vector<std::string> KeysInOrder(StringMap<T>& map) {
  std::vector<std::string> keys;
  StringMapIterator<T>* it = map.NewIterator();
  while (it->Next()) keys.push_back(Std(it->Key()));
  delete it;
  return keys;
}

using Keys = std::vector<std::string>;

// The hash multiplies by 31 and adds each byte, folding letters to upper case if asked: "ABC"
// gives (65 * 31 + 66) * 31 + 67 = 64578, and unfolded "abc" gives 96354. For C3 A9 the signed
// bytes are -61 and -87, so -61 * 31 - 87 = -1978, which wraps to 4294965318.
TEST(StringMapHash, MatchesTheFoldingRule) {
  EXPECT_EQ(64578u, StringMapHash("abc", 3, true));
  EXPECT_EQ(64578u, StringMapHash("ABC", 3, true));
  EXPECT_EQ(64578u, StringMapHash("Abc", 3, true));
  EXPECT_EQ(96354u, StringMapHash("abc", 3, false));
  // Bytes from 0x80 count as negative values.
  EXPECT_EQ(4294965318u, StringMapHash("\xC3\xA9", 2, true));

  StringMap<int> map;
  StringMapCase<int> caseMap;
  // A new map has 256 bins, and the index is the hash modulo that count: 64578 % 256 = 66, and
  // 96354 % 256 = 98 without folding.
  EXPECT_EQ(66u, map.hashString("abc"));
  EXPECT_EQ(66u, map.hashString("aBC"));
  EXPECT_EQ(98u, caseMap.hashString("abc"));
}

TEST(StringMap, NewMapIsEmptyAndHarmless) {
  StringMap<int> map;
  int v = 7;
  EXPECT_EQ(0u, map.Count());
  EXPECT_FALSE(map.GetEntry("x", v));
  // A failed look-up leaves the caller's variable untouched.
  EXPECT_EQ(7, v);
  EXPECT_FALSE(map.HasEntry("x"));
  map.DeleteEntry("x");
  map.DeleteAll();
  EXPECT_EQ(0u, map.Count());
  EXPECT_TRUE(KeysInOrder(map).empty());
}

// One row of the matching table: two keys, and whether each kind of map takes them for the same
// entry.
struct KeyPair {
  char const* name;
  string a, b;
  bool sameInMap, sameInCase;
};

TEST(StringMap, KeyMatchingTable) {
  string const utf8Abc = Bytes("abc", 3, kEncodingUTF8);
  // Length counts, so a trailing zero byte makes another key. The folding map ignores the untagged
  // label on plain ASCII, while the case map tells it from UTF-8. MacRoman 8E is converted to C3
  // A9 before comparing, so both maps match it. "[" and "{" differ by 0x20 just as "A" and "a" do,
  // which catches folding done by masking that bit without checking for a letter.
  KeyPair const cases[] = {
      {"upper/lower", "Foo", "FOO", true, false},
      {"identical", "Foo", "Foo", true, true},
      {"embedded zero, case differs", Bytes("a\0b", 3, kEncodingUTF8),
       Bytes("A\0B", 3, kEncodingUTF8), true, false},
      {"embedded zero, tail differs", Bytes("a\0b", 3, kEncodingUTF8),
       Bytes("a\0c", 3, kEncodingUTF8), false, false},
      {"trailing zero byte", "ab", Bytes("ab\0", 3, kEncodingUTF8), false, false},
      {"untagged vs UTF-8", Bytes("abc", 3, kEncodingUnknown), utf8Abc, true, false},
      {"MacRoman e-acute vs UTF-8", Bytes("\x8E", 1, kEncodingMacRoman),
       Bytes("\xC3\xA9", 2, kEncodingUTF8), true, true},
      {"non-ASCII not folded", Bytes("\xC3\xA9", 2, kEncodingUTF8),
       Bytes("\xC3\x89", 2, kEncodingUTF8), false, false},
      {"letters only fold", "[", "{", false, false},
  };
  for (KeyPair const& c : cases) {
    SCOPED_TRACE(c.name);
    StringMap<int> map;
    StringMapCase<int> caseMap;
    map.AddEntry(c.a, 1);
    map.AddEntry(c.b, 2);
    caseMap.AddEntry(c.a, 1);
    caseMap.AddEntry(c.b, 2);
    EXPECT_EQ(c.sameInMap ? 1u : 2u, map.Count());
    EXPECT_EQ(c.sameInCase ? 1u : 2u, caseMap.Count());
    int v = 0;
    ASSERT_TRUE(map.GetEntry(c.a, v));
    // If the keys match, the second add replaced the first one's value, so looking up a yields 2;
    // otherwise a still has its own 1.
    EXPECT_EQ(c.sameInMap ? 2 : 1, v);
    ASSERT_TRUE(caseMap.GetEntry(c.a, v));
    EXPECT_EQ(c.sameInCase ? 2 : 1, v);
    // Equal keys must also hash alike, or look-ups would miss.
    if (c.sameInMap) {
      EXPECT_EQ(map.hashString(c.a.GetUTF8String()), map.hashString(c.b.GetUTF8String()));
    }
  }
}

TEST(StringMap, ReplacingKeepsFirstSpellingPlaceAndCount) {
  StringMap<int> map;
  map.AddEntry("Foo", 1);
  map.AddEntry("bar", 2);
  map.AddEntry("FOO", 3);
  EXPECT_EQ(2u, map.Count());
  EXPECT_EQ((Keys{"Foo", "bar"}), KeysInOrder(map));
  int v = 0;
  EXPECT_TRUE(map.GetEntry("foo", v));
  EXPECT_EQ(3, v);
}

TEST(StringMap, KeysAreStoredAsUtf8) {
  StringMap<int> map;
  map.AddEntry(Bytes("\x8E", 1, kEncodingMacRoman), 5);
  EXPECT_TRUE(map.HasEntry(Bytes("\xC3\xA9", 2, kEncodingUTF8)));
  StringMapIterator<int>* it = map.NewIterator();
  ASSERT_TRUE(it->Next());
  EXPECT_EQ("\xC3\xA9", Std(it->Key()));
  EXPECT_EQ(kEncodingUTF8, it->Key().Encoding());
  delete it;
}

// Bin count is not visible; a key's bin index under each candidate count is.
unsigned int BinCountOf(StringMap<int> const& map) {
  // Finds the bin count by comparing the map's index for 50 probe keys with their hash modulo each
  // candidate. One key would not do: the hash 64578 falls in bin 66 under 256, 512 and 1024 alike.
  for (unsigned int bins : {256u, 512u, 1024u, 2048u}) {
    bool fits = true;
    for (int k = 0; k < 50 && fits; ++k) {
      std::string key = "probe" + std::to_string(k);
      fits = map.hashString(key.c_str()) ==
             StringMapHash(key.data(), (unsigned int)key.size(), true) % bins;
    }
    if (fits) return bins;
  }
  // No candidate fits; 0 equals none of the expected counts, so the calling check fails.
  return 0;
}

TEST(StringMap, GrowsAtThreeQuartersAndKeepsOrder) {
  StringMap<int> map;
  Keys expected;
  auto add = [&](int i) {
    std::string key = "key" + std::to_string(i);
    map.AddEntry(key.c_str(), i);
    expected.push_back(key);
  };
  // 192 entries are exactly three quarters of 256 and do not grow the table; the 193rd does. The
  // same holds for 384 of 512 and the 385th.
  for (int i = 0; i < 192; ++i) add(i);
  EXPECT_EQ(256u, BinCountOf(map));
  add(192);
  EXPECT_EQ(512u, BinCountOf(map));
  for (int i = 193; i < 384; ++i) add(i);
  EXPECT_EQ(512u, BinCountOf(map));
  add(384);
  EXPECT_EQ(1024u, BinCountOf(map));
  EXPECT_EQ(385u, map.Count());
  EXPECT_EQ(expected, KeysInOrder(map));
  for (int i = 0; i < 385; ++i) {
    int v = -1;
    ASSERT_TRUE(map.GetEntry(("KEY" + std::to_string(i)).c_str(), v));
    EXPECT_EQ(i, v);
  }
}

bool Collect(string key, unsigned long value, long refcon) {
  // The refcon carries the address of the result vector, which relies on a long being as wide as a
  // pointer.
  auto* seen = reinterpret_cast<std::vector<std::string>*>(refcon);
  seen->push_back(Std(key) + "=" + std::to_string(value));
  // Returning false ends the walk, after the "stop" entry itself has been recorded.
  return Std(key) != "stop";
}


string Numbered(char const* stem, int k) { return string(stem) + ultohexa(static_cast<unsigned long>(k)); }

// Entries live in blocks the map owns: removed rooms serve later keys, and
// removal, clearing, assignment and the end each release every key and value
// exactly once, across several blocks.
TEST(StringMap, EntryRoomsAreReusedAndEveryValueReleasedOnce) {
  {
    StringMap<LiveCounted> map;
    // From the second round on, the odd keys are still present and get their value replaced, while
    // the even ones were removed and are added anew. Changing the spelling each round makes every
    // replacement and removal depend on case folding.
    for (int round = 0; round < 3; ++round) {
      for (int k = 0; k < 5000; ++k) {
        LiveCounted c;
        c.v = k * 10 + round;
        map.AddEntry(Numbered(round % 2 ? "key" : "KEY", k), c);
      }
      for (int k = 0; k < 5000; k += 2) map.DeleteEntry(Numbered("Key", k));
      // The local counters are gone by here, so the 2500 live values are exactly those held by the
      // map.
      EXPECT_EQ(LiveCounted::sLive, 2500);
      for (int k = 1; k < 5000; k += 2) {
        LiveCounted c;
        ASSERT_TRUE(map.GetEntry(Numbered("kEY", k), c));
        ASSERT_EQ(c.v, k * 10 + round);
        ASSERT_FALSE(map.HasEntry(Numbered("key", k - 1)));
      }
    }
    EXPECT_EQ(map.Count(), 2500u);
    std::vector<std::string> keys = KeysInOrder(map);
    ASSERT_EQ(keys.size(), 2500u);
    // Key 1 has stayed in the map since round 0, so it keeps that round's upper-case spelling and
    // its place at the front.
    EXPECT_EQ(keys.front(), Std(Numbered("KEY", 1)));  // the first spelling stays

    StringMap<LiveCounted> copy;
    copy = map;
    // The copy holds values of its own: 2500 in each map. Clearing the source must therefore leave
    // 2500, and the 100 later additions make 2600.
    EXPECT_EQ(LiveCounted::sLive, 5000);
    map.DeleteAll();
    EXPECT_EQ(LiveCounted::sLive, 2500);
    for (int k = 0; k < 100; ++k) map.AddEntry(Numbered("again", k), LiveCounted());
    EXPECT_EQ(map.Count(), 100u);
    EXPECT_EQ(copy.Count(), 2500u);
    EXPECT_EQ(LiveCounted::sLive, 2600);
  }
  EXPECT_EQ(LiveCounted::sLive, 0);
}

TEST(StringMap, IterateGoesInBinOrderNewestFirstAndStops) {
  StringMap<unsigned long> map;
  map.AddEntry("c", 1);
  map.AddEntry("a", 2);
  map.AddEntry("b", 3);
  std::vector<std::string> seen;
  // Bins 'A' = 65, 'B' = 66, 'C' = 67.
  EXPECT_TRUE(map.Iterate(Collect, reinterpret_cast<long>(&seen)));
  // The insertion order was c, a, b, so this result shows that Iterate follows the bins and not
  // the order list.
  EXPECT_EQ((Keys{"a=2", "b=3", "c=1"}), seen);

  // One bin: the rebuild links every entry at the head, so newest first.
  map.ResizeBinArray(1);
  seen.clear();
  EXPECT_TRUE(map.Iterate(Collect, reinterpret_cast<long>(&seen)));
  EXPECT_EQ((Keys{"b=3", "a=2", "c=1"}), seen);
  // Rebuilding the bins relinks only the bin chains; the insertion order that iterators follow
  // stays as it was.
  EXPECT_EQ((Keys{"c", "a", "b"}), KeysInOrder(map));

  map.AddEntry("stop", 4);  // grows back out of the single bin
  seen.clear();
  EXPECT_FALSE(map.Iterate(Collect, reinterpret_cast<long>(&seen)));
  // "stop" comes last because nothing is visited once the callback has returned false.
  EXPECT_EQ("stop=4", seen.back());
}

TEST(StringMap, CopiesAreIndependentAndKeepTheirRules) {
  StringMap<string> map;
  map.AddEntry("one", "1");
  map.AddEntry("two", "2");
  StringMap<string> copy(map);
  copy.AddEntry("three", "3");
  map.DeleteEntry("one");
  EXPECT_EQ((Keys{"one", "two", "three"}), KeysInOrder(copy));
  EXPECT_EQ((Keys{"two"}), KeysInOrder(map));

  StringMapCase<int> caseMap;
  caseMap.AddEntry("Foo", 1);
  caseMap.AddEntry("FOO", 2);
  StringMapCase<int> caseCopy(caseMap);
  int v = 0;
  EXPECT_EQ(2u, caseCopy.Count());
  EXPECT_TRUE(caseCopy.GetEntry("FOO", v));
  EXPECT_EQ(2, v);
  EXPECT_FALSE(caseCopy.HasEntry("foo"));

  // Copied into a plain map the two keys become one.
  StringMap<int> plain(caseMap);
  // The target's own matching rule applies during the copy, so "Foo" and "FOO" fall together even
  // though the source kept them apart.
  EXPECT_EQ(1u, plain.Count());

  StringMapCase<int> assigned;
  assigned.AddEntry("old", 9);
  assigned = caseMap;
  // Assignment drops the earlier "old" entry instead of merging it with the source's.
  EXPECT_EQ((Keys{"Foo", "FOO"}), KeysInOrder(assigned));
  EXPECT_TRUE(assigned.GetEntry("Foo", v));
  EXPECT_EQ(1, v);
}

// Five entries a..e and helpers to walk them.
class StringMapIteration : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each value is the character code of its key, so a test can turn values back into the letters
    // visited.
    for (char const* k : {"a", "b", "c", "d", "e"}) map.AddEntry(k, k[0]);
  }
  // Advances first and then reads the key; the end marker matches no key used in these tests.
  static std::string Step(StringMapIterator<int>* it) {
    return it->Next() ? Std(it->Key()) : std::string("<end>");
  }
  StringMap<int> map;
};

TEST_F(StringMapIteration, NextValueAndKey) {
  StringMapIterator<int>* it = map.NewIterator();
  int v = 0;
  // An iterator starts before the first entry and ends after the last; in both places there is no
  // value to read and the key is empty.
  EXPECT_FALSE(it->Value(v));
  EXPECT_EQ(0, it->Key().Length());
  std::string seen;
  while (it->Next(v)) seen += (char)v;
  EXPECT_EQ("abcde", seen);
  EXPECT_FALSE(it->Next());
  EXPECT_FALSE(it->Value(v));
  EXPECT_EQ(0, it->Key().Length());
  delete it;
}

TEST_F(StringMapIteration, DeleteThroughIteratorVisitsEveryEntry) {
  StringMapIterator<int>* it = map.NewIterator();
  it->Delete();  // not started: nothing
  EXPECT_EQ(5u, map.Count());
  std::string seen;
  while (it->Next()) {
    seen += Std(it->Key());
    // Deleting the current entry must leave the iterator placed so that the next step gives the
    // following entry, neither skipping one nor touching the freed one.
    it->Delete();
  }
  EXPECT_EQ("abcde", seen);
  EXPECT_EQ(0u, map.Count());
  // Adding while the iterator is still open shows that emptying the map through it also reset the
  // ends of the order list.
  map.AddEntry("z", 1);
  EXPECT_EQ((Keys{"z"}), KeysInOrder(map));
  delete it;
}

TEST_F(StringMapIteration, DeleteEveryOtherKeepsTheRest) {
  StringMapIterator<int>* it = map.NewIterator();
  bool drop = false;
  while (it->Next()) {
    if (drop) it->Delete();
    drop = !drop;
  }
  delete it;
  EXPECT_EQ((Keys{"a", "c", "e"}), KeysInOrder(map));
  EXPECT_FALSE(map.HasEntry("b"));
  EXPECT_FALSE(map.HasEntry("d"));
}

TEST_F(StringMapIteration, DeletingThroughTheMapMovesEveryIteratorOnIt) {
  StringMapIterator<int>* one = map.NewIterator();
  StringMapIterator<int>* two = map.NewIterator();
  StringMapIterator<int>* fresh = map.NewIterator();
  EXPECT_EQ("a", Step(one));
  EXPECT_EQ("b", Step(one));
  EXPECT_EQ("a", Step(two));
  EXPECT_EQ("b", Step(two));
  // Both iterators stand on "b" when it goes, and the map has to move each of them, not just one,
  // for their next steps to give "c".
  map.DeleteEntry("B");
  EXPECT_EQ("c", Step(one));
  EXPECT_EQ("c", Step(two));

  // Deleting the first entry before a step: the first step gives the new first.
  map.DeleteEntry("a");
  EXPECT_EQ("c", Step(fresh));

  // Deleting the last entry while standing on it, then appending.
  while (Step(one) != "e") {
  }
  map.DeleteEntry("e");
  EXPECT_EQ("<end>", Step(one));
  map.AddEntry("f", 0);
  // "f" following "d" shows that removing the last entry moved the end of the order list back, so
  // the append did not link to a freed entry.
  EXPECT_EQ((Keys{"c", "d", "f"}), KeysInOrder(map));
  delete one;
  delete two;
  delete fresh;
}

TEST_F(StringMapIteration, LateAdditionsAndEmptyMaps) {
  StringMapIterator<int>* it = map.NewIterator();
  while (Step(it) != "e") {
  }
  map.AddEntry("f", 0);
  // An iterator standing on the last entry has not ended yet, so an entry appended now is still
  // reached.
  EXPECT_EQ("f", Step(it));
  EXPECT_EQ("<end>", Step(it));
  delete it;

  StringMap<int> empty;
  StringMapIterator<int>* early = empty.NewIterator();
  empty.AddEntry("x", 1);
  // Unlike the iterator above, this one was opened with no entry to start from, and it stays at
  // its end even though the map has since gained one.
  EXPECT_FALSE(early->Next());
  // The map deletes the iterator it still has registered.
}

TEST_F(StringMapIteration, BrokenInvariantsAssert) {
  AssertCapture capture;
  StringMapIterator<int>* it = map.NewIterator();
  try {
    // The assertion fires before anything is removed, so all five entries are still there
    // afterwards. Deleting the iterator unregisters it, and the same call then succeeds.
    map.DeleteAll();
    FAIL() << "DeleteAll with a live iterator";
  } catch (AssertionFired const& a) {
    EXPECT_EQ(520, a.line);
    EXPECT_EQ("NULL == mIterators", a.expression);
  }
  EXPECT_EQ(5u, map.Count());
  delete it;
  map.DeleteAll();
  EXPECT_EQ(0u, map.Count());
  map.AddEntry("again", 1);
  EXPECT_TRUE(map.HasEntry("AGAIN"));

  try {
    // A bin index is a hash modulo the bin count, so a count of zero would divide by zero.
    map.ResizeBinArray(0);
    FAIL();
  } catch (AssertionFired const& a) {
    EXPECT_EQ(586, a.line);
  }
  try {
    StringMapIterator<int> bad(nullptr);
    FAIL();
  } catch (AssertionFired const& a) {
    // The expected line numbers are those of the assertions in the header, so adding or removing
    // lines above them there means updating them here.
    EXPECT_EQ(619, a.line);
    EXPECT_EQ("../../../../Universal/stringmap", a.file);
  }
}

}  // namespace
