// PowerPC pointer access, structure copies and byte swaps. The instruction
// forms are read back through the disassembler; the values are checked by
// running under qemu-ppc: g passes the addresses of two halves of a global
// buffer to f, which peeks through the first and pokes through the second,
// and the test compares both halves and f's result with what the host
// computes from the bytes it put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CodeListing.h"
#include "harness/GeneratedCodeTest.h"
#include "harness/PPCRun.h"

namespace {

using Op = TacOpcode;
using Patterns = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr unsigned kBufferBytes = 40192;  // room for the 40000 offset and what follows

// How a Peek or Poke line gives its offset.
enum OffsetForm { kNone, kSmall, kVariable, kLarge };
char const* const kFormNames[] = {"no offset", "offset 12", "variable offset 20", "offset 40000"};
long const kFormOffsets[] = {0, 12, 20, 40000};

uint32_t BigEndian32(uint8_t const* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class CGPPCMemory : public TacTest {
 protected:
  // The offset operand of a form; the variable one is f's parameter q.
  TacAddr const* Offset(TacBuilder& t, OffsetForm form, TacAddr const* q) {
    switch (form) {
      case kNone: return nullptr;
      case kVariable: return q;
      default: return t.Int(kFormOffsets[form]);
    }
  }

  // g: f(&src, &dst, 20) and returns what f returns (as type). f's body is
  // written by body(t, p, p2, q) after its three GetParam lines.
  template <typename Body>
  void Build(TacBuilder& t, SimpleDataType resultType, Body body) {
    t.Enter("f", 128);
    std::vector<TacAddr const*> params =
        t.Parameters({IRDataType(kPtrType), IRDataType(kPtrType), IRDataType(kSInt32Type)}, 4);
    TacAddr const* result = body(t, params[0], params[1], params[2]);
    t.Leave(result);

    t.Enter("g", 32);
    TacAddr const* a = t.Stack(kPtrType, 0);
    TacAddr const* b2 = t.Stack(kPtrType, 4);
    // One global holds both buffers: a second one would lie beyond the
    // 16-bit displacements from r2.
    t.Add(Op::Varptr, t.StaticOf(t.StructType(2 * kBufferBytes), "buf"), nullptr, a);
    t.Add(Op::Add, a, t.Int(long(kBufferBytes)), b2);
    t.Add(Op::PutParam, a, nullptr, nullptr);
    t.Add(Op::PutParam, b2, nullptr, nullptr);
    t.Add(Op::PutParam, t.Int(kFormOffsets[kVariable]), nullptr, nullptr);
    TacAddr const* r = resultType == kNoType ? nullptr : t.Stack(resultType, 8);
    t.Add(Op::Call, t.Str("f"), nullptr, r);
    t.Leave(r);
  }

  // Runs g with the two buffers' first bytes given; leaves them in src/dst.
  PPCResult Run(TacBuilder& t, Bytes const& srcStart, Bytes const& dstStart) {
    Ref<CodeModule> module = GeneratePPC(t);
    EXPECT_TRUE(module) << "generation failed" << ::testing::PrintToString(t.mDelegate.mErrors);
    if (!module) return PPCResult();
    EXPECT_LE(srcStart.size(), kBufferBytes);
    EXPECT_LE(dstStart.size(), kBufferBytes);
    if (srcStart.size() > kBufferBytes || dstStart.size() > kBufferBytes) return PPCResult();
    PPCCall call;
    Bytes start(kBufferBytes + dstStart.size());
    std::copy(srcStart.begin(), srcStart.end(), start.begin());
    std::copy(dstStart.begin(), dstStart.end(), start.begin() + kBufferBytes);
    call.named["buf"] = start;
    PPCImage image;
    PPCResult r = RunFunction(*module.operator->(), "g", call, &image);
    EXPECT_TRUE(r.ok) << r.error;
    unsigned s = image.globals["buf"];
    if (r.ok && r.globals.size() >= s + 2 * kBufferBytes) {
      src.assign(r.globals.begin() + s, r.globals.begin() + s + kBufferBytes);
      dst.assign(r.globals.begin() + s + kBufferBytes, r.globals.begin() + s + 2 * kBufferBytes);
    }
    return r;
  }

  // A source buffer whose bytes at `at` have their high bits set (so that
  // sign extension shows) and differ from their neighbours.
  static Bytes Pattern(long at) {
    Bytes b(size_t(at) + 128);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(0x11 * (i % 7 + 1) + 3);
    uint8_t const high[8] = {0xF1, 0x82, 0x73, 0xE4, 0x95, 0x26, 0xB7, 0x48};
    std::memcpy(&b[size_t(at)], high, 8);
    return b;
  }

  Bytes src, dst;
};

struct ScalarCase {
  SimpleDataType type;
  unsigned size;
};

// Peek through p and Poke through p2 at the same offset, for every type and
// offset form: the bytes arrive, the register result is the value read
// (narrow integers extended by their signedness, any non-zero byte a True).
TEST_F(CGPPCMemory, PeekAndPokeEveryTypeAndOffsetForm) {
  std::vector<ScalarCase> const cases = {
      {kBooleanType, 1}, {kSInt8Type, 1},  {kUInt8Type, 1},  {kSInt16Type, 2}, {kUInt16Type, 2},
      {kSInt32Type, 4},  {kUInt32Type, 4}, {kPtrType, 4},    {kSInt64Type, 8}, {kUInt64Type, 8},
      {kCurrencyType, 8}, {kSingleType, 4}, {kDoubleType, 8},
  };
  for (ScalarCase const& c : cases) {
    for (OffsetForm form : {kNone, kSmall, kVariable, kLarge}) {
      SCOPED_TRACE(std::string(IRDataType(c.type).ToString().CString()) + ", " + kFormNames[form]);
      TacBuilder t;
      Build(t, c.type, [&](TacBuilder& b, TacAddr const* p, TacAddr const* p2, TacAddr const* q) {
        TacAddr const* x = b.Stack(c.type, 16);
        b.Add(Op::Peek, p, Offset(b, form, q), x);
        b.Add(Op::Poke, x, Offset(b, form, q), p2);
        return x;
      });
      long at = kFormOffsets[form];
      Bytes start = Pattern(at);
      if (c.type == kBooleanType) start[size_t(at)] = 2;
      PPCResult r = Run(t, start, Bytes());
      if (!r.ok) continue;
      uint8_t const* v = &start[size_t(at)];
      Bytes expected(v, v + c.size);
      if (c.type == kBooleanType) expected[0] = 1;
      EXPECT_EQ(Bytes(dst.begin() + at, dst.begin() + at + c.size), expected);
      EXPECT_EQ(dst[size_t(at + c.size)], 0) << "nothing past the value";
      if (at > 0) {
        EXPECT_EQ(dst[size_t(at - 1)], 0) << "nothing before the value";
      }
      switch (c.type) {
        case kBooleanType: EXPECT_EQ(r.r3, 1u); break;
        case kSInt8Type: EXPECT_EQ(r.r3, uint32_t(int32_t(int8_t(v[0])))); break;
        case kUInt8Type: EXPECT_EQ(r.r3, v[0]); break;
        case kSInt16Type: EXPECT_EQ(r.r3, uint32_t(int32_t(int16_t(v[0] << 8 | v[1])))); break;
        case kUInt16Type: EXPECT_EQ(r.r3, uint32_t(v[0] << 8 | v[1])); break;
        case kSingleType: {
          uint32_t bits = BigEndian32(v);
          float f;
          std::memcpy(&f, &bits, 4);
          EXPECT_EQ(r.f1, double(f));
          break;
        }
        case kDoubleType: {
          uint64_t bits = uint64_t(BigEndian32(v)) << 32 | BigEndian32(v + 4);
          double d;
          std::memcpy(&d, &bits, 8);
          EXPECT_EQ(r.f1, d);
          break;
        }
        default:
          EXPECT_EQ(r.r3, BigEndian32(v));
          if (c.size == 8) {
            EXPECT_EQ(r.r4, BigEndian32(v + 4));
          }
          break;
      }
    }
  }
}

// A structure peeked into a local and poked back out, and a zeroed local
// poked out: the bytes of the structure and no others, for sizes that take
// each tail of the copy loop.
TEST_F(CGPPCMemory, StructuresCopiedAndZeroedThroughPointers) {
  for (bool zero : {false, true}) {
    for (unsigned size : {1u, 3u, 6u, 12u, 16u, 17u, 36u, 71u}) {
      for (OffsetForm form : {kNone, kSmall, kVariable, kLarge}) {
        SCOPED_TRACE(std::string(zero ? "zeroed " : "copied ") + std::to_string(size) + " bytes, " +
                     kFormNames[form]);
        TacBuilder t;
        IRDataType type = t.StructType(size);
        Build(t, kNoType, [&](TacBuilder& b, TacAddr const* p, TacAddr const* p2, TacAddr const* q) {
          TacAddr const* s = b.StackOf(type, 16);
          if (zero) b.Add(Op::Zero, nullptr, nullptr, s);
          else b.Add(Op::Peek, p, Offset(b, form, q), s);
          b.Add(Op::Poke, s, Offset(b, form, q), p2);
          return nullptr;
        });
        long at = kFormOffsets[form];
        Bytes start = Pattern(at);
        Bytes dstStart(size_t(at) + size + 8, 0xAA);
        PPCResult r = Run(t, start, dstStart);
        if (!r.ok) continue;
        Bytes expected = dstStart;
        for (unsigned k = 0; k < size; ++k) expected[size_t(at) + k] = zero ? 0 : start[size_t(at) + k];
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + long(expected.size())), expected);
      }
    }
  }
}

