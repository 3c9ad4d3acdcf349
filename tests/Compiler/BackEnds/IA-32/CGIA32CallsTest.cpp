// Generated calls run against C functions and against other generated
// functions: every argument kind in both directions, structure results,
// virtual calls, function pointers, stdcall callees, intrinsics, the stack
// and x87 state after calls, and structure arguments that end at a page
// boundary.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "Compiler/Intrinsics.h"
#include "harness/GeneratedCodeTest.h"
#include "DisasmOracle.h"
#include "harness/RuntimeEntries.h"

namespace {

using Op = TacOpcode;

// Six bytes fill one and a half stack words, so as an argument it takes 8 bytes, the last two of
// them padding.
struct S6 {
  int16_t a, b, c;
};
// This is returned through a hidden pointer to the caller's storage, not in registers.
struct S12 {
  int32_t x, y, z;
};

// What the C callee saw.
struct Seen {
  int8_t i8;
  uint8_t u8;
  int16_t i16;
  uint16_t u16;
  int32_t i32;
  uint32_t u32;
  int64_t i64;
  uint64_t u64;
  float f;
  double d;
  int64_t cur;
  S6 s6;
  char const* str;
  int calls;
} gSeen;

// The parameter order here is the contract for the argument list in the first test. An argument
// pushed with the wrong width would shift each one after it, so a single mistake shows up in
// several fields.
extern "C" int32_t TakeEverything(int8_t i8, uint8_t u8, int16_t i16, uint16_t u16, int32_t i32,
                                  uint32_t u32, int64_t i64, uint64_t u64, float f, double d,
                                  int64_t cur, S6 s6, char const* str) {
  // The old call count is read before gSeen is overwritten, so it carries on from whatever the
  // test last reset it to.
  gSeen = Seen{i8, u8, i16, u16, i32, u32, i64, u64, f, d, cur, s6, str, gSeen.calls + 1};
  return 1234;
}

extern "C" S12 MakeS12(int32_t x, int32_t y) { return S12{x, y, x + y}; }
extern "C" double HalfOf(int32_t v) { return v / 2.0; }
// As a stdcall function it removes its own 8 argument bytes on return. Subtraction makes swapped
// arguments visible.
extern "C" int32_t __attribute__((stdcall)) StdSub(int32_t a, int32_t b) { return a - b; }
// The result mixes the low byte of the object's address with v, so both a wrong object and a wrong
// argument change it.
extern "C" int32_t Method(void* self, int32_t v) { return int32_t(reinterpret_cast<uintptr_t>(self) & 0xFF) * 1000 + v; }
extern "C" int32_t OtherMethod(void* self, int32_t v) { (void)self; return -v; }

int32_t gStatic;
extern "C" void BumpStatic() { gStatic += 100; }

extern "C" int64_t ReturnInt64(int64_t v) { return v * 3; }
extern "C" int8_t ReturnInt8() { return -3; }
// It is declared as returning 32 bits so that the upper half really reaches EAX as 0xABCD.
// Declared as uint16_t, the C compiler would be free to clear it.
extern "C" uint32_t ReturnUInt16Dirty() { return 0xABCD8001u; }  // callee's high bits are noise

class CGIA32Calls : public GeneratedCodeTest {
 protected:
  // Hides the base Build so that the runtime entries are in the linker before the module is
  // linked. Other symbols a test needs must likewise be added before this call, and functions and
  // statics can be looked up only after it.
  void Build(CGIA32Options const& options = CGIA32Options()) {
    AddRuntimeEntries(mLinker);
    GeneratedCodeTest::Build(options);
  }
  void Put(TacAddr const* a) { b.Add(Op::PutParam, a, nullptr, nullptr); }
  void Call(char const* name, TacAddr const* result) {
    b.Add(Op::Call, b.Str(name), b.Str(""), result);
  }
};

// Every argument kind from generated code to C: constants, stack variables
// and statics, each arriving in its C type; with and without alignment.
TEST_F(CGIA32Calls, CallerPassesEveryArgumentKindToC) {
  for (int aligned = 0; aligned < 2; ++aligned) {
    // Each pass gets its own builder and linker, because both define a function named "caller".
    TacBuilder t;
    IRDataType s6 = t.StructType(6);
    TacAddr const* i16 = t.Stack(kSInt16Type, 0);
    TacAddr const* u32 = t.Stack(kUInt32Type, 4);
    TacAddr const* i64 = t.Stack(kSInt64Type, 8);
    TacAddr const* f = t.Stack(kSingleType, 16);
    TacAddr const* cur = t.Stack(kCurrencyType, 24);
    TacAddr const* wide = t.Stack(kSInt32Type, 32);
    // A variable at offset o with size s starts at EBP - (o + s). For wide that is 32 + 4 and for
    // u8 it is 35 + 1, both 36, so the two overlap on purpose.
    TacAddr const* u8 = t.Stack(kUInt8Type, 35);  // the low byte of wide (EBP - 36)
    TacAddr const* r = t.Stack(kSInt32Type, 36);
    t.Enter("caller", 40);
    t.Add(Op::Store, t.Const(kSInt16Type, -2), nullptr, i16);
    t.Add(Op::Store, t.Const(kUInt32Type, 0xFFFFFFFE), nullptr, u32);
    t.Add(Op::Store, t.Const(kSInt64Type, -0x123456789LL), nullptr, i64);
    t.Add(Op::Store, t.Sgl(-1.5f), nullptr, f);
    t.Add(Op::Store, t.Const(kCurrencyType, 25000), nullptr, cur);
    t.Add(Op::Store, t.Int(0x1FE), nullptr, wide);  // cached: u8 must push 0xFE only
    // Arguments are listed in the C declaration order, and PutParam is issued in that same order.
    // The mix of constants, frame variables and statics takes each kind through its own push path.
    TacAddr const* args[] = {t.Static(kSInt8Type, "in8"), u8, i16, t.Const(kUInt16Type, 0xFFFF),
                             t.Int(-7), u32, i64, t.Const(kUInt64Type, -1), f, t.Dbl(2.25), cur,
                             t.StaticOf(s6, "inS6"), t.Str("hello")};
    for (TacAddr const* a : args) t.Add(Op::PutParam, a, nullptr, nullptr);
    t.Add(Op::Call, t.Str("TakeEverything"), t.Str(""), r);
    t.Leave(r);
    CGIA32Options options;
    options.mAlignStack16 = uint8_t(aligned);
    Ref<CodeModule> m = t.Generate(options);
    ASSERT_TRUE(m);
    // The linked code holds the addresses of these two locals, so they must stay alive until the
    // call has been made.
    int8_t in8 = -100;
    S6 inS6{-1, 2, -3};
    TestLinker linker;
    linker.AddSymbol("in8", &in8);
    linker.AddSymbol("inS6", &inS6);
    linker.AddSymbol("TakeEverything", reinterpret_cast<void*>(&TakeEverything));
    ASSERT_TRUE(linker.Link(*m.operator->())) << linker.mError;
    // Clearing the record keeps values of the unaligned pass from satisfying the checks of the
    // aligned one, and makes the expected call count 1 in both.
    gSeen = Seen();
    CheckedCall c = CallChecked(linker.Function("caller"), {});
    EXPECT_EQ(c.eax, 1234u);
    EXPECT_TRUE(c.calleeSavedIntact);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.i8, -100);
    // The value 0x1FE was stored through wide, so 0xFE shows that only its low byte was passed,
    // zero-extended.
    EXPECT_EQ(gSeen.u8, 0xFE);
    EXPECT_EQ(gSeen.i16, -2);
    EXPECT_EQ(gSeen.u16, 0xFFFF);
    EXPECT_EQ(gSeen.i32, -7);
    EXPECT_EQ(gSeen.u32, 0xFFFFFFFEu);
    EXPECT_EQ(gSeen.i64, -0x123456789LL);
    EXPECT_EQ(gSeen.u64, ~0ULL);
    EXPECT_EQ(gSeen.f, -1.5f);
    EXPECT_EQ(gSeen.d, 2.25);
    EXPECT_EQ(gSeen.cur, 25000);
    EXPECT_EQ(gSeen.s6.a, -1);
    EXPECT_EQ(gSeen.s6.b, 2);
    EXPECT_EQ(gSeen.s6.c, -3);
    ASSERT_NE(gSeen.str, nullptr);
    EXPECT_STREQ(gSeen.str, "hello");
  }
}

