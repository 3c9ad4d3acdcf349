// Low-level byte-string, memory, text-to-number, rectangle and sorting
// routines (the `u` helpers). Plain byte pointers in and out; nothing here
// allocates except the sorters' pending-range stacks.
#pragma once

// Upper-case form of a byte in the Mac OS Roman character set.
unsigned char utoupper(unsigned char c);

unsigned int ustrlen(char const* s);
void ustrcpy(char* dst, char const* src);
// Appends src to the zero-terminated text at *dst in place; the caller provides the room.
void ustrcat(char** dst, char const* src);
// Copies a length-prefixed text (1 + src[0] bytes); the areas may overlap.
void pstrcpy(unsigned char* dst, unsigned char const* src);

// Case-insensitive comparisons. One rule for every form: bytes are folded
// a-z to A-Z only (locale-independent, the same folding the string hashes
// use), compared as signed 8-bit values, and a proper prefix orders first.
// Null pointers: both null 0, null first -1, null second 1.
int ustrcmpi(char const* a, char const* b);
int ustrcmpi(char const* a, unsigned int lenA, char const* b, unsigned int lenB);
// Exact comparisons: strcmp for zero-terminated texts; counted texts follow
// the same order as ustrcmpi (signed bytes, then length), without folding.
int ustrcmp(char const* a, char const* b);
int ustrcmp(char const* a, unsigned int lenA, char const* b, unsigned int lenB);

// Copies n bytes; the areas may overlap.
void umemcpy(void* dst, void const* src, unsigned int n);
void umemzero(void* p, unsigned int n);
void umemset(void* p, char value, unsigned int n);
// Index of the first occurrence of pattern in the first textLength bytes of
// text, or -1; an empty pattern is never found.
int umemcmp(void const* text, void const* pattern, unsigned int patternLength,
            unsigned int textLength);

// Decimal text to a 32-bit value: leading spaces, an optional sign, digits;
// wraps around on overflow, 0 without digits.
long uatol(char const* p);
long uatol(char const* p, int length);
// Decimal text to a double, always with the point as decimal separator,
// whatever locale the process has (the process locale is never touched).
double uatod(char const* p);

namespace QX {
struct Rect {
  short top, left, bottom, right;
};
}  // namespace QX

// a lies inside b, edges included.
bool InRect(QX::Rect const& a, QX::Rect const& b);
// a is strictly narrower and strictly lower than b.
bool SmallerRect(QX::Rect const& a, QX::Rect const& b);

// Reaches the elements a sorter orders, by index.
class sorterDelegate {
 public:
  virtual bool LessThan(int a, int b) = 0;
  virtual void Swap(int a, int b) = 0;

 protected:
  ~sorterDelegate() = default;
};

// Sorts elements 0 .. count - 1 through the delegate (no recursion).
void sorter(int count, sorterDelegate* d);

// 0 means "no sorting wanted"; other values mean something to the callbacks only.
enum sortDirection : int { kNoSort = 0 };

using orderCompareProc = int (*)(int i, int j, sortDirection direction);
using orderExchangeProc = void (*)(int i, int j, sortDirection direction);

// Sorts the half-open range first .. last - 1 through the callbacks (no recursion).
void orderSorter(int first, int last, orderCompareProc compare, orderExchangeProc exchange,
                 sortDirection direction);
