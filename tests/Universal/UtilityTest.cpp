/*
 * Checks the byte-string, memory, number-parsing, rectangle and sorting helpers against fixed
 * expected results. Most tests call a helper directly with literals. The two sorters work through
 * callbacks on indexes, so small adapters hold the data and count the calls, and std::sort on a
 * copy supplies the expected order. The adapters for orderSorter share file-level variables, which
 * a test must fill before it sorts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "Universal/utility.h"
#include "support/DecimalCommaLocale.h"

namespace {

// Reduces a result to -1, 0 or 1, for comparisons where the tests rely on the sign and not on the
// size.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(Utility, UpperMapIsMacRoman) {
  EXPECT_EQ(utoupper('a'), 'A');
  EXPECT_EQ(utoupper('z'), 'Z');
  EXPECT_EQ(utoupper('A'), 'A');
  // In Mac Roman these are accented letters. 0xF5, the dotless i, maps down to plain ASCII I
  // (0x49), so the map is not a fixed offset.
  EXPECT_EQ(utoupper(0x87), 0xE7);
  EXPECT_EQ(utoupper(0x8A), 0x80);
  EXPECT_EQ(utoupper(0xF5), 0x49);
  EXPECT_EQ(utoupper(0xD8), 0xD9);
  EXPECT_EQ(utoupper(0xE7), 0xE7);
  EXPECT_EQ(utoupper(0xFF), 0xFF);
}

// Lengths are passed explicitly because some texts hold a zero byte. As a signed byte 0xE9 is -23,
// which puts it before 'A' (65).
TEST(Utility, CountedCaseInsensitiveComparison) {
  struct Case {
    char const* a;
    unsigned la;
    char const* b;
    unsigned lb;
    int sign;
  } const cases[] = {
      {"abc", 3, "ABD", 3, -1}, {"abc", 3, "AB", 2, 1},     {"ab", 2, "ABC", 3, -1},
      {"", 0, "", 0, 0},        {"HeLLo", 5, "hello", 5, 0}, {"\xE9x", 2, "A", 1, -1},
      {"\xE9", 1, "A", 1, -1},  // one order for every length: signed bytes
      {"a\0b", 3, "A\0c", 3, -1},  // embedded zero bytes are compared too
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Sign(ustrcmpi(c.a, c.la, c.b, c.lb)), c.sign) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign, otherwise a sort could see both a < b and b < a.
    EXPECT_EQ(Sign(ustrcmpi(c.b, c.lb, c.a, c.la)), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(Utility, CaseInsensitiveOrderIsConsistent) {
  // Sorting with the comparison must give a strict weak order.
  std::vector<std::string> texts = {"A", "\xE9", "\xE9x", "b", "_", "Z", "z", "ab", "AB", ""};
  // Tries every triple, 1000 in all, for transitivity: x < y and y < z must give x < z.
  for (auto const& x : texts)
    for (auto const& y : texts)
      for (auto const& z : texts) {
        auto lt = [](std::string const& p, std::string const& q) {
          return ustrcmpi(p.data(), p.size(), q.data(), q.size()) < 0;
        };
        if (lt(x, y) && lt(y, z)) {
          EXPECT_TRUE(lt(x, z)) << x << " " << y << " " << z;
        }
      }
}

TEST(Utility, ZeroTerminatedComparisons) {
  // A null pointer equals another null and sorts before text.
  EXPECT_EQ(ustrcmpi(nullptr, nullptr), 0);
  EXPECT_EQ(ustrcmpi(nullptr, "a"), -1);
  EXPECT_EQ(ustrcmpi("a", nullptr), 1);
  EXPECT_EQ(ustrcmpi("Print", "PRINT"), 0);
  EXPECT_LT(ustrcmpi("abc", "abd"), 0);
  EXPECT_LT(ustrcmp("ABC", "abc"), 0);
  EXPECT_EQ(Sign(ustrcmp("abc", 3, "abd", 3)), -1);
  EXPECT_EQ(ustrcmp("ab", 2, "abc", 3), -1);
  EXPECT_EQ(ustrcmp("\xE9", 1, "Ab", 2), -1);
}

TEST(Utility, MemoryRoutines) {
  // The arguments are text, pattern, pattern length, text length, and the result is the offset of
  // the match or -1. An empty pattern and one longer than the text both give -1.
  EXPECT_EQ(umemcmp("xxabc", "abc", 3, 5), 2);
  EXPECT_EQ(umemcmp("xxabc", "abd", 3, 5), -1);
  EXPECT_EQ(umemcmp("xxabc", "", 0, 5), -1);
  EXPECT_EQ(umemcmp("ab", "abc", 3, 2), -1);
  // The first 'a' matches but the next byte does not, so the search must resume at offset 1 and
  // not skip past it.
  EXPECT_EQ(umemcmp("aab", "ab", 2, 3), 1);

  char buf[8] = "abcdef";
  // A plain forward byte copy would overwrite 'b' before reading it and leave "aaaaaf".
  umemcpy(buf + 1, buf, 4);  // overlapping
  EXPECT_STREQ(buf, "aabcdf");
  umemset(buf, 'z', 3);
  EXPECT_EQ(std::string(buf, 3), "zzz");
  umemzero(buf, 8);
  EXPECT_EQ(buf[7], 0);

  unsigned char p[8] = {3, 'a', 'b', 'c', 0, 0, 0, 0};
  // The length byte moves along with the text, so four bytes shift up by one over their own
  // source.
  pstrcpy(p + 1, p);
  EXPECT_EQ(p[1], 3);
  EXPECT_EQ(p[4], 'c');

  char text[16] = "abc";
  char* t = text;
  ustrcat(&t, "de");
  EXPECT_STREQ(text, "abcde");
  EXPECT_EQ(ustrlen(text), 5u);
}

TEST(Utility, TextToInteger) {
  EXPECT_EQ(uatol("  -12x"), -12);
  EXPECT_EQ(uatol("+7"), 7);
  EXPECT_EQ(uatol("abc"), 0);
  // The value wraps to 32 bits, so 4294967295 reads as -1. Below, a length of 2 stops before the
  // '3', and a leading tab, unlike a space, ends the parse.
  EXPECT_EQ(uatol("4294967295"), -1);
  EXPECT_EQ(uatol("123", 2), 12);
  EXPECT_EQ(uatol("\t5"), 0);
}

TEST(Utility, TextToDoubleIgnoresTheHostLocale) {
  EXPECT_DOUBLE_EQ(uatod("3.25"), 3.25);
  QX_DECIMAL_COMMA_LOCALE(host, LC_NUMERIC);
  EXPECT_DOUBLE_EQ(uatod("3.25"), 3.25);
  EXPECT_DOUBLE_EQ(uatod("3,25"), 3.0);  // a comma ends the number
  EXPECT_STRNE(std::setlocale(LC_NUMERIC, nullptr), "C");  // left as the host set it
}

TEST(Utility, Rectangles) {
  QX::Rect outer{0, 0, 100, 100}, inner{10, 10, 90, 90}, same = outer;
  EXPECT_TRUE(InRect(inner, outer));
  EXPECT_TRUE(InRect(same, outer));
  EXPECT_FALSE(InRect(outer, inner));
  // InRect accepts equal rectangles, while SmallerRect is strict.
  EXPECT_TRUE(SmallerRect(inner, outer));
  EXPECT_FALSE(SmallerRect(same, outer));
  // The width is 32767 - (-32768) = 65535, which would be -1 in 16 bits.
  QX::Rect wide{-32768, -32768, 32767, 32767};  // differences need 32 bits
  EXPECT_TRUE(SmallerRect(outer, wide));
}

namespace {

// Gives sorter its view of the items by index, and counts comparisons and swaps together.
class VectorDelegate final : public sorterDelegate {
 public:
  explicit VectorDelegate(std::vector<int> v) : items(std::move(v)) {}
  bool LessThan(int a, int b) override {
    ++calls;
    return items[a] < items[b];
  }
  void Swap(int a, int b) override {
    ++calls;
    std::swap(items[a], items[b]);
  }
  std::vector<int> items;
  int calls = 0;
};

std::vector<int> sOrderItems;
int sOrderCalls = 0;
// Plain function pointers carry no context, hence the file-level vector. Direction 2 negates the
// result for descending order.
int OrderCompare(int i, int j, sortDirection d) {
  ++sOrderCalls;
  int r = (sOrderItems[i] > sOrderItems[j]) - (sOrderItems[i] < sOrderItems[j]);
  return d == 2 ? -r : r;
}
void OrderExchange(int i, int j, sortDirection) {
  ++sOrderCalls;
  std::swap(sOrderItems[i], sOrderItems[j]);
}

// Unsigned wraparound makes the sequence repeatable for a given seed. Values lie in 0 to 49.
std::vector<int> Scrambled(int n, unsigned seed) {
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = (int)((seed >> 16) % 50);  // plenty of duplicates
  }
  return v;
}

}  // namespace

TEST(Utility, DelegateSorterSorts) {
  for (int n : {0, 1, 2, 5, 6, 7, 100, 5000}) {
    VectorDelegate d(Scrambled(n, 7u + n));
    std::vector<int> expected = d.items;
    std::sort(expected.begin(), expected.end());
    sorter(n, &d);
    EXPECT_EQ(d.items, expected) << n;
    // With fewer than two items the delegate must not be touched at all.
    if (n < 2) {
      EXPECT_EQ(d.calls, 0);
    }
  }
  VectorDelegate sortedAlready({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  sorter(12, &sortedAlready);
  EXPECT_TRUE(std::is_sorted(sortedAlready.items.begin(), sortedAlready.items.end()));
}

TEST(Utility, OrderSorterSortsHalfOpenRange) {
  for (int n : {0, 1, 2, 3, 10, 257, 2000}) {
    // One extra element on each side acts as a guard: for n = 3 the vector has 5 elements and
    // indexes 1 to 3 are sorted.
    sOrderItems = Scrambled(n + 2, 99u + n);
    std::vector<int> expected = sOrderItems;
    std::sort(expected.begin() + 1, expected.begin() + 1 + n);
    orderSorter(1, 1 + n, OrderCompare, OrderExchange, static_cast<sortDirection>(1));
    EXPECT_EQ(sOrderItems, expected) << n;  // elements outside the range untouched
  }
  sOrderItems = {3, 1, 2};
  orderSorter(0, 3, OrderCompare, OrderExchange, static_cast<sortDirection>(2));
  EXPECT_EQ(sOrderItems, (std::vector<int>{3, 2, 1}));

  // kNoSort must return before any callback runs.
  sOrderCalls = 0;
  orderSorter(0, 3, OrderCompare, OrderExchange, kNoSort);
  EXPECT_EQ(sOrderCalls, 0);
}
