// The intrinsic name table and the per-number operand cache.
#include "Compiler/Intrinsics.h"

#include <cstdio>

#include "Universal/assertToDebugStr.h"

namespace {

struct IntrinsicRow {
  long number;
  char const* name;
};

constexpr IntrinsicRow kIntrinsicRows[] = {
#define QX_INTRINSIC(number, name) {number, #name},
#include "Compiler/Intrinsics.def"
#undef QX_INTRINSIC
};
constexpr long kRowCount = sizeof(kIntrinsicRows) / sizeof(kIntrinsicRows[0]);
static_assert(kRowCount + 1 == kQtyIntrinsics, "136 intrinsics after the empty slot");

// The numbers are written in the rows so that a row out of place fails here.
constexpr bool RowsNumberedInOrder() {
  for (long i = 0; i < kRowCount; ++i)
    if (kIntrinsicRows[i].number != i + 1) return false;
  return true;
}
static_assert(RowsNumberedInOrder(), "intrinsic rows must be numbered 1, 2, 3, ...");

}  // namespace

SimpleVector<string>& IntrinsicFunctionNames() {
  static SimpleVector<string> linkmap(kQtyIntrinsics);
  static bool filled = false;
  if (!filled) {
    for (IntrinsicRow const& row : kIntrinsicRows) linkmap[row.number] = string(row.name);
    for (long ctr = 1; ctr < kQtyIntrinsics; ++ctr) {
      if (linkmap[ctr].Length() == 0) {
        char text[64];
        snprintf(text, sizeof text, QX_ASSERT_MESSAGE "%ld", ctr);
        xxxxxxx_printassertion(text, __FILE__, __LINE__, "linkmap[ctr].Length()");
      }
    }
    filled = true;
  }
  return linkmap;
}

ConstAddr const* IntrinsicTacAddr(long number) {
  static ConstAddr* sCache[kQtyIntrinsics] = {};
  QX_ASSERT_AT(number >= 0 && number < kQtyIntrinsics, __FILE__, __LINE__,
               "intrinsicEnum >= 0 and intrinsicEnum < kQtyIntrinsics");
  if (!sCache[number]) sCache[number] = new ConstAddr(number);
  return sCache[number];
}

bool IntrinsicHasVarArgs(int number) {
  return number == kIntrinsicCreateArray || number == kIntrinsicRuntimeCreateStructureArray;
}
