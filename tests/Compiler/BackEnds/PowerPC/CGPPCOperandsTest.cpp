// PowerPC registers and operands: the allocation order and its schemes, the
// least-recently-used choice, what survives a call, and the instructions of
// constant, variable, 64-bit and address loads, stores and structure copies,
// read back through the disassembler.
#include <gtest/gtest.h>

#include <set>

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/PowerPC/CGPPC.h"
#include "DisasmOracle.h"
#include "harness/GeneratedCodeTest.h"

namespace {

// The generator with its register and operand routines in reach, writing
// into its body buffer outside any function.
class OpenCGPPC : public CGPPC {
 public:
  // The options must be set before any routine runs, since string constants load differently under
  // mLongStringOffsets and mLinkageModel. The module is bound by hand because no function is
  // entered here and loading a static enters its size there.
  explicit OpenCGPPC(CGPPCOptions const& options = CGPPCOptions()) {
    mOptions = options;
    mCode.BindNewObject(new CodeModule);
  }
  using CGPPC::AllocateRegister;
  using CGPPC::CopyStructure;
  using CGPPC::InvalidateRegisters;
  using CGPPC::LoadConstant;
  using CGPPC::LoadInt32;
  using CGPPC::LoadInt64TacAddr;
  using CGPPC::LoadSymbolAddress;
  using CGPPC::LoadTacAddr;
  using CGPPC::LocateLoadedAddr;
  using CGPPC::StoreTacAddr;
  using CGPPC::tac_Baseref;
  using CGPPC::Touch;
  using CGPPC::mAddressTaken;
  using CGPPC::mFPRs;
  using CGPPC::mFrameReferences;
  using CGPPC::mGPRs;