// Every parameter kind from C into generated code: the callee stores each
// parameter into a static, and returns one of them.
TEST_F(CGIA32Calls, CalleeReceivesEveryArgumentKindFromC) {
  IRDataType s6 = b.StructType(6);
  SimpleDataType kinds[] = {kSInt8Type, kUInt8Type, kSInt16Type, kUInt16Type, kSInt32Type,
                            kUInt32Type, kSInt64Type, kUInt64Type, kSingleType, kDoubleType,
                            kCurrencyType, kStructureType, kStringType};
  // This list runs parallel to kinds, so index i names the static that receives parameter i. A
  // kind added to one list needs an entry at the same place in the other.
  char const* outs[] = {"o8", "oU8", "o16", "oU16", "o32", "oU32", "o64", "oU64", "oF", "oD",
                        "oC", "oS", "oStr"};
  std::vector<TacAddr const*> params;
  unsigned offset = 0;
  for (SimpleDataType k : kinds) {
    params.push_back(k == kStructureType ? b.StackOf(s6, offset) : b.Stack(k, offset));
    // Eight bytes per parameter hold even the widest kind and the 6-byte structure. Thirteen
    // parameters give a frame of 104 bytes.
    offset += 8;
  }
  b.Enter("callee", long(offset));
  // GetParam is issued from the last parameter to the first, the reverse of the PutParam order on
  // the calling side. Issuing it forwards would bind the variables to the wrong arguments.
  for (size_t i = params.size(); i-- > 0;) b.Add(Op::GetParam, nullptr, nullptr, params[i]);
  for (size_t i = 0; i < params.size(); ++i)
    b.Add(Op::Store, params[i], nullptr,
          kinds[i] == kStructureType ? b.StaticOf(s6, outs[i]) : b.Static(kinds[i], outs[i]));
  // Index 6 is the SInt64 parameter, so the return value also checks that a 64-bit result comes
  // back in both halves, EDX and EAX.
  b.Leave(params[6]);
  Build();
  // The signature must match kinds entry by entry, since the C compiler lays out the stack from it
  // alone.
  auto callee = mLinker.FunctionAs<int64_t (*)(int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t,
                                               int64_t, uint64_t, float, double, int64_t, S6,
                                               char const*)>("callee");
  char const* text = "text";
  int64_t r = callee(-5, 250, -30000, 60000, -70000, 4000000000u, -0x1234567890LL,
                     0xF000000000000001ULL, 0.75f, -1e300, -99999, S6{7, -8, 9}, text);
  EXPECT_EQ(r, -0x1234567890LL);
  auto g = [&](char const* n) { return mLinker.Global(n); };
  EXPECT_EQ(*static_cast<int8_t*>(g("o8")), -5);
  EXPECT_EQ(*static_cast<uint8_t*>(g("oU8")), 250);
  EXPECT_EQ(*static_cast<int16_t*>(g("o16")), -30000);
  EXPECT_EQ(*static_cast<uint16_t*>(g("oU16")), 60000);
  EXPECT_EQ(*static_cast<int32_t*>(g("o32")), -70000);
  EXPECT_EQ(*static_cast<uint32_t*>(g("oU32")), 4000000000u);
  EXPECT_EQ(*static_cast<int64_t*>(g("o64")), -0x1234567890LL);
  EXPECT_EQ(*static_cast<uint64_t*>(g("oU64")), 0xF000000000000001ULL);
  EXPECT_EQ(*static_cast<float*>(g("oF")), 0.75f);
  EXPECT_EQ(*static_cast<double*>(g("oD")), -1e300);
  EXPECT_EQ(*static_cast<int64_t*>(g("oC")), -99999);
  // The structure is copied out by bytes, so the check does not depend on how the static is
  // aligned.
  S6 s;
  memcpy(&s, g("oS"), sizeof s);
  EXPECT_EQ(s.a, 7);
  EXPECT_EQ(s.b, -8);
  EXPECT_EQ(s.c, 9);
  // This compares pointers, not text: the string argument must arrive as the very address that was
  // passed.
  EXPECT_EQ(*static_cast<char const**>(g("oStr")), text);
}

