// The intrinsic name table and the per-number operand cache.
#include "Compiler/Intrinsics.h"

#include <cstdio>

#include "Universal/assertToDebugStr.h"

namespace {

// Turns intrinsic numbers into link names, shared constant operands and host signatures. The rows
// come from two definition files and are checked while compiling, so a misnumbered row stops the
// build. The name list and the operands are made on first request and then reused, while
// signatures are looked up by scanning their table.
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
// The added one is slot 0, which has no row: 136 rows give 137 slots.
static_assert(kRowCount + 1 == kQtyIntrinsics, "136 intrinsics after the empty slot");

// The numbers are written in the rows so that a row out of place fails here.
constexpr bool RowsNumberedInOrder() {
  // Index 0 must hold number 1, index 1 number 2, and so on.
  for (long i = 0; i < kRowCount; ++i)
    if (kIntrinsicRows[i].number != i + 1) return false;
  return true;
}
static_assert(RowsNumberedInOrder(), "intrinsic rows must be numbered 1, 2, 3, ...");

constexpr HostEntrySignature kHostEntries[] = {
#define QX_HOST_ENTRY(number, result, count, first, second) {number, result, count, {first, second}},
#include "Compiler/HostRuntimeEntries.def"
#undef QX_HOST_ENTRY
};

constexpr bool HostRowsAreConsistent() {
  for (unsigned long i = 0; i < sizeof kHostEntries / sizeof kHostEntries[0]; ++i) {
    HostEntrySignature const& row = kHostEntries[i];
    if (row.number < 1 || row.number >= kQtyIntrinsics) return false;
    // Strictly rising numbers also rule out two signatures for one entry.
    if (i > 0 && row.number <= kHostEntries[i - 1].number) return false;
    if (row.argumentCount > 2) return false;
    // A slot fails when being used and being kNoType agree. With argumentCount 1, slot 0 must have
    // a type and slot 1 must be kNoType.
    for (unsigned int a = 0; a < 2; ++a)
      if ((a < row.argumentCount) == (row.arguments[a] == kNoType)) return false;
  }
  return true;
}
static_assert(HostRowsAreConsistent(),
              "host entry rows: numbers in order, each used argument slot typed, the others kNoType");

}  // namespace

SimpleVector<string>& IntrinsicFunctionNames() {
  static SimpleVector<string> linkmap(kQtyIntrinsics);
  static bool filled = false;
  if (!filled) {
    for (IntrinsicRow const& row : kIntrinsicRows) linkmap[row.number] = string(row.name);
    // Starts at 1 because slot 0 stays empty by design; an empty name in a later slot is reported
    // with its number.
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
  // The operand is never freed, so lines may keep the pointer, and repeated requests for one
  // number return the same one.
  if (!sCache[number]) sCache[number] = new ConstAddr(number);
  return sCache[number];
}

bool IntrinsicHasVarArgs(int number) {
  return number == kIntrinsicCreateArray || number == kIntrinsicRuntimeCreateStructureArray;
}

HostEntrySignature const* HostSuppliedEntry(long number) {
  for (HostEntrySignature const& row : kHostEntries)
    if (row.number == number) return &row;
  return nullptr;
}
