// PowerPC conversions and moves read back through the disassembler: copies
// that extend by the source's type and truncate to the result's, pair moves,
// runtime entries across the integer, floating and Currency boundaries,
// Zero of structures, floats and pairs; operand types without code are
// compile errors, never assertions.
#include <gtest/gtest.h>

#include "CodeListing.h"
#include "harness/GeneratedCodeTest.h"

namespace {

using Op = TacOpcode;
using Patterns = std::vector<std::string>;

struct MoveCase {
  char const* name;
  Op op;
  SimpleDataType from, to;
  // Names starting with % stand where the register choice is left open; literal ones such as r3,
  // f1 or r2 stand where a row insists on that register, as around runtime calls.
  Patterns expected;
  char const* entry;  // the runtime entry called, or null for none
};

class CGPPCConversions : public TacTest {};

// The first row shows the widening rule in numbers: byte 0xFF is loaded as 0x000000FF, extsb makes
// it 0xFFFFFFFF, and sth stores 0xFFFF, so a signed source is sign-extended even into an unsigned
// result.
TEST_F(CGPPCConversions, ConversionsAndMoves) {
  // The displacements follow from the frame: 24 bytes of linkage and 32 of parameter area put
  // local 0 at 56(r1) and local 16 at 72(r1). A pair keeps its high word first, so its low words
  // are at 60 and 76.
  std::vector<MoveCase> const cases = {
      {"int8 to uint16", Op::Cvt, kSInt8Type, kUInt16Type,
       {"lbz %a,56(r1)", "extsb %a,%a", "sth %a,72(r1)"}, nullptr},
      {"uint16 to int8", Op::Cvt, kUInt16Type, kSInt8Type,
       {"lhz %a,56(r1)", "stb %a,72(r1)"}, nullptr},
      {"int32 to int64", Op::Cvt, kSInt32Type, kSInt64Type,
       {"lwz %l,56(r1)", "srawi %h,%l,31", "stw %h,72(r1)", "stw %l,76(r1)"}, nullptr},
      {"uint32 to uint64", Op::Cvt, kUInt32Type, kUInt64Type,
       {"xor %h,%h,%h", "lwz %l,56(r1)", "stw %h,72(r1)", "stw %l,76(r1)"}, nullptr},
      {"int64 to int16", Op::Cvt, kSInt64Type, kSInt16Type,
       {"lwz %h,56(r1)", "lwz %l,60(r1)", "sth %l,72(r1)"}, nullptr},
      {"currency to currency", Op::Cvt, kCurrencyType, kCurrencyType,
       {"lwz %h,56(r1)", "lwz %l,60(r1)", "stw %h,72(r1)", "stw %l,76(r1)"}, nullptr},
      {"double to single", Op::Cvt, kDoubleType, kSingleType,
       {"lfd %f,56(r1)", "frsp f0,%f", "stfs f0,72(r1)"}, nullptr},
      {"single to int32", Op::Cvt, kSingleType, kSInt32Type,
       {"lfs f1,56(r1)", "bl *", "lwz r2,20(r1)", "stw r3,72(r1)"}, "RuntimeCvtReal64ToSInt32"},
      {"uint8 to double", Op::Cvt, kUInt8Type, kDoubleType,
       {"lbz r3,56(r1)", "bl *", "lwz r2,20(r1)", "stfd f1,72(r1)"}, "RuntimeCvtUInt32ToReal64"},
      {"int64 to currency", Op::Cvt, kSInt64Type, kCurrencyType,
       {"lwz r3,56(r1)", "lwz r4,60(r1)", "bl *", "lwz r2,20(r1)", "stw r3,72(r1)",
        "stw r4,76(r1)"},
       "RuntimeCvtSInt64ToCurrency"},
      {"currency to uint32", Op::Cvt, kCurrencyType, kUInt32Type,
       {"bl *"}, "RuntimeCvtCurrencyToUInt32"},
      {"double to uint64", Op::Cvt, kDoubleType, kUInt64Type, {"lfd f1,56(r1)", "bl *"},
       "RuntimeCvtReal64ToUInt64"},
      {"store int16 to int64", Op::Store, kSInt16Type, kSInt64Type,
       {"lhz %l,56(r1)", "extsh %l,%l", "srawi %h,%l,31", "stw %h,72(r1)", "stw %l,76(r1)"},
       nullptr},
      {"store single to double", Op::Store, kSingleType, kDoubleType,
       {"lfs %f,56(r1)", "stfd %f,72(r1)"}, nullptr},
  };
  for (MoveCase const& c : cases) {
    SCOPED_TRACE(c.name);
    // A new builder for each row keeps the module to one function, which is why index 0 below is
    // the function under test.
    TacBuilder t;
    t.Enter("f", 32);
    t.Add(c.op, t.Stack(c.from, 0), nullptr, t.Stack(c.to, 16));
    t.Leave(nullptr);
    Ref<CodeModule> m;
    CodeListing l = CodeListing::Generated(t, "f", &m);
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.expected)) << l.Text();
    FunctionBlock* f = m->mFunctions[0];
    // Inline conversions must import nothing. The exact count also relies on linkage model 0, as a
    // model 1 prolog adds three imports of its own.
    ASSERT_EQ(f->mImports.size(), c.entry ? 1u : 0u);
    if (c.entry) {
      // The pattern "bl *" accepts any target, so only the import tells which runtime entry is
      // called.
      EXPECT_EQ(f->mImports[0].mType, Import::kImportPPCBranch);
      EXPECT_EQ(f->mImports[0].mName, string(c.entry));
    }
  }
}