// Results of each kind come back from C normalised for their type.
TEST_F(CGIA32Calls, ResultsFromCAreNormalisedAndStored) {
  TacAddr const* i64 = b.Static(kSInt64Type, "r64");
  // The static is 32 bits wide although the call returns an Int8. Going through t8 and then
  // widening shows whether the sign survives, and -3 must not become 253.
  TacAddr const* i8 = b.Static(kSInt32Type, "r8");
  TacAddr const* u16 = b.Static(kUInt16Type, "rU16");
  TacAddr const* u16wide = b.Static(kUInt32Type, "rU16wide");
  TacAddr const* t8 = b.Stack(kSInt8Type, 0);
  TacAddr const* d = b.Static(kDoubleType, "rD");
  TacAddr const* s12 = b.StackOf(b.StructType(12), 12);
  b.Enter("results", 24);
  // Both halves are nonzero, so tripling it to 0x300000003 fails if either half of the argument or
  // of the result is lost.
  b.Add(Op::PutParam, b.Const(kSInt64Type, 0x100000001LL), nullptr, nullptr);
  b.Add(Op::Call, b.Str("ReturnInt64"), b.Str(""), i64);
  b.Add(Op::Call, b.Str("ReturnInt8"), b.Str(""), t8);
  b.Add(Op::Store, t8, nullptr, i8);
  b.Add(Op::Call, b.Str("ReturnUInt16Dirty"), b.Str(""), u16);
  // Widening reads the 16-bit variable back. The value must be 0x8001: dirty high bits would give
  // 0xABCD8001 and sign extension 0xFFFF8001.
  b.Add(Op::Store, u16, nullptr, u16wide);
  b.Add(Op::PutParam, b.Int(9), nullptr, nullptr);
  b.Add(Op::Call, b.Str("HalfOf"), b.Str(""), d);
  // A structure result: the hidden pointer goes last, the C callee fills it.
  b.Add(Op::PutParam, b.Int(10), nullptr, nullptr);
  b.Add(Op::PutParam, b.Int(-3), nullptr, nullptr);
  b.Add(Op::Call, b.Str("MakeS12"), b.Str(""), s12);
  // The callee wrote into the frame variable, which is gone once the function returns, so it is
  // copied to a static the test can read.
  b.Add(Op::Store, s12, nullptr, b.StaticOf(s12->mType, "rS12"));
  b.Leave(nullptr);
  mLinker.AddSymbol("ReturnInt64", reinterpret_cast<void*>(&ReturnInt64));
  mLinker.AddSymbol("ReturnInt8", reinterpret_cast<void*>(&ReturnInt8));
  mLinker.AddSymbol("ReturnUInt16Dirty", reinterpret_cast<void*>(&ReturnUInt16Dirty));
  mLinker.AddSymbol("HalfOf", reinterpret_cast<void*>(&HalfOf));
  mLinker.AddSymbol("MakeS12", reinterpret_cast<void*>(&MakeS12));
  Build();
  CheckedCall c = CallChecked(Fn("results"), {});
  EXPECT_TRUE(c.calleeSavedIntact);
  EXPECT_EQ(*static_cast<int64_t*>(mLinker.Global("r64")), 0x300000003LL);
  EXPECT_EQ(*static_cast<int32_t*>(mLinker.Global("r8")), -3);
  EXPECT_EQ(*static_cast<uint32_t*>(mLinker.Global("rU16wide")), 0x8001u);
  EXPECT_EQ(*static_cast<double*>(mLinker.Global("rD")), 4.5);
  S12 s;
  memcpy(&s, mLinker.Global("rS12"), sizeof s);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, -3);
  EXPECT_EQ(s.z, 7);
}