// EndianSwap of a value peeked through p, into another local and in place,
// poked out through p2; and of globals in place.
TEST_F(CGPPCMemory, EndianSwapReversesTheBytes) {
  std::vector<ScalarCase> const cases = {{kSInt16Type, 2}, {kUInt16Type, 2}, {kSInt32Type, 4},
                                         {kSingleType, 4}, {kSInt64Type, 8}, {kDoubleType, 8}};
  for (ScalarCase const& c : cases) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(IRDataType(c.type).ToString().CString()) +
                   (inPlace ? ", in place" : ", into another variable"));
      TacBuilder t;
      Build(t, kNoType, [&](TacBuilder& b, TacAddr const* p, TacAddr const* p2, TacAddr const*) {
        TacAddr const* x = b.Stack(c.type, 16);
        TacAddr const* y = inPlace ? x : b.Stack(c.type, 24);
        b.Add(Op::Peek, p, nullptr, x);
        b.Add(Op::EndianSwap, x, nullptr, y);
        b.Add(Op::Poke, y, nullptr, p2);
        return nullptr;
      });
      Bytes start = Pattern(0);
      PPCResult r = Run(t, start, Bytes());
      if (!r.ok) continue;
      Bytes expected(start.rbegin() + long(start.size() - c.size), start.rend());
      EXPECT_EQ(Bytes(dst.begin(), dst.begin() + c.size), expected);
      EXPECT_EQ(dst[c.size], 0);
    }
  }
}

