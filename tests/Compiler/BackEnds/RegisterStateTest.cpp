// RegisterState: the 63-operand cache record.
#include "Compiler/BackEnds/RegisterState.h"

#include <gtest/gtest.h>

#include "Compiler/InterRep.h"
#include "support/AssertCapture.h"

namespace {

struct Operands {
  Operands() {
    for (long i = 0; i < 70; ++i) addrs[i] = new ConstAddr(i);
  }
  ~Operands() {
    for (TacAddr* a : addrs) delete a;
  }
  TacAddr* addrs[70];
};

TEST(RegisterState, HoldsAtMost63AndDropsTheRecordMadeWhileFull) {
  Operands o;
  RegisterState r;
  EXPECT_FALSE(r.Valid());
  EXPECT_EQ(0, r.mInUse);
  for (int i = 0; i < 63; ++i) r.Record(o.addrs[i]);
  EXPECT_EQ(1, r.mInUse);
  EXPECT_EQ(63, r.Count());
  r.Record(o.addrs[63]);
  EXPECT_EQ(63, r.Count());
  EXPECT_FALSE(r.Contains(o.addrs[63]));
  for (int i = 0; i < 63; ++i) EXPECT_TRUE(r.Contains(o.addrs[i])) << i;
  r.Record(o.addrs[64]);  // still no room, still no assertion
  EXPECT_EQ(63, r.Count());
}

TEST(RegisterState, ClearOfAnOperandRemovesOnlyItsFirstCopy) {
  Operands o;
  RegisterState r;
  r.Record(o.addrs[0]);
  r.Record(o.addrs[1]);
  r.Record(o.addrs[0]);
  r.Record(o.addrs[2]);
  r.Clear(o.addrs[0]);
  ASSERT_EQ(3, r.Count());
  EXPECT_EQ(o.addrs[2], r.Item(0));  // the last entry took the freed place
  EXPECT_EQ(o.addrs[1], r.Item(1));
  EXPECT_EQ(o.addrs[0], r.Item(2));
  r.Clear(o.addrs[9]);  // absent: nothing changes
  EXPECT_EQ(3, r.Count());
  r.Clear();
  EXPECT_FALSE(r.Valid());
  EXPECT_EQ(1, r.mInUse);  // emptying does not touch the flag
}

TEST(RegisterState, ItemOutsideTheCountIsABrokenInvariant) {
  AssertCapture capture;
  Operands o;
  RegisterState r;
  r.Record(o.addrs[0]);
  EXPECT_THROW(r.Item(1), AssertionFired);
  EXPECT_THROW(r.Item(-1), AssertionFired);
}

TEST(RegisterState, CopiesAreIndependent) {
  Operands o;
  RegisterState a;
  a.Record(o.addrs[0]);
  RegisterState b(a);
  b.Record(o.addrs[1]);
  a.Clear();
  EXPECT_EQ(2, b.Count());
  EXPECT_TRUE(b.Contains(o.addrs[0]));
  RegisterState regs[2];
  regs[1] = b;
  EXPECT_EQ(o.addrs[1], regs[1].Item(1));
}

// The owner's mask must follow every way a register gains or loses its
// last entry: a register left out of it is skipped when a store forgets
// what registers hold, and keeps a stale value.
TEST(RegisterState, TheHoldingMaskFollowsRecordsClearsAndCopies) {
  Operands o;
  uint32_t mask = 0;
  RegisterState regs[2];
  regs[0].SetHoldingMask(&mask, 1u << 0);
  regs[1].SetHoldingMask(&mask, 1u << 9);
  EXPECT_EQ(0u, mask);
  regs[1].Record(o.addrs[0]);
  regs[1].Record(o.addrs[1]);
  EXPECT_EQ(1u << 9, mask);
  regs[1].Clear(o.addrs[0]);
  EXPECT_EQ(1u << 9, mask);  // one entry left
  regs[1].Clear(o.addrs[1]);
  EXPECT_EQ(0u, mask);
  regs[0].Record(o.addrs[2]);
  regs[1].Record(o.addrs[3]);
  regs[0].Clear();
  EXPECT_EQ(1u << 9, mask);
  RegisterState copy(regs[1]);  // a copy belongs to no mask
  copy.Clear();
  EXPECT_EQ(1u << 9, mask);
  regs[1] = copy;  // assigning an empty state empties the register
  EXPECT_EQ(0u, mask);
  RegisterState full;
  full.Record(o.addrs[4]);
  regs[0] = full;
  EXPECT_EQ(1u << 0, mask);
}

// Each entry keeps the storage it names; a constant names none.
TEST(RegisterState, EntriesKeepTheirStorage) {
  SymbolAddr field(kObjectDataStorage, IRDataType(kSInt16Type), string(), 12);
  SymbolAddr local(kStackDataStorage, IRDataType(kDoubleType), string(), 40);
  ConstAddr one(1);
  RegisterState r;
  r.Record(&field);
  r.Record(&one);
  r.Record(&local);
  ASSERT_EQ(3, r.Count());
  EXPECT_EQ(int32_t(kObjectDataStorage), r.mExtents[0].storage);
  EXPECT_EQ(12u, r.mExtents[0].start);
  EXPECT_EQ(2u, r.mExtents[0].size);
  EXPECT_EQ(RegisterState::kConstantEntry, r.mExtents[1].storage);
  r.Clear(&field);  // the last entry moves with its storage
  EXPECT_EQ(&local, r.Item(0));
  EXPECT_EQ(int32_t(kStackDataStorage), r.mExtents[0].storage);
  EXPECT_EQ(40u, r.mExtents[0].start);
  EXPECT_EQ(8u, r.mExtents[0].size);
}

}  // namespace