// Generated to generated: a cdecl and a stdcall callee with 64-bit, Double
// and structure parameters; the caller's frame and locals survive both.
TEST_F(CGIA32Calls, GeneratedCallsGeneratedInBothConventions) {
  IRDataType s6 = b.StructType(6);
  // The same body is generated twice, and only the name, the static that receives s and the
  // calling convention differ.
  for (int stdcall = 0; stdcall < 2; ++stdcall) {
    TacAddr const* x = b.Stack(kSInt64Type, 0);
    TacAddr const* d = b.Stack(kDoubleType, 8);
    TacAddr const* s = b.StackOf(s6, 16);
    TacAddr const* y = b.Stack(kSInt32Type, 24);
    TacAddr const* r = b.Stack(kSInt32Type, 28);
    TacAddr const* k = b.Stack(kSInt32Type, 32);
    b.Enter(stdcall ? "stdCallee" : "cdeclCallee", 40);
    // Parameters are taken last to first: y, s, d, x, for a C signature of x, d, s, y.
    b.Add(Op::GetParam, nullptr, nullptr, y);
    b.Add(Op::GetParam, nullptr, nullptr, s);
    b.Add(Op::GetParam, nullptr, nullptr, d);
    b.Add(Op::GetParam, nullptr, nullptr, x);
    // r = low word of x + y + s.b + trunc(d), through statics for s and d
    b.Add(Op::Cvt, x, nullptr, r);
    b.Add(Op::Add, r, y, r);
    b.Add(Op::Store, s, nullptr, b.StaticOf(s6, stdcall ? "sS" : "sC"));
    // The caller passes 20.75, so truncation gives 20 where rounding to nearest would give 21.
    b.Add(Op::Cvt, d, nullptr, k);
    b.Add(Op::Add, r, k, r);
    if (stdcall) b.Add(Op::Pragma, b.Int(0), b.Int(1), nullptr);
    b.Leave(r);
  }
  TacAddr const* keep = b.Stack(kSInt32Type, 0);
  TacAddr const* r1 = b.Stack(kSInt32Type, 4);
  TacAddr const* r2 = b.Stack(kSInt32Type, 8);
  TacAddr const* sum = b.Stack(kSInt32Type, 12);
  TacAddr const* ss = b.StackOf(s6, 16);
  b.Enter("caller", 24);
  b.Add(Op::GetParam, nullptr, nullptr, keep);
  // The structure is cleared so that its two words on the stack have known contents.
  b.Add(Op::Zero, nullptr, nullptr, ss);
  // Both calls sit in one caller and keep is passed again the second time. If the stack were not
  // restored properly after the cdecl call, the stdcall call or the final sum would go wrong.
  for (int stdcall = 0; stdcall < 2; ++stdcall) {
    // The high word 7 must vanish in the callee's conversion to 32 bits, leaving 5.
    b.Add(Op::PutParam, b.Const(kSInt64Type, 0x700000005LL), nullptr, nullptr);
    b.Add(Op::PutParam, b.Dbl(20.75), nullptr, nullptr);
    b.Add(Op::PutParam, ss, nullptr, nullptr);
    b.Add(Op::PutParam, keep, nullptr, nullptr);
    b.Add(Op::Call, b.Str(stdcall ? "stdCallee" : "cdeclCallee"), b.Str(""), stdcall ? r2 : r1);
  }
  b.Add(Op::Add, r1, r2, sum);
  b.Add(Op::Add, sum, keep, sum);
  b.Leave(sum);
  Build();
  CheckedCall c = CallChecked(Fn("caller"), {1000});
  // each callee: 5 + 1000 + 20 = 1025; plus keep
  EXPECT_EQ(int32_t(c.eax), 1025 * 2 + 1000);
  EXPECT_TRUE(c.calleeSavedIntact);
  auto std_ = mLinker.FunctionAs<int32_t(__attribute__((stdcall)) *)(int64_t, double, S6, int32_t)>(
      "stdCallee");
  EXPECT_EQ(std_(1, 2.5, S6{0, 0, 0}, 3), 6);
  // The same call written as raw stack words: 1 and 0 are the Int64, 0 and 0x40040000 the two
  // halves of 2.5, then come two words of structure and the final 3. Seven words make the 28 bytes
  // that the callee must pop.
  CheckedCall popped = CallChecked(Fn("stdCallee"), {1, 0, 0, 0x40040000, 0, 0, 3});
  EXPECT_EQ(popped.argumentBytesPopped, 28u);
  EXPECT_EQ(int32_t(popped.eax), 1 + 3 + 2);
}