TEST_F(CGPPCMemory, EndianSwapOfGlobals) {
  TacBuilder t;
  t.Enter("g", 0);
  char const* names[3] = {"w2", "w4", "w8"};
  SimpleDataType types[3] = {kUInt16Type, kUInt32Type, kUInt64Type};
  for (int i = 0; i < 3; ++i) {
    TacAddr const* v = t.Static(types[i], names[i]);
    t.Add(Op::EndianSwap, v, nullptr, v);
  }
  t.Leave(nullptr);
  Ref<CodeModule> module = GeneratePPC(t);
  ASSERT_TRUE(module);
  Bytes start = Pattern(0);
  unsigned sizes[3] = {2, 4, 8};
  PPCCall call;
  for (int i = 0; i < 3; ++i) call.named[names[i]] = Bytes(start.begin(), start.begin() + sizes[i]);
  PPCImage image;
  PPCResult r = RunFunction(*module.operator->(), "g", call, &image);
  ASSERT_TRUE(r.ok) << r.error;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    unsigned at = image.globals[names[i]];
    Bytes expected(start.rend() - sizes[i], start.rend());
    EXPECT_EQ(Bytes(r.globals.begin() + at, r.globals.begin() + at + sizes[i]), expected);
  }
}

// Object fields near and beyond 32 KB into the object: the second word of
// an 8-byte swap lies past a 16-bit displacement for a field at 32764.
TEST_F(CGPPCMemory, EndianSwapOfObjectFields) {
  unsigned const offsets[] = {8, 32764, 40000};
  TacBuilder t;
  t.Enter("g", 16);
  TacAddr const* address = t.Stack(kPtrType, 0);
  TacAddr const* self = t.Stack(kObjectType, 4);
  t.Add(Op::Varptr, t.StaticOf(t.StructType(40128), "object"), nullptr, address);
  t.Add(Op::Store, address, nullptr, self);
  t.Add(Op::Baseref, self, t.Int(0), nullptr);
  for (unsigned at : offsets) {
    TacAddr const* field = t.Field(kSInt64Type, at);
    t.Add(Op::EndianSwap, field, nullptr, field);
  }
  t.Leave(nullptr);
  Ref<CodeModule> module = GeneratePPC(t);
  ASSERT_TRUE(module);
  Bytes start = Pattern(40000);
  PPCCall call;
  call.named["object"] = start;
  PPCImage image;
  PPCResult r = RunFunction(*module.operator->(), "g", call, &image);
  ASSERT_TRUE(r.ok) << r.error;
  Bytes expected = start;
  for (unsigned at : offsets) std::reverse(expected.begin() + at, expected.begin() + at + 8);
  unsigned base = image.globals["object"];
  EXPECT_EQ(Bytes(r.globals.begin() + base, r.globals.begin() + base + long(start.size())), expected);
}

