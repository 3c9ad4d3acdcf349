// Low-level byte-string, memory, number and sorting routines (see header).
#include "utility.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Universal/CLocale.h"

namespace {

// Mac OS Roman upper-case map: identity except a-z and thirty accented letters.
unsigned char const* UpperMap() {
  static unsigned char map[256];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 256; ++i) map[i] = (unsigned char)i;
    for (int c = 'a'; c <= 'z'; ++c) map[c] = (unsigned char)(c - 0x20);
    static unsigned char const pairs[][2] = {
        {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81},
        {0x8D, 0x82}, {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA},
        {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1},
        {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
        {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9}, {0xF5, 0x49}};
    for (auto const& p : pairs) map[p[0]] = p[1];
    made = true;
  }
  return map;
}

// Leaves bytes from 0x80 up as they are, unlike the UpperMap table behind utoupper, so comparisons
// do not depend on a character set.
inline unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 0x20) : c;
}

// Signed-byte comparison over the shorter length, then the longer text is greater.
template <bool kFold>
int CompareCounted(char const* a, unsigned int lenA, char const* b, unsigned int lenB) {
  unsigned int n = lenA < lenB ? lenA : lenB;
  for (unsigned int i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (kFold) {
      x = AsciiUpper(x);
      y = AsciiUpper(y);
    }
    // The signed view puts bytes from 0x80 up before ASCII: 0x80 counts as -128 and so orders
    // before 'A' at 65.
    signed char sx = (signed char)x, sy = (signed char)y;
    if (sx != sy) return sx > sy ? 1 : -1;
  }
  if (lenA == lenB) return 0;
  return lenA > lenB ? 1 : -1;
}

// One pending range of a sorter.
struct PendingRange {
  int first, last;
  PendingRange* next;
};

void Push(PendingRange** stack, int first, int last) {
  PendingRange* r = new PendingRange{first, last, *stack};
  *stack = r;
}

bool Pop(PendingRange** stack, int* first, int* last) {
  PendingRange* r = *stack;
  if (!r) return false;
  *first = r->first;
  *last = r->last;
  *stack = r->next;
  delete r;
  return true;
}

void sub_sorter(int first, int last, sorterDelegate* d) {
  PendingRange* stack = nullptr;
  for (;;) {
    // Partitions while the range holds six or more elements. The pivot, taken from the middle, is
    // parked at first so that its index stays fixed during the scan.
    while (last - first > 4) {
      int mid = (first + last) / 2;
      d->Swap(first, mid);
      int next = first + 1;
      for (int i = first + 1; i <= last; ++i) {
        // Elements first + 1 to next - 1 are less than the pivot, and those from next to i - 1 are
        // not.
        if (d->LessThan(i, first)) {
          if (i > next) d->Swap(i, next);
          ++next;
        }
      }
      // The last smaller element trades places with the pivot, which is then final at next - 1 and
      // left out of both remaining ranges. The right one may be empty; the loops then do nothing
      // for it.
      if (next - 1 != first) d->Swap(first, next - 1);
      Push(&stack, next, last);
      last = next - 2;
    }
    // Short range: selection of the greatest element into each end slot.
    for (int end = last; end > first; --end) {
      int m = first;
      for (int j = first + 1; j <= end; ++j)
        if (d->LessThan(m, j)) m = j;
      // m can equal end here, so the delegate's Swap has to accept two equal indices.
      d->Swap(m, end);
    }
    if (!Pop(&stack, &first, &last)) break;
  }
}

}  // namespace

unsigned char utoupper(unsigned char c) { return UpperMap()[c]; }

unsigned int ustrlen(char const* s) { return (unsigned int)std::strlen(s); }

void ustrcpy(char* dst, char const* src) { std::strcpy(dst, src); }

void ustrcat(char** dst, char const* src) { std::strcat(*dst, src); }

void pstrcpy(unsigned char* dst, unsigned char const* src) {
  std::memmove(dst, src, 1u + src[0]);
}

int ustrcmpi(char const* a, char const* b) {
  if (!a || !b) return (!a && !b) ? 0 : (!a ? -1 : 1);
  return CompareCounted<true>(a, ustrlen(a), b, ustrlen(b));
}