// A C stdcall callee removes its arguments; the caller's ESP reload keeps
// the frame sound.
TEST_F(CGIA32Calls, CallsAStdcallCFunction) {
  TacAddr const* a = b.Stack(kSInt32Type, 0);
  TacAddr const* r = b.Stack(kSInt32Type, 4);
  b.Enter("useStd", 8);
  b.Add(Op::GetParam, nullptr, nullptr, a);
  // Each round feeds its result back, so 10 becomes 9, 8 and then 7. Repeating the call lets an
  // error in the stack pointer add up instead of going unnoticed once.
  for (int i = 0; i < 3; ++i) {
    b.Add(Op::PutParam, a, nullptr, nullptr);
    b.Add(Op::PutParam, b.Int(1), nullptr, nullptr);
    b.Add(Op::Call, b.Str("StdSub"), b.Str(""), r);
    b.Add(Op::Store, r, nullptr, a);
  }
  b.Leave(a);
  mLinker.AddSymbol("StdSub", reinterpret_cast<void*>(&StdSub));
  Build();
  CheckedCall c = CallChecked(Fn("useStd"), {10});
  EXPECT_EQ(c.eax, 7u);
  EXPECT_TRUE(c.calleeSavedIntact);
}

// The generated code expects the method table pointer in the first word of an object, and this is
// the least that satisfies it.
struct FakeObject {
  void** table;
};

// Virtual calls through slot 3 (8-bit displacement) and slot 20 (32-bit);
// the object arrives as the first argument.
TEST_F(CGIA32Calls, VirtualCallsThroughTheMethodTable) {
  TacAddr const* self = b.Stack(kObjectType, 0);
  TacAddr const* r3 = b.Stack(kSInt32Type, 4);
  TacAddr const* r20 = b.Stack(kSInt32Type, 8);
  TacAddr const* sum = b.Stack(kSInt32Type, 12);
  b.Enter("virt", 16);
  b.Add(Op::GetParam, nullptr, nullptr, self);
  // The object has to be the first PutParam, because CallVirtual names only the slot and finds the
  // method table through that argument.
  b.Add(Op::PutParam, self, nullptr, nullptr);
  b.Add(Op::PutParam, b.Int(7), nullptr, nullptr);
  b.Add(Op::CallVirtual, b.Int(3), nullptr, r3);
  b.Add(Op::PutParam, self, nullptr, nullptr);
  b.Add(Op::PutParam, b.Int(5), nullptr, nullptr);
  b.Add(Op::CallVirtual, b.Int(20), nullptr, r20);
  b.Add(Op::Add, r3, r20, sum);
  b.Leave(sum);
  Build();
  // A slot spans two pointers, 8 bytes. Slot 3 is at byte 24, while slot 20 is at byte 160, beyond
  // the 127 that a signed 8-bit displacement reaches. Forty-two entries cover slots 0 to 20.
  void* table[42] = {};
  table[2 * 3] = reinterpret_cast<void*>(&Method);
  table[2 * 20] = reinterpret_cast<void*>(&OtherMethod);
  // With 256-byte alignment the low address byte is 0, so Method contributes just 7 and
  // OtherMethod -5, a sum of 2.
  alignas(256) static FakeObject object;
  object.table = table;
  CheckedCall c = CallChecked(Fn("virt"), {uint32_t(reinterpret_cast<uintptr_t>(&object))});
  EXPECT_EQ(int32_t(c.eax), int32_t((reinterpret_cast<uintptr_t>(&object) & 0xFF) * 1000 + 7 - 5));
  EXPECT_TRUE(c.calleeSavedIntact);
}