// ---- instruction forms

class CGPPCMemoryForms : public TacTest {
 protected:
  static CodeListing Listing(TacBuilder& t) {
    t.Leave(nullptr);
    return CodeListing::Generated(t, "f");
  }
};

// Locals at 56 + storage offset: the pointer at 56, the offset variable at
// 60, the value at 64.
TEST_F(CGPPCMemoryForms, PeekPokeAndSwapForms) {
  struct Case {
    char const* name;
    Op op;
    SimpleDataType type;
    OffsetForm form;
    Patterns expected;
  };
  std::vector<Case> const cases = {
      {"byte, no offset", Op::Peek, kUInt8Type, kNone,
       {"lwz %p,56(r1)", "xor %d,%d,%d", "lbzx %d,0,%p", "stb %d,64(r1)"}},
      {"halfword, small offset", Op::Peek, kSInt16Type, kSmall,
       {"lwz %p,56(r1)", "lhz %d,12(%p)", "extsh %d,%d", "sth %d,64(r1)"}},
      {"word, variable offset", Op::Peek, kSInt32Type, kVariable,
       {"lwz %p,56(r1)", "lwz %q,60(r1)", "lwzx %d,%q,%p", "stw %d,64(r1)"}},
      {"double, large offset", Op::Peek, kDoubleType, kLarge,
       {"lwz %p,56(r1)", "lis %q,0", "ori %q,%q,40000", "lfdx %d,%q,%p", "stfd %d,64(r1)"}},
      // Any non-zero byte reads as 1.
      {"boolean", Op::Peek, kBooleanType, kSmall,
       {"lbz %d,12(%p)", "cmpwi %d,0", "mfcr %d", "rlwinm %d,%d,3,31,31", "xori %d,%d,1",
        "stb %d,64(r1)"}},
      {"Int64, small offset", Op::Peek, kSInt64Type, kSmall,
       {"li %q,12", "lwzux %h,%q,%p", "lwz %l,4(%q)", "stw %h,64(r1)", "stw %l,68(r1)"}},
      {"store byte, no offset", Op::Poke, kSInt8Type, kNone, {"stbx %v,0,%p"}},
      {"store single, small offset", Op::Poke, kSingleType, kSmall, {"frsp f0,%v", "stfs f0,12(%p)"}},
      {"store word, variable offset", Op::Poke, kUInt32Type, kVariable, {"stwx %v,%q,%p"}},
      {"store Int64, no offset", Op::Poke, kUInt64Type, kNone, {"stwx %h,0,%p", "stw %l,4(%p)"}},
      {"store Int64, offset", Op::Poke, kCurrencyType, kSmall,
       {"li %q,12", "stwux %h,%q,%p", "stw %l,4(%q)"}},
      // Swaps through the byte-reversed loads into a local at 72; a stack
      // operand's offset rides in the li and is rebased with the frame.
      {"swap halfword", Op::EndianSwap, kSInt16Type, kNone,
       {"li %o,64", "lhbrx %o,r1,%o", "sth %o,72(r1)"}},
      {"swap word", Op::EndianSwap, kUInt32Type, kNone, {"li %o,64", "lwbrx %o,r1,%o", "stw %o,72(r1)"}},
      {"swap Int64", Op::EndianSwap, kSInt64Type, kNone,
       {"li %f,64", "lwbrx %h,r1,%f", "addi %f,%f,4", "lwbrx %l,r1,%f", "stw %l,72(r1)",
        "stw %h,76(r1)"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 24);
    TacAddr const* p = t.Stack(kPtrType, 0);
    TacAddr const* q = t.Stack(kSInt32Type, 4);
    TacAddr const* v = t.Stack(c.type, 8);
    TacAddr const* offset = c.form == kNone ? nullptr : c.form == kVariable ? q : t.Int(kFormOffsets[c.form]);
    if (c.op == Op::Peek) t.Add(Op::Peek, p, offset, v);
    else if (c.op == Op::Poke) t.Add(Op::Poke, v, offset, p);
    else t.Add(Op::EndianSwap, v, nullptr, t.Stack(c.type, 16));
    CodeListing l = Listing(t);
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.expected)) << l.Text();
  }
}