int ustrcmpi(char const* a, unsigned int lenA, char const* b, unsigned int lenB) {
  if (!a || !b) {
    // Two empty texts are equal even if just one pointer is null, so this test precedes the null
    // ordering.
    if (lenA == 0 && lenB == 0) return 0;
    if (!a && !b) return 0;
    return !a ? -1 : 1;
  }
  return CompareCounted<true>(a, lenA, b, lenB);
}

// strcmp orders bytes as unsigned, so texts with bytes from 0x80 up can order differently here
// than in the counted form.
int ustrcmp(char const* a, char const* b) { return std::strcmp(a, b); }

int ustrcmp(char const* a, unsigned int lenA, char const* b, unsigned int lenB) {
  return CompareCounted<false>(a, lenA, b, lenB);
}

void umemcpy(void* dst, void const* src, unsigned int n) { std::memmove(dst, src, n); }

void umemzero(void* p, unsigned int n) { std::memset(p, 0, n); }

void umemset(void* p, char value, unsigned int n) { std::memset(p, (unsigned char)value, n); }

int umemcmp(void const* text, void const* pattern, unsigned int patternLength,
            unsigned int textLength) {
  if (patternLength == 0 || patternLength > textLength) return -1;
  unsigned char const* t = (unsigned char const*)text;
  unsigned char const* p = (unsigned char const*)pattern;
  // For 5 bytes of text and a pattern of 3, i runs from 0 to 2, so memcmp stays inside the text.
  for (unsigned int i = 0; i + patternLength <= textLength; ++i)
    if (t[i] == p[0] && std::memcmp(t + i, p, patternLength) == 0) return (int)i;
  return -1;
}

long uatol(char const* p) { return uatol(p, -1); }

long uatol(char const* p, int length) {
  // A negative length means "up to the first non-number byte".
  int i = 0;
  // Tested before each read of p[i], so a counted text needs no terminator.
  auto more = [&] { return length < 0 || i < length; };
  while (more() && p[i] == ' ') ++i;
  bool negative = false;
  if (more() && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  // Unsigned arithmetic makes overflow wrap. The sign is applied at the end: "-12" gathers 12 and
  // then becomes 0 - 12.
  unsigned long value = 0;
  while (more() && p[i] >= '0' && p[i] <= '9') value = value * 10u + (unsigned long)(p[i++] - '0');
  if (negative) value = 0u - value;
  return (long)value;
}

double uatod(char const* p) { return StrtodInCLocale(p); }

bool InRect(QX::Rect const& a, QX::Rect const& b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

bool SmallerRect(QX::Rect const& a, QX::Rect const& b) {
  int wa = (int)a.right - a.left, wb = (int)b.right - b.left;
  int ha = (int)a.bottom - a.top, hb = (int)b.bottom - b.top;
  return wa < wb && ha < hb;
}

void sorter(int count, sorterDelegate* d) {
  if (count < 2) return;
  sub_sorter(0, count - 1, d);
}

void orderSorter(int first, int last, orderCompareProc compare, orderExchangeProc exchange,
                 sortDirection direction) {
  if (direction == kNoSort) return;
  PendingRange* stack = nullptr;
  int lo = first, hi = last;
  for (;;) {
    while (lo < hi) {
      int m = (lo + hi) / 2;
      int i = lo, j = m + 1;
      // Ends once nothing in lo .. m - 1 is above the pivot and nothing in m + 1 .. hi - 1 is
      // below it; m follows the pivot whenever it is shifted.
      for (;;) {
        while (i < m && compare(i, m, direction) <= 0) ++i;
        while (j < hi && compare(j, m, direction) >= 0) ++j;
        if (i < m && j < hi) {
          exchange(i, j, direction);
          ++i;
          ++j;
        } else if (i < m) {
          // Only the left side still has a misplaced element, so it is walked to the end and the
          // pivot slides down one. With 5 1 3 4 and the pivot 3 at index 2, this gives 1 3 4 5 and
          // m becomes 1; i stays, as it now holds an unchecked element.
          for (int k = i; k + 1 < hi; ++k) exchange(k, k + 1, direction);
          --m;
        } else if (j < hi) {
          // The mirror case: the smaller element is walked down into the pivot's place, which
          // pushes the pivot up one.
          for (int k = j; k > m; --k) exchange(k, k - 1, direction);
          ++j;
          ++m;
        } else {
          break;
        }
      }
      // The pivot belongs to neither half, so both ranges shrink and the loop ends.
      Push(&stack, m + 1, hi);
      hi = m;
    }
    if (!Pop(&stack, &lo, &hi)) break;
  }
}