// FuncPtr gives a function's address; CallPtr calls through it.
TEST_F(CGIA32Calls, FunctionPointersToGeneratedAndCFunctions) {
  TacAddr const* x = b.Stack(kSInt32Type, 0);
  b.Enter("triple", 4);
  b.Add(Op::GetParam, nullptr, nullptr, x);
  b.Add(Op::Mul, x, b.Int(3), x);
  b.Leave(x);
  // One pointer lives in a static and the other in the frame, so both the stores and the calls are
  // exercised on either kind of storage.
  TacAddr const* p = b.Static(kPtrType, "fp");
  TacAddr const* q = b.Stack(kPtrType, 0);
  TacAddr const* r = b.Stack(kSInt32Type, 4);
  b.Enter("viaPtr", 8);
  b.Add(Op::FuncPtr, b.Str("triple"), b.Str(""), p);
  b.Add(Op::FuncPtr, b.Str("StdSub"), b.Str(""), q);
  // The chain is triple(14) = 42, then StdSub(42, 2) = 40. The second callee pops its own
  // arguments, so the call through a pointer must also cope with that.
  b.Add(Op::PutParam, b.Int(14), nullptr, nullptr);
  b.Add(Op::CallPtr, p, nullptr, r);
  b.Add(Op::PutParam, r, nullptr, nullptr);
  b.Add(Op::PutParam, b.Int(2), nullptr, nullptr);
  b.Add(Op::CallPtrVarargs, q, nullptr, r);
  b.Leave(r);
  mLinker.AddSymbol("StdSub", reinterpret_cast<void*>(&StdSub));
  Build();
  CheckedCall c = CallChecked(Fn("viaPtr"), {});
  EXPECT_EQ(c.eax, 40u);
  EXPECT_TRUE(c.calleeSavedIntact);
  // The stored pointer must be the function's real entry address, not merely something that can be
  // called.
  EXPECT_EQ(*static_cast<void**>(mLinker.Global("fp")), Fn("triple"));
}

// Intrinsic by number with collected arguments; a variable read before a
// call is read again after it.
TEST_F(CGIA32Calls, IntrinsicsAndReloadAfterCall) {
  // This static is bound to the C variable of the same name, so generated code and BumpStatic work
  // on the same memory.
  TacAddr const* g = b.Static(kSInt32Type, "gStatic");
  TacAddr const* t = b.Stack(kSInt32Type, 0);
  TacAddr const* m = b.Static(kSInt64Type, "product");
  b.Enter("intr", 4);
  b.Add(Op::Store, g, nullptr, t);
  b.Add(Op::Call, b.Str("BumpStatic"), b.Str(""), nullptr);
  // 0x100000000 has an empty low word and -3 a negative high word, so the product -0x300000000
  // comes out only if full 64-bit operands are passed in the right halves.
  b.Add(Op::PutParam, b.Const(kSInt64Type, 0x100000000LL), nullptr, nullptr);
  b.Add(Op::PutParam, b.Const(kSInt64Type, -3), nullptr, nullptr);
  b.Add(Op::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeMulSInt64), nullptr, m);
  // The call raised gStatic from 5 to 105, so a fresh read gives 105 + 5 = 110. A value still
  // cached from before the call would give 10.
  b.Add(Op::Add, g, t, t);
  b.Leave(t);
  mLinker.AddSymbol("gStatic", &gStatic);
  mLinker.AddSymbol("BumpStatic", reinterpret_cast<void*>(&BumpStatic));
  Build();
  // Set just before the run, so the expected sum does not depend on earlier calls to BumpStatic.
  gStatic = 5;
  CheckedCall c = CallChecked(Fn("intr"), {});
  EXPECT_EQ(c.eax, 110u);  // 105 after the call, plus 5 read before it
  EXPECT_EQ(*static_cast<int64_t*>(mLinker.Global("product")), -0x300000000LL);
}

// Returns the TOP field, bits 11 to 13 of the x87 status word. A push lowers TOP by one modulo 8,
// so starting from 0 a single leftover value reads as 7.
uint32_t X87Top() {
  uint16_t sw;
  asm volatile("fnstsw %0" : "=m"(sw));
  return (sw >> 11) & 7;
}