// A structure poked at pointer + 8: the pointer advanced in place, three
// words copied, and the pointer variable read from memory again afterwards.
TEST_F(CGPPCMemoryForms, PokeOfAStructureAdvancesThePointer) {
  TacBuilder t;
  t.Enter("f", 32);
  TacAddr const* p = t.Stack(kPtrType, 0);
  TacAddr const* s = t.StackOf(t.StructType(12), 4);
  t.Add(Op::Store, t.Int(4096), nullptr, p);
  t.Add(Op::Poke, s, t.Int(8), p);
  t.Add(Op::Store, p, nullptr, t.Stack(kPtrType, 16));
  CodeListing l = Listing(t);
  ASSERT_TRUE(l.Ok()) << l.Error();
  EXPECT_TRUE(l.Has({"addi %s,r1,60", "addi %p,%p,8", "lwz r0,0(%s)", "stw r0,0(%p)", "lwz r0,4(%s)",
                     "stw r0,4(%p)", "lwz r0,8(%s)", "stw r0,8(%p)", "lwz %r,56(r1)", "stw %r,72(r1)"}))
      << l.Text();
}

// A structure read through a pointer overwrites every field of it that a
// register may hold.
TEST_F(CGPPCMemoryForms, PeekOfAStructureForgetsItsCachedFields) {
  TacBuilder t;
  t.Enter("f", 32);
  TacAddr const* s = t.StackOf(t.StructType(8), 0);
  TacAddr const* x = t.Stack(kSInt32Type, 4);  // the structure's second word
  t.Add(Op::Store, t.Int(40000), nullptr, x);
  t.Add(Op::Peek, t.Stack(kPtrType, 8), nullptr, s);
  t.Add(Op::Store, x, nullptr, t.Stack(kSInt32Type, 12));
  CodeListing l = Listing(t);
  ASSERT_TRUE(l.Ok()) << l.Error();
  EXPECT_TRUE(l.Has({"lwz %x,60(r1)", "stw %x,68(r1)"})) << l.Text();
}

}  // namespace