  // Disassembles the bytes emitted so far and returns one text per instruction. The buffer is raw
  // code without object-file headers, so the processor and big-endian order are given explicitly
  // and addresses count from the buffer's start. A branch therefore prints its target as a byte
  // offset, as in "bdnz 0x8" for the third instruction.
  std::vector<std::string> Lines() {
    std::vector<uint8_t> bytes(Buffer(), Buffer() + Length());
    std::vector<DisasmLine> lines;
    std::string error;
    std::vector<std::string> texts;
    bool ok = RunDisassembler(FindOnPath("powerpc-linux-gnu-objdump"),
                              "-D -b binary -m powerpc:common -EB", bytes, &lines, &error);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failure the caller goes on to compare whatever lines were read.
    EXPECT_TRUE(ok) << error;
    for (DisasmLine const& l : lines) texts.push_back(l.text);
    return texts;
  }
  void Clear() { Reset(); }
  unsigned Imports() const { return PendingImportCount(); }
};

using Lines = std::vector<std::string>;

class CGPPCOperands : public TacTest {};

// General and floating-point registers are handed out independently, so both kinds start at 30.
// Exhausting each file without a repeat shows its exact range: 28 general registers are r3 to r30,
// and 30 floating-point registers are f1 to f30.
TEST_F(CGPPCOperands, AllocationTakesEveryRegisterOnceFromTheTop) {
  OpenCGPPC g;
  EXPECT_EQ(g.AllocateRegister(false, kSchemeAny), 30);
  EXPECT_EQ(g.AllocateRegister(true, kSchemeAny), 30);
  // Taken but not yet written: the next one passes it by.
  EXPECT_EQ(g.AllocateRegister(false, kSchemeAny), 29);
  std::set<int> gprs{30, 29}, fprs{30};
  // Two general registers and one floating-point register are already taken, so 26 and 29 more
  // requests use up each range. A register handed out twice would leave its set short of the
  // expected size.
  for (int i = 0; i < 26; ++i) gprs.insert(g.AllocateRegister(false, kSchemeAny));
  for (int i = 0; i < 29; ++i) fprs.insert(g.AllocateRegister(true, kSchemeAny));
  EXPECT_EQ(gprs.size(), 28u);
  EXPECT_EQ(*gprs.begin(), 3);
  EXPECT_EQ(*gprs.rbegin(), 30);
  EXPECT_EQ(fprs.size(), 30u);
  EXPECT_EQ(*fprs.begin(), 1);
  EXPECT_EQ(*fprs.rbegin(), 30);

  OpenCGPPC fresh;
  // In a scheme, bit n admits register n, and among unused registers the highest admitted one
  // wins. 0x0000FFF8 admits r3 to r15 and gives r15; 0x00000FFF ends at bit 11 and gives r11.
  EXPECT_EQ(fresh.AllocateRegister(false, 0x0000FFF8), 15);
  EXPECT_EQ(fresh.AllocateRegister(false, kSchemeAboveArgGPRs), 30);
  EXPECT_EQ(fresh.AllocateRegister(false, 0x00000FFF), 11) << "never r0 to r2";
  EXPECT_EQ(fresh.AllocateRegister(true, 0x00000007), 2) << "never f0";
}

TEST_F(CGPPCOperands, AllocationReusesTheLeastRecentlyUsed) {
  OpenCGPPC g;
  std::vector<TacAddr const*> held(31, nullptr);
  // Giving every allocatable register an operand leaves no free one, so the choices below depend
  // on the stamps alone.
  for (int r = 3; r <= 30; ++r) {
    held[r] = b.Int(r);
    g.Touch(&g.mGPRs[r], held[r]);
  }
  // Stamps rise with each touch: r3 is the oldest, then r4; a register just
  // handed out is the newest.
  EXPECT_EQ(g.AllocateRegister(false, kSchemeAny), 3);
  EXPECT_EQ(g.AllocateRegister(false, kSchemeAny), 4);
  // With r3 and r4 just renewed, r5 is now the oldest, but the scheme leaves out its bit. The next
  // oldest, r6, is taken instead.
  EXPECT_EQ(g.AllocateRegister(false, kSchemeAny & ~(1 << 5)), 6);
  for (int r = 3; r <= 30; ++r) g.mGPRs[r].mUseStamp = 7;
  EXPECT_EQ(g.AllocateRegister(false, kSchemeAny), 30) << "equal stamps: the highest";
  // A hit renews the stamp.
  for (int r = 3; r <= 30; ++r) g.mGPRs[r].mUseStamp = 100 + uint32_t(r);
  // r12 is made the oldest and r13 the second oldest. Looking up r12's operand renews its stamp,
  // so the allocation that follows must pass over r12 and take r13. Without the renewal it would
  // evict an operand that was just used.
  g.mGPRs[12].mUseStamp = 1;
  g.mGPRs[13].mUseStamp = 2;
  EXPECT_EQ(g.LocateLoadedAddr(held[12]), 12);
  EXPECT_EQ(g.AllocateRegister(false, kSchemeAny), 13);
}

TEST_F(CGPPCOperands, CallsKeepOnlyUnaliasedStackVariablesAndConstantsInNonVolatiles) {
  TacAddr const* constant = b.Int(5);
  TacAddr const* local = b.Stack(kSInt32Type, 0);
  TacAddr const* aliased = b.Stack(kSInt32Type, 4);
  TacAddr const* global = b.Static(kSInt32Type, "g");
  TacAddr const* field = b.Field(kSInt32Type, 8);
  OpenCGPPC g;
  // Touch adds an operand to what a register already holds, so r14 and r5 each end up with all
  // five. The call must then drop operands one by one from r14, which is non-volatile, while r5 is
  // volatile and loses everything.
  for (TacAddr const* a : {constant, local, aliased, global, field}) {
    g.Touch(&g.mGPRs[14], a);
    g.Touch(&g.mGPRs[5], a);
  }
  // f20 is non-volatile in the PowerPC calling convention and holds a mere constant, yet the call
  // is expected to empty it: floating-point registers are not relied on across calls.
  g.Touch(&g.mFPRs[20], b.Dbl(1.0));
  // A variable whose address was taken can be changed by the callee through a pointer, so its
  // register copy is stale after the call even in a non-volatile register.
  g.mAddressTaken.push_back(aliased);
  g.InvalidateRegisters(true);
  EXPECT_TRUE(g.mGPRs[14].Contains(constant));
  EXPECT_TRUE(g.mGPRs[14].Contains(local));
  EXPECT_FALSE(g.mGPRs[14].Contains(aliased));
  EXPECT_FALSE(g.mGPRs[14].Contains(global));
  EXPECT_FALSE(g.mGPRs[14].Contains(field));
  EXPECT_FALSE(g.mGPRs[5].Valid());
  EXPECT_FALSE(g.mFPRs[20].Valid());
  // A label keeps nothing.
  g.InvalidateRegisters(false);
  EXPECT_FALSE(g.mGPRs[14].Valid());
}

TEST_F(CGPPCOperands, IntegerConstants) {
  struct Case {
    int value;
    Lines lines;
  };
  // The one-instruction range is symmetric, -32767 to 32767, so -32768 already takes two. ori does
  // not sign-extend, so the high half needs no correction: lis -1 gives 0xFFFF0000 and ori 32768
  // makes it 0xFFFF8000. The ori is emitted even when the low half is zero, as for 65536.
  std::vector<Case> const cases = {
      {0, {"li r5,0"}},
      {32767, {"li r5,32767"}},
      {-32767, {"li r5,-32767"}},
      {-32768, {"lis r5,-1", "ori r5,r5,32768"}},
      {32768, {"lis r5,0", "ori r5,r5,32768"}},
      {65536, {"lis r5,1", "ori r5,r5,0"}},
      {int(0x89ABCDEF), {"lis r5,-30293", "ori r5,r5,52719"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.value);
    OpenCGPPC g;
    g.LoadInt32(c.value, 5);
    EXPECT_EQ(g.Lines(), c.lines);
  }
  // ConstImmed has to agree with the one-instruction range of LoadInt32 above, including its
  // exclusion of -32768.
  EXPECT_TRUE(ConstImmed(b.Int(-32767)));
  EXPECT_FALSE(ConstImmed(b.Int(-32768)));
  EXPECT_TRUE(ConstImmed(b.Int(32767)));
  EXPECT_FALSE(ConstImmed(b.Stack(kSInt32Type, 0)));
  // Only the 32-bit part of a 32-bit value counts.
  EXPECT_FALSE(ConstImmed(b.Const(kSInt64Type, 0x100000001LL)));
  EXPECT_FALSE(ConstImmed(b.Str("x")));
  EXPECT_FALSE(ConstImmed(b.Dbl(1.0)));
}

TEST_F(CGPPCOperands, FloatAndStringConstants) {
  struct Case {
    char const* name;
    TacAddr const* constant;
    uint8_t longStrings;
    uint32_t model;
    Lines lines;
    std::vector<Import::Type> imports;
  };
  // Floating-point constants are built word by word in r0, stored just below r1 and loaded from
  // there. The high word of a Double goes to the lower address, -8(r1). Single 0.1 is 0x3DCCCCCD,
  // hence lis 15820 and ori 52429. Here a zero low half drops the ori, unlike in LoadInt32: 1.0 is
  // 0x3F800000 and needs the lis alone.
  std::vector<Case> const cases = {
      {"Single 1.0", b.Sgl(1.0f), 0, 0, {"lis r0,16256", "stw r0,-4(r1)", "lfs f5,-4(r1)"}, {}},
      {"Single 0.1", b.Sgl(0.1f), 0, 0,
       {"lis r0,15820", "ori r0,r0,52429", "stw r0,-4(r1)", "lfs f5,-4(r1)"}, {}},
      {"Double 0.0", b.Dbl(0.0), 0, 0,
       {"xor r0,r0,r0", "stw r0,-8(r1)", "stw r0,-4(r1)", "lfd f5,-8(r1)"}, {}},
      // Its sign kept: 0x80000000 00000000.
      {"Double -0.0", b.Dbl(-0.0), 0, 0,
       {"lis r0,-32768", "stw r0,-8(r1)", "lis r0,0", "stw r0,-4(r1)", "lfd f5,-8(r1)"}, {}},
      {"Double 1.5", b.Dbl(1.5), 0, 0,
       {"lis r0,16376", "stw r0,-8(r1)", "lis r0,0", "stw r0,-4(r1)", "lfd f5,-8(r1)"}, {}},
      {"Double 0.1", b.Dbl(0.1), 0, 0,
       {"lis r0,16313", "ori r0,r0,39321", "stw r0,-8(r1)", "lis r0,-26215", "ori r0,r0,39322",
        "stw r0,-4(r1)", "lfd f5,-8(r1)"},
       {}},
      {"empty string", b.Str(""), 0, 0, {"xor r5,r5,r5"}, {}},
      {"string", b.Str("hi"), 0, 0, {"lwz r5,0(r2)"}, {Import::kImportStringLow}},
      {"long string, model 0", b.Str("hi"), 1, 0, {"lis r0,0", "nop", "lwzx r5,r2,r0"},
       {Import::kImportStringHigh, Import::kImportStringLow}},
      {"long string, model 1", b.Str("hi"), 1, 1, {"lis r0,0", "nop", "add r5,r2,r0"},
       {Import::kImportStringHigh, Import::kImportStringLow}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CGPPCOptions options;
    options.mLongStringOffsets = c.longStrings;
    options.mLinkageModel = c.model;
    OpenCGPPC g(options);
    g.LoadConstant(c.constant, 5);
    EXPECT_EQ(g.Lines(), c.lines);
    // Fatal on a mismatch, because the loop below indexes c.imports by the generator's own count.
    ASSERT_EQ(g.Imports(), c.imports.size());
    // For long offsets the high record sits at offset 0, the lis, and the low record at 4, the
    // nop. The closing lwzx or add at 8 has no record.
    for (unsigned i = 0; i < g.Imports(); ++i) {
      EXPECT_EQ(g.PendingImport(i).mType, c.imports[i]);
      EXPECT_EQ(g.PendingImport(i).mName, string("hi"));
      // Each names the instruction after it.
      EXPECT_EQ(g.PendingImport(i).mOffset, 4 * i);
    }
  }
}

// A value stored to a narrow variable and read back comes from the same
// register, re-extended as a reload would.
TEST_F(CGPPCOperands, NarrowVariablesAreReextendedFromTheCache) {
  struct Case {
    SimpleDataType type;
    char const* store;
    char const* read;
  };
  std::vector<Case> const cases = {
      {kSInt8Type, "stb r30,56(r1)", "extsb r29,r30"},
      {kUInt8Type, "stb r30,56(r1)", "andi. r29,r30,255"},
      {kBooleanType, "stb r30,56(r1)", "andi. r29,r30,255"},
      {kSInt16Type, "sth r30,56(r1)", "extsh r29,r30"},
      {kUInt16Type, "sth r30,56(r1)", "andi. r29,r30,65535"},
      {kSInt32Type, "stw r30,56(r1)", "mr r29,r30"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(IRDataType(c.type).ToString().CString());
    OpenCGPPC g;
    // The displacement 56 is storage offset 32 plus the 24-byte linkage area. The parameter area
    // is not yet included, so it only happens to equal the 56 at which locals start in finished
    // functions.
    TacAddr const* v = b.Stack(c.type, 32);
    g.StoreTacAddr(30, v);
    g.LoadTacAddr(v, 29);
    EXPECT_EQ(g.Lines(), (Lines{c.store, c.read}));
    // The stack offset waits for the parameter area in the word's low half.
    ASSERT_EQ(g.mFrameReferences.size(), 1u);
    // Byte offset 0 is the store, the first instruction. The read goes from register to register
    // and adds no frame reference.
    EXPECT_EQ(g.mFrameReferences[0], 0u);
  }
}

TEST_F(CGPPCOperands, LoadsAndStoresByStorageClass) {
  OpenCGPPC g;
  TacAddr const* global = b.Static(kDoubleType, "d");
  TacAddr const* object = b.Stack(kObjectType, 0);
  TacAddr const* field = b.Field(kSInt16Type, 6);
  TacAddr const* single = b.Stack(kSingleType, 8);
  g.LoadTacAddr(global, 3);
  // The base reference's own offset is added to each field's: 4 here and 6 in the field give
  // 10(r30). Only the object pointer is loaded into the register.
  TacLine baseref(TacOpcode::Baseref, object, b.Int(4), nilTacAddr, 1);
  g.tac_Baseref(baseref);
  g.LoadTacAddr(field, 5);
  // The operand's type selects the register file, so 3 means f3 here. Rounding goes through f0,
  // which leaves the Double in f3 intact.
  g.StoreTacAddr(3, single);
  EXPECT_EQ(g.Lines(), (Lines{"lfd f3,0(r2)", "lwz r30,24(r1)", "lhz r5,10(r30)", "extsh r5,r5",
                             "frsp f0,f3", "stfs f0,32(r1)"}));
  ASSERT_EQ(g.Imports(), 1u);
  EXPECT_EQ(g.PendingImport(0).mType, Import::kImportPPCGlobal);
  EXPECT_EQ(g.PendingImport(0).mName, string("d"));
  // The static's size is entered for the module; the stored Single is not
  // cached (the register holds the unrounded value).
  EXPECT_EQ(g.LocateLoadedAddr(single), 0);
  EXPECT_EQ(g.LocateLoadedAddr(field), 5);
  // A new object base: the cached field is another object's.
  g.tac_Baseref(baseref);
  EXPECT_EQ(g.LocateLoadedAddr(field), 0);
}

// Fields beyond 32 KB into the object: the high part added first, the
// object base left in its register.
TEST_F(CGPPCOperands, FarObjectFields) {
  OpenCGPPC g;
  TacAddr const* object = b.Stack(kObjectType, 0);
  TacAddr const* field = b.Field(kSInt32Type, 40000);
  TacLine baseref(TacOpcode::Baseref, object, nilTacAddr, nilTacAddr, 1);
  g.tac_Baseref(baseref);
  // The low half of a displacement is sign-extended, so the high half is rounded up to make up for
  // it: 40000 is 65536 - 25536, and 98308 below is 131072 - 32764. Offset 32766 still fits and
  // uses r30 directly.
  g.LoadTacAddr(field, 5);
  g.StoreTacAddr(5, b.Field(kSInt32Type, 32766));
  g.LoadSymbolAddress(b.Field(kSInt32Type, 98308), 7);
  // A pair whose second word lies past the displacement's reach.
  g.LoadInt64TacAddr(b.Field(kSInt64Type, 32764), 8, 9);
  EXPECT_EQ(g.Lines(), (Lines{"lwz r30,24(r1)", "addis r29,r30,1", "lwz r5,-25536(r29)",
                             "stw r5,32766(r30)", "addis r7,r30,2", "addi r7,r7,-32764",
                             "lwz r8,32764(r30)", "addis r28,r30,1", "lwz r9,-32768(r28)"}));
}

TEST_F(CGPPCOperands, SixtyFourBitLoads) {
  struct Case {
    char const* name;
    TacAddr const* value;
    bool cachedInHigh;
    Lines lines;
  };
  // The high word goes to r5 and the low word to r6. A 32-bit operand fills the low word, and the
  // high one is its sign spread by srawi, or zero if unsigned. The constant loads its low word
  // first: 0x9ABCDEF0 is lis -25924 and ori 57072.
  std::vector<Case> const cases = {
      {"Int32", b.Stack(kSInt32Type, 0), false, {"lwz r6,24(r1)", "srawi r5,r6,31"}},
      {"UInt32", b.Stack(kUInt32Type, 0), false, {"xor r5,r5,r5", "lwz r6,24(r1)"}},
      // The zeroed high register no longer holds the operand.
      {"UInt32 cached in the high register", b.Stack(kUInt32Type, 0), true,
       {"stw r5,24(r1)", "xor r5,r5,r5", "lwz r6,24(r1)"}},
      {"Int64", b.Stack(kSInt64Type, 8), false, {"lwz r5,32(r1)", "lwz r6,36(r1)"}},
      {"constant", b.Const(kSInt64Type, 0x123456789ABCDEF0LL), false,
       {"lis r6,-25924", "ori r6,r6,57072", "lis r5,4660", "ori r5,r5,22136"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    OpenCGPPC g;
    // Storing from r5 makes the cache hold the operand there. Clearing r5 for the high word
    // destroys that copy, so the low word has to be read from memory again.
    if (c.cachedInHigh) g.StoreTacAddr(5, c.value);
    g.LoadInt64TacAddr(c.value, 5, 6);
    EXPECT_EQ(g.Lines(), c.lines);
    EXPECT_EQ(g.LocateLoadedAddr(c.value), 0) << "a pair caches no operand";
  }
}

TEST_F(CGPPCOperands, StructureCopiesAndAddresses) {
  struct Case {
    unsigned bytes;
    Lines lines;
  };
  // r3 is the destination and r4 the source. 36 bytes are two 16-byte rounds and a 4-byte tail;
  // both pointers advance in the loop, so the tail starts at offset 0 and r3 and r4 end up
  // changed. 7 bytes need no loop and split into 4 + 2 + 1.
  std::vector<Case> const cases = {
      {36,
       {"li r30,2", "mtctr r30", "lwz r0,0(r4)", "stw r0,0(r3)", "lwz r0,4(r4)", "stw r0,4(r3)",
        "lwz r0,8(r4)", "stw r0,8(r3)", "lwz r0,12(r4)", "stw r0,12(r3)", "addi r3,r3,16",
        "addi r4,r4,16", "bdnz 0x8", "lwz r0,0(r4)", "stw r0,0(r3)"}},
      {7, {"lwz r0,0(r4)", "stw r0,0(r3)", "lhz r0,4(r4)", "sth r0,4(r3)", "lbz r0,6(r4)", "stb r0,6(r3)"}},
      {1, {"lbz r0,0(r4)", "stb r0,0(r3)"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.bytes);
    OpenCGPPC g;
    g.CopyStructure(3, 4, c.bytes);
    EXPECT_EQ(g.Lines(), c.lines);
  }
  OpenCGPPC g;
  g.LoadSymbolAddress(b.Stack(kSInt32Type, 12), 7);
  g.LoadSymbolAddress(b.Static(kSInt32Type, "g"), 8);
  EXPECT_EQ(g.Lines(), (Lines{"addi r7,r1,36", "addi r8,r2,0"}));
  // Only the stack address, 12 + 24 = 36 from r1, waits for the frame. The static's displacement
  // from r2 is left to its import record.
  EXPECT_EQ(g.mFrameReferences.size(), 1u);
  EXPECT_EQ(g.Imports(), 1u);
}

}  // namespace