// A Double result nobody takes is popped: nine such calls in a row, then a
// Double sum that would be NaN if the x87 stack had overflowed.
TEST_F(CGIA32Calls, UnusedFloatResultsLeaveTheX87StackEmpty) {
  TacAddr const* d = b.Stack(kDoubleType, 0);
  b.Enter("discard", 8);
  // The x87 has eight registers, so nine unpopped results are one more than it can hold.
  for (int i = 0; i < 9; ++i) {
    b.Add(Op::PutParam, b.Int(i), nullptr, nullptr);
    b.Add(Op::Call, b.Str("HalfOf"), b.Str(""), nullptr);
  }
  b.Add(Op::Add, b.Dbl(1.5), b.Dbl(2.0), d);
  b.Leave(d);
  mLinker.AddSymbol("HalfOf", reinterpret_cast<void*>(&HalfOf));
  Build();
  auto discard = mLinker.FunctionAs<double (*)()>("discard");
  // The checks after the call mean something only if the stack is balanced beforehand, hence an
  // ASSERT here.
  ASSERT_EQ(X87Top(), 0u);
  EXPECT_EQ(discard(), 3.5);
  EXPECT_EQ(X87Top(), 0u);
}

// What follows a call whose result nobody takes. With the improvement the
// x87 top is popped after a callee known to return a Double (a function of
// the module, a runtime entry), nothing follows a Sub of the module or an
// entry without a Double, and only a callee outside the module gets the test
// of the x87 status; without it every such call gets the test. Either way
// nine discarded Doubles of each kind leave the x87 stack empty.
extern "C" double DoubleOf(int32_t v) { return v; }

// The parameter says whether the improvements are switched on. This fixture does not inherit the
// Build that adds the runtime entries, so the test has to supply the one entry it calls.
class CGIA32DiscardedResults : public GeneratedCodeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CGIA32DiscardedResults, TheX87IsPoppedExactlyWhenTheCalleeLeavesADouble) {
  TacAddr const* half = b.Stack(kDoubleType, 0);
  b.Enter("half", 8);
  b.Add(Op::Store, b.Dbl(0.5), nullptr, half);
  b.Leave(half);
  b.Enter("nothing", -1);
  b.Leave(nullptr);
  TacAddr const* d = b.Stack(kDoubleType, 0);
  b.Enter("discard", 8);
  // Each round discards four results: a module function with a Double, a module Sub, a runtime
  // entry with a Double and an outside C function. Nine rounds make 36 calls, the base of the
  // counts checked at the end.
  for (int i = 0; i < 9; ++i) {
    b.Add(Op::Call, b.Str("half"), nullptr, nullptr);
    b.Add(Op::Call, b.Str("nothing"), nullptr, nullptr);
    b.Add(Op::PutParam, b.Int(i), nullptr, nullptr);
    b.Add(Op::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeCvtSInt32ToReal64), nullptr, nullptr);
    b.Add(Op::PutParam, b.Int(i), nullptr, nullptr);
    b.Add(Op::Call, b.Str("HalfOf"), b.Str(""), nullptr);
  }
  b.Add(Op::Add, b.Dbl(1.5), b.Dbl(2.0), d);
  b.Leave(d);
  mLinker.AddSymbol("HalfOf", reinterpret_cast<void*>(&HalfOf));
  // The runtime entry is replaced by a local C function of the same shape, which leaves a Double
  // on the x87 stack as the generator expects of that entry.
  mLinker.AddSymbol("RuntimeCvtSInt32ToReal64", reinterpret_cast<void*>(&DoubleOf));
  CGIA32Options options;
  options.SetImprovements(GetParam());
  ASSERT_NO_FATAL_FAILURE(Build(options));
  auto discard = mLinker.FunctionAs<double (*)()>("discard");
  ASSERT_EQ(X87Top(), 0u);
  EXPECT_EQ(discard(), 3.5);
  EXPECT_EQ(X87Top(), 0u);
  FunctionBlock* f = nullptr;
  // The module is searched by name, so the test does not depend on the order in which its
  // functions are kept.
  for (unsigned long i = 0; i < mModule->mFunctions.size(); ++i)
    if (string("discard") == mModule->mFunctions[i]->mName) f = mModule->mFunctions[i];
  ASSERT_TRUE(f);
  std::vector<DisasmLine> lines;
  std::string error;
  // The block is raw code without headers, so objdump has to be told the format and the processor.
  // The -w option keeps each instruction on one line.
  ASSERT_TRUE(RunDisassembler(FindOnPath("objdump"), "-D -b binary -mi386 -M intel -w",
                              std::vector<uint8_t>(f->Buffer(), f->Buffer() + f->Length()), &lines, &error))
      << error;
  int tests = 0, pops = 0;
  for (DisasmLine const& l : lines) {
    // A comparison adds 1 when it holds. The match is on the whole text, so a change in objdump's
    // spelling or in the chosen instruction would show up as a wrong count.
    tests += l.text == "fnstsw ax";
    pops += l.text == "fstp st(0)";
  }
  // Improved: only the 9 calls to HalfOf are tested, and half, the runtime entry and HalfOf are
  // each popped, 3 * 9 = 27. Plain: all 36 calls get both a test and a pop, and for the Sub the
  // pop is present but must be skipped at run time.
  EXPECT_EQ(tests, GetParam() ? 9 : 36);
  EXPECT_EQ(pops, GetParam() ? 27 : 36);
}

