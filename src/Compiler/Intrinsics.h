// The intrinsic table: the numbered runtime entries that TAC `Intrinsic`
// lines and the code generators call (Intrinsics.def), their link names and
// the shared Int32 operand of each number, and the signatures of the entries
// only the host supplies (HostRuntimeEntries.def). Made on first use, kept
// for the life of the process, shared by every compile.
#pragma once

#include "Compiler/InterRep.h"
#include "Universal/SimpleVector.h"

enum IntrinsicNumber : int {
  kNoIntrinsic = 0,
#define QX_INTRINSIC(number, name) kIntrinsic##name = number,
#include "Compiler/Intrinsics.def"
#undef QX_INTRINSIC
};

// Numbers 1 to 136 are intrinsics; 0 is an empty slot.
constexpr long kQtyIntrinsics = 137;

// The link names by number, entry 0 empty.
SimpleVector<string>& IntrinsicFunctionNames();
// The Int32 constant operand of a number, 0 <= number < kQtyIntrinsics.
ConstAddr const* IntrinsicTacAddr(long number);
// True for the entries with a variable argument list (101 and 103).
bool IntrinsicHasVarArgs(int number);

// What the calling code pushes to an entry the host supplies, and what it
// relies on getting back (kNoType: nothing).
struct HostEntrySignature {
  long number;
  SimpleDataType result;
  unsigned int argumentCount;
  SimpleDataType arguments[2];
};
// The signature of a host-supplied entry; null for entries the engine serves.
HostEntrySignature const* HostSuppliedEntry(long number);

// Two words of the running program that generated code reads and writes in
// place, named like rows of the runtime function table (the linker adds
// their addresses to kind-7 fields): the countdown of the yield, which loop
// passes and calls count down, and the stack bound below which the stack
// check calls out. Source text cannot spell these names.
constexpr char const* kRunYieldCountdownName = "% yield countdown";
constexpr char const* kRunStackBoundName = "% stack bound";
// The operation tables of one-dimensional Double and Integer arrays, which
// generated code compares with an array's own before it reads or writes an
// element inline.
constexpr char const* kDoubleArrayTableName = "% Double array table";
constexpr char const* kIntegerArrayTableName = "% Integer array table";