TEST_F(CGPPCConversions, ZeroClearsEveryKind) {
  IRDataType s72 = b.StructType(72), s6 = b.StructType(6);
  // The five locals don't overlap: offsets 0, 72, 80, 88 and 96 become 56, 128, 136, 144 and 152
  // from r1 once the 56 fixed bytes are added.
  b.Enter("f", 128);
  b.Add(Op::Zero, nullptr, nullptr, b.StackOf(s72, 0));
  b.Add(Op::Zero, nullptr, nullptr, b.StackOf(s6, 72));
  b.Add(Op::Zero, nullptr, nullptr, b.Stack(kDoubleType, 80));
  b.Add(Op::Zero, nullptr, nullptr, b.Stack(kSInt64Type, 88));
  b.Add(Op::Zero, nullptr, nullptr, b.Stack(kUInt16Type, 96));
  b.Leave(nullptr);
  CodeListing l = CodeListing::Generated(b, "f");
  ASSERT_TRUE(l.Ok()) << l.Error();
  // 72 bytes: the 32-byte loop twice, then two words.
  EXPECT_TRUE(l.Has({"addi %a,r1,56", "li %t,2", "mtctr %t", "xor %t,%t,%t", "stw %t,0(%a)",
                     "stw %t,4(%a)", "stw %t,8(%a)", "stw %t,12(%a)", "stw %t,16(%a)",
                     "stw %t,20(%a)", "stw %t,24(%a)", "stw %t,28(%a)", "addi %a,%a,32",
                     "bdnz *", "stw %t,0(%a)", "stw %t,4(%a)"}))
      << l.Text();
  long loop = l.Find({"bdnz *"});
  // The branch must return to the first stw, past the li and mtctr that set the count. Eight
  // stores and one addi precede bdnz, so the target is nine instructions back, at four bytes each:
  // with bdnz at index 14 it would be 4 * 5 = 0x14.
  EXPECT_EQ(l.Lines()[size_t(loop)], "bdnz " + std::string("0x") + [&] {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lx", 4 * (loop - 9));
    return std::string(buf);
  }());
  // 6 bytes: a word and a halfword.
  EXPECT_TRUE(l.Has({"addi %b,r1,128", "xor %u,%u,%u", "stw %u,0(%b)", "sth %u,4(%b)"}))
      << l.Text();
  // The floating zero comes from memory, at -8(r1) below the stack pointer, and goes to 56 + 80 =
  // 136.
  EXPECT_TRUE(l.Has({"lfd %f,-8(r1)", "stfd %f,136(r1)"})) << l.Text();
  // The high word is derived as the sign of the low one, as for any widened Int32; shifting 0
  // right by 31 leaves 0.
  EXPECT_TRUE(l.Has({"li %lo,0", "srawi %hi,%lo,31", "stw %hi,144(r1)", "stw %lo,148(r1)"}))
      << l.Text();
  // Only the store's width and place are checked here, not how the register came to hold zero.
  EXPECT_TRUE(l.Has({"sth %z,152(r1)"})) << l.Text();
}

TEST_F(CGPPCConversions, OperandsWithoutCodeAreCompileErrors) {
  struct Bad {
    char const* name;
    Op op;
    // kNoType in bType means no second operand, and in r it means the result is a label rather
    // than a stack slot.
    SimpleDataType a, bType, r;
  };
  // The rows fail for different reasons: an operation its type lacks, two operands of unequal
  // width, a conversion from or to an unsupported type, and a branch refused although both its
  // operands agree.
  std::vector<Bad> const cases = {
      {"mod of doubles", Op::Mod, kDoubleType, kDoubleType, kDoubleType},
      {"mod of currency", Op::Mod, kCurrencyType, kCurrencyType, kCurrencyType},
      {"shift of a double", Op::BitShiftLeft, kDoubleType, kSInt32Type, kDoubleType},
      {"and of currency", Op::BitAnd, kCurrencyType, kCurrencyType, kCurrencyType},
      {"pow of integers", Op::Pow, kSInt32Type, kSInt32Type, kSInt32Type},
      {"int32 plus int64", Op::Add, kSInt32Type, kSInt64Type, kSInt64Type},
      {"cvt from boolean", Op::Cvt, kBooleanType, kNoType, kSInt32Type},
      {"cvt to string", Op::Cvt, kSInt32Type, kNoType, kStringType},
      {"branch on int64", Op::IfEQI, kSInt64Type, kSInt64Type, kNoType},
  };
  for (Bad const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 32);
    TacAddr const* bb = c.bType == kNoType ? nullptr : t.Stack(c.bType, 8);
    TacAddr const* r = c.r == kNoType ? t.Label() : t.Stack(c.r, 16);
    t.Add(c.op, t.Stack(c.a, 0), bb, r);
    // The branch's label is placed in the function too, leaving the operand type as the one thing
    // wrong with the row.
    if (c.op == Op::IfEQI) t.Add(Op::Label, r, nullptr, nullptr);
    t.Leave(nullptr);
    EXPECT_FALSE(GeneratePPC(t));
    // Exactly one error is required, so a refused operand must not set off further reports; the
    // assertion also guards the element read below.
    ASSERT_EQ(t.mDelegate.mErrors.size(), 1u);
    EXPECT_EQ(t.mDelegate.mErrors[0], int(kTypeMismatchError));
  }
}

}  // namespace