INSTANTIATE_TEST_SUITE_P(ImprovementsOnAndOff, CGIA32DiscardedResults, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                           // Gives the two runs readable names instead of index numbers.
                           return std::string(info.param ? "Improved" : "Plain");
                         });

// A structure argument whose last byte ends a readable page is pushed
// without touching the page after it; sizes 5, 6 and 7 leave 1, 2 and 3
// bytes in the last word.
uint32_t gWords[2];
// Takes the structure as two plain words, so the padding bytes of the second word can be inspected
// as well.
extern "C" void TakeTwoWords(uint32_t w0, uint32_t w1) {
  gWords[0] = w0;
  gWords[1] = w1;
}

TEST_F(CGIA32Calls, StructureArgumentDoesNotReadPastItsEnd) {
  long page = sysconf(_SC_PAGESIZE);
  unsigned const sizes[] = {5, 6, 7};
  std::vector<void*> pages;
  for (unsigned size : sizes) {
    void* mem = mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    pages.push_back(mem);
    // The second page loses all access rights, so reading even one byte past the structure faults
    // instead of passing quietly.
    ASSERT_EQ(mprotect(static_cast<char*>(mem) + page, size_t(page), PROT_NONE), 0);
    std::string n = std::to_string(size);
    b.Enter(("pass" + n).c_str(), -1);
    b.Add(Op::PutParam, b.StaticOf(b.StructType(size), ("edge" + n).c_str()), nullptr, nullptr);
    b.Add(Op::Call, b.Str("TakeTwoWords"), b.Str(""), nullptr);
    b.Leave(nullptr);
    // The structure starts size bytes before the boundary, so its last byte is the last readable
    // one. For size 5 a full second word would reach three bytes into the forbidden page.
    uint8_t* at = static_cast<uint8_t*>(mem) + page - size;
    // Bytes are 0x11, 0x22, 0x33 and so on, so each one tells its own position.
    for (unsigned k = 0; k < size; ++k) at[k] = uint8_t(0x11 * (k + 1));
    mLinker.AddSymbol("edge" + n, at);
  }
  mLinker.AddSymbol("TakeTwoWords", reinterpret_cast<void*>(&TakeTwoWords));
  Build();
  for (unsigned size : sizes) {
    // The filler differs from each expected value, so a call that never reached the callee cannot
    // pass.
    gWords[0] = gWords[1] = 0xDEADBEEF;
    CheckedCall c = CallChecked(Fn(("pass" + std::to_string(size)).c_str()), {});
    EXPECT_TRUE(c.calleeSavedIntact);
    EXPECT_EQ(gWords[0], 0x44332211u) << size;
    uint32_t tail = 0;
    // Builds the expected second word from the bytes after the fourth, lowest first: 0x55 for size
    // 5, 0x6655 for size 6 and 0x776655 for size 7. The bytes above them must arrive as zero.
    for (unsigned k = 4; k < size; ++k) tail |= uint32_t(0x11 * (k + 1)) << (8 * (k - 4));
    EXPECT_EQ(gWords[1], tail) << size;
  }
  // The pages can go only now, since the generated functions read them through their linked
  // addresses.
  for (void* mem : pages) munmap(mem, size_t(2 * page));
}

// An operand type that no call path takes is a compile error, not a crash.
TEST_F(CGIA32Calls, VirtualCallOnANonObjectIsACompileError) {
  TacAddr const* v = b.Stack(kSInt32Type, 0);
  b.Enter("bad", 4);
  // CallVirtual looks for its object in the first argument, and here that is an Int32.
  b.Add(Op::PutParam, v, nullptr, nullptr);
  b.Add(Op::CallVirtual, b.Int(1), nullptr, nullptr);
  b.Leave(nullptr);
  EXPECT_FALSE(b.Generate());
  // The size is asserted before the element is read, and exactly one error shows that the failure
  // was not reported repeatedly.
  ASSERT_EQ(b.mDelegate.mErrors.size(), 1u);
  EXPECT_EQ(b.mDelegate.mErrors[0], int(kTypeMismatchError));
}

}  // namespace
