// Three-address code: opcode numbering, operand classes, line and block
// construction, splicing and ownership, and the texts of constants.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "support/AssertCapture.h"
#include "Compiler/InterRep.h"
#include "support/DecimalCommaLocale.h"

namespace {

// Exercises the compiler's three-address code through its public surface: opcode names, operands,
// blocks of lines, and the text a constant is printed as. Lines hold pointers to operands, not
// copies, so the block tests share a fixture whose operands outlive the blocks built in the test
// bodies. Broken preconditions show up as AssertionFired exceptions while an AssertCapture is in
// scope. Texts are compared at their full stored length, so a stray byte after the expected
// characters fails the test.
std::string Text(string const& s) { return std::string(s.CString(), s.Length()); }

TEST(TacOpcodes, NumberedFromNoopToPragma) {
  // The position in this list is the expected opcode number, so a new opcode has to be entered at
  // its own place.
  const char* names[] = {
      "Noop", "Debugout", "Store", "Zero", "EndianSwap", "Varptr", "Peek", "Poke", "Add", "Sub",
      "Mul", "Div", "Mod", "Pow", "Neg", "EQ", "NE", "LT", "LE", "Cvt", "BitAnd", "BitOr",
      "BitNot", "BitXor", "BitShiftLeft", "BitShiftRight", "Label", "Jump", "IfEQI", "IfNEI",
      "IfLTI", "IfLTU", "Lock", "Unlock", "SwapLocks", "Enter", "Leave", "GetParam", "Baseref",
      "PutParam", "Intrinsic", "Call", "CallPtr", "CallPtrVarargs", "CallVirtual", "FuncPtr",
      "HandleException", "BeginTry", "EndTry", "Stop", "Pragma"};
  // A fatal check, because the loop below would otherwise index past the end of the list.
  ASSERT_EQ(sizeof(names) / sizeof(names[0]), 51u);
  for (int i = 0; i < 51; ++i) EXPECT_STREQ(TacOpcodeName(static_cast<TacOpcode>(i)), names[i]);
  // Two anchors tie enumerators to numbers directly; the loop compares only numbers with names.
  EXPECT_EQ(static_cast<int>(TacOpcode::IfLTU), 31);
  EXPECT_EQ(static_cast<int>(TacOpcode::Intrinsic), 40);
  EXPECT_STREQ(TacOpcodeName(static_cast<TacOpcode>(51)), "?");
}

TEST(TacOperands, ConstantsAndStorageAnswerOnlyTheirOwnQueries) {
  ConstAddr i32(42L);
  EXPECT_TRUE(i32.IsConstant());
  EXPECT_EQ(i32.GetType().GetMainType(), kSInt32Type);
  EXPECT_EQ(i32.GetValue().uSInt32, 42);

  ConstAddr str(string("hello"));
  EXPECT_EQ(str.GetType().GetMainType(), kStringType);
  EXPECT_EQ(Text(str.GetValue().uString), "hello");

  ConstAddr dbl(IRValue::Real64(1.25), IRDataType(kDoubleType));
  EXPECT_EQ(dbl.GetValue().uFloat64, 1.25);

  // A storage operand is described by its class, type, link name and offset, and each must come
  // back unchanged.
  SymbolAddr field(kObjectDataStorage, IRDataType(kSInt16Type), string("Widget.mCount"), 12);
  EXPECT_FALSE(field.IsConstant());
  EXPECT_EQ(field.GetStorageClass(), kObjectDataStorage);
  EXPECT_EQ(Text(field.LinkID()), "Widget.mCount");
  EXPECT_EQ(field.StorageOffset(), 12u);
  EXPECT_EQ(field.GetType().GetMainType(), kSInt16Type);

  // Starts from a default operand, so the class, name and offset seen below can only have come
  // through the assignment.
  SymbolAddr copy;
  copy = field;
  EXPECT_EQ(copy.GetStorageClass(), kObjectDataStorage);
  EXPECT_EQ(Text(copy.LinkID()), "Widget.mCount");
  EXPECT_EQ(copy.StorageOffset(), 12u);

  // Each kind of operand refuses the questions of the other: storage has no value, and a constant
  // has no offset, storage class or link name.
  AssertCapture capture;
  EXPECT_THROW(field.GetValue(), AssertionFired);
  EXPECT_THROW(i32.StorageOffset(), AssertionFired);
  EXPECT_THROW(i32.GetStorageClass(), AssertionFired);
  EXPECT_THROW(i32.LinkID(), AssertionFired);
}

TEST(TacOperands, SwapExchangesThePointers) {
  ConstAddr a(1L), b(2L);
  TacAddr const* left = &a;
  TacAddr const* right = &b;
  // Swap takes the addresses of the two pointers, so only left and right change; the operands stay
  // where they are.
  Swap(&left, &right);
  EXPECT_EQ(left, &b);
  EXPECT_EQ(right, &a);
}

// Members of the fixture are destroyed after the test body, so the operands stay valid for as long
// as the blocks that point to them.
class TacBlockTest : public ::testing::Test {
 protected:
  // Opcode names of a block, in order, walked with the iterator.
  static std::vector<std::string> Ops(TacBlock const& block) {
    std::vector<std::string> ops;
    // The iterator starts before the first line, so Next has to be called before Value gives
    // anything.
    TacBlockIterator it(&block);
    while (it.Next()) ops.push_back(TacOpcodeName(it.Value()->opcode));
    return ops;
  }
  // For tests that care only about opcodes. It passes the nil operand three times because AddLine
  // refuses null pointers.
  void Add(TacBlock& block, TacOpcode op, unsigned int line = 0) {
    block.AddLine(op, &nil, &nil, &nil, line);
  }
  ConstAddr nil{IRValue(), IRDataType()};
  ConstAddr one{1L};
  SymbolAddr var{kStackDataStorage, IRDataType(kSInt32Type), string(), 0};
};

TEST_F(TacBlockTest, AddLineRecordsOperandsAndSourceLine) {
  TacBlock block;
  EXPECT_TRUE(block.IsEmpty());
  block.AddLine(TacOpcode::Add, &one, &var, &var, 7);
  ASSERT_FALSE(block.IsEmpty());
  TacLine* line = block.mFirst;
  EXPECT_EQ(line, block.mLast);
  EXPECT_EQ(line->opcode, TacOpcode::Add);
  // Compared by address: the line keeps the caller's pointers, so the caller must keep the
  // operands alive.
  EXPECT_EQ(line->opA, &one);
  EXPECT_EQ(line->opB, &var);
  EXPECT_EQ(line->result, &var);
  EXPECT_EQ(line->lineNumber, 7u);
  EXPECT_EQ(line->next, nullptr);

  TacLine explicitLine(TacOpcode::Label, &one, &nil, &nil, 99);
  block.AddLine(explicitLine);
  EXPECT_NE(block.mLast, &explicitLine);  // a heap copy
  EXPECT_EQ(block.mLast->lineNumber, 99u);
  EXPECT_EQ(block.mFirst->next, block.mLast);
  EXPECT_EQ(Ops(block), (std::vector<std::string>{"Add", "Label"}));
}

TEST_F(TacBlockTest, CopiedLineDoesNotDragItsSuccessorsAlong) {
  TacBlock source;
  Add(source, TacOpcode::Jump);
  Add(source, TacOpcode::Stop);
  TacBlock target;
  target.AddLine(*source.mFirst);  // its next points into source
  // If the copied link were kept, target would run on into the Stop line, and both blocks would
  // then delete it.
  EXPECT_EQ(target.mFirst->next, nullptr);
  EXPECT_EQ(Ops(target), (std::vector<std::string>{"Jump"}));
}

TEST_F(TacBlockTest, NullOperandsAssert) {
  AssertCapture capture;
  TacBlock block;
  // One null at a time, so each of the three operand checks is proved separately.
  EXPECT_THROW(block.AddLine(TacOpcode::Store, nullptr, &nil, &var, 0), AssertionFired);
  EXPECT_THROW(block.AddLine(TacOpcode::Store, &one, nullptr, &var, 0), AssertionFired);
  EXPECT_THROW(block.AddLine(TacOpcode::Store, &one, &nil, nullptr, 0), AssertionFired);
  // The refused calls must leave no half-built line behind.
  EXPECT_TRUE(block.IsEmpty());
  EXPECT_THROW(TacBlockIterator(nullptr), AssertionFired);
}

TEST_F(TacBlockTest, AppendSplicesAndEmptiesTheDonor) {
  TacBlock a, b;
  Add(a, TacOpcode::Enter);
  Add(a, TacOpcode::Store);
  Add(b, TacOpcode::Add);
  Add(b, TacOpcode::Leave);
  // Saved before the splice, because Append clears the donor's own pointers.
  TacLine* bFirst = b.mFirst;
  TacLine* bLast = b.mLast;
  a.Append(b);
  // Both blocks are destroyed at the end of the test, so a donor that still held its lines would
  // delete them a second time.
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.mLast, nullptr);
  EXPECT_EQ(a.mLast, bLast);
  EXPECT_EQ(a.mFirst->next->next, bFirst);  // moved, not copied
  EXPECT_EQ(Ops(a), (std::vector<std::string>{"Enter", "Store", "Add", "Leave"}));

  Add(a, TacOpcode::Noop);  // the spliced tail is still the block's end
  EXPECT_EQ(bLast->next, a.mLast);
}

TEST_F(TacBlockTest, AppendingEmptyBlocksAndIntoEmptyBlocks) {
  TacBlock a, empty;
  Add(a, TacOpcode::Jump);
  TacLine* only = a.mFirst;
  // An empty donor has a null tail; copying that into the receiver would lose the receiver's end.
  a.Append(empty);
  EXPECT_EQ(a.mFirst, only);
  EXPECT_EQ(a.mLast, only);
  EXPECT_TRUE(empty.IsEmpty());

  TacBlock target;
  // An empty receiver has no tail to link from, so it must take over the donor's first line as
  // well as its last.
  target.Append(a);
  EXPECT_EQ(target.mFirst, only);
  EXPECT_EQ(target.mLast, only);
  EXPECT_TRUE(a.IsEmpty());

  TacBlock e1, e2;
  e1.Append(e2);
  EXPECT_TRUE(e1.IsEmpty());
  EXPECT_EQ(e1.mLast, nullptr);
}

TEST_F(TacBlockTest, AppendingABlockToItselfAsserts) {
  TacBlock a;
  Add(a, TacOpcode::Jump);
  AssertCapture capture;
  // Joining a block to itself would link its tail back to its head and make an endless list. The
  // next check shows that the assertion comes before any relinking.
  EXPECT_THROW(a.Append(a), AssertionFired);
  EXPECT_EQ(a.mLast->next, nullptr);
}

TEST_F(TacBlockTest, IteratorOverEmptyBlockStopsAtOnce) {
  TacBlock block;
  TacBlockIterator it(&block);
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(it.Value(), nullptr);
}

TEST_F(TacBlockTest, BlockDeletesAllItsLinesIncludingSplicedOnes) {
  // Leak checking of the sanitizer build is what watches this test.
  auto* outer = new TacBlock;
  for (int i = 0; i < 100; ++i) Add(*outer, TacOpcode::Noop, i);
  TacBlock inner;
  Add(inner, TacOpcode::Stop);
  // The splice empties inner, so its destructor, which runs after outer is deleted, does not touch
  // the freed Stop line.
  outer->Append(inner);
  EXPECT_EQ(Ops(*outer).size(), 101u);
  delete outer;
}

// ---- texts of constants ----

struct ValueTextCase {
  const char* label;
  IRValue value;
  // Decides how the stored bits are read: the same -1 prints as 4294967295 for kUInt32Type and as
  // -1 for kSInt32Type.
  SimpleDataType type;
  const char* text;
};

TEST(ConstantText, EachMainTypeHasItsLiteralForm) {
  // Colors keep only the low 24 bits, so 0x12000A0B prints as &c000A0B. Only the value 1 is True;
  // 2 prints as False. The last four rows are types without a literal form and give an empty text.
  const ValueTextCase cases[] = {
      {"uint32 max", IRValue::SInt32(-1), kUInt32Type, "4294967295"},
      {"int32 -1", IRValue::SInt32(-1), kSInt32Type, "-1"},
      {"int8", IRValue::SInt32(-128), kSInt8Type, "-128"},
      {"uint16", IRValue::SInt32(65535), kUInt16Type, "65535"},
      {"color", IRValue::SInt32(0xFF8000), kColorType, "&cFF8000"},
      {"color keeps six digits", IRValue::SInt32(0x12000A0B), kColorType, "&c000A0B"},
      {"bool 1", IRValue::SInt32(1), kBooleanType, "True"},
      {"bool 0", IRValue::SInt32(0), kBooleanType, "False"},
      {"bool 2", IRValue::SInt32(2), kBooleanType, "False"},
      {"int64", IRValue::SInt64(-9000000000LL), kSInt64Type, "-9000000000"},
      {"uint64", IRValue::SInt64(-1), kUInt64Type, "18446744073709551615"},
      {"double", IRValue::Real64(2.5), kDoubleType, "2.5"},
      {"single", IRValue::Real32(0.5f), kSingleType, "0.5"},
      {"string", IRValue::String(string("a\"b")), kStringType, "\"a\"\"b\""},
      {"nil", IRValue::SInt32(0), kNilType, "Nil"},
      {"object", IRValue::SInt32(0), kObjectType, "Nil"},
      {"variant", IRValue::SInt32(0), kVariantType, "Nil"},
      {"currency", IRValue::SInt64(12345), kCurrencyType, ""},
      {"no type", IRValue::SInt32(5), kNoType, ""},
      {"numeric16", IRValue::SInt32(5), kNumeric16Type, ""},
      {"ptr", IRValue::SInt32(5), kPtrType, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Text(c.value.ToString(IRDataType(c.type))), c.text);
  }
}

TEST(ConstantText, NonZeroNilAsserts) {
  AssertCapture capture;
  // A nil constant has to hold zero, as in the table above; any other value is refused rather than
  // printed.
  EXPECT_THROW(IRValue::SInt32(1).ToString(IRDataType(kNilType)), AssertionFired);
}

TEST(ConstantText, FloatLiterals) {
  // A text that has no decimal point gets .0 added, so 3 becomes 3.0, while 2.5 stays as it is.
  // Negative zero prints without its sign.
  struct {
    double value;
    const char* text;
  } cases[] = {{3.0, "3.0"},  {0.5, "0.5"}, {1e20, "1e+20.0"}, {-0.0, "0.0"},
               {2.5, "2.5"},  {0.0, "0.0"}, {-4.0, "-4.0"},    {1.5e-7, "1.5e-07"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(FormatFloatLiteral(c.value)), c.text);
  }
}

TEST(ConstantText, FloatLiteralsUseAPointInAnyLocale) {
  // Under a locale with a decimal comma, C number formatting would give 2,5, so the formatter has
  // to restore the point.
  QX_DECIMAL_COMMA_LOCALE(host, LC_NUMERIC);
  EXPECT_EQ(Text(FormatFloatLiteral(2.5)), "2.5");
  EXPECT_EQ(Text(FormatFloatLiteral(3.0)), "3.0");
  EXPECT_EQ(Text(FormatFloatLiteral(-1.5e-7)), "-1.5e-07");
}

TEST(ConstantText, StringLiterals) {
  // There are two forms. Plain text doubles its quotes and copies backslashes. One control byte or
  // byte above 0x7F switches the whole literal to the form that opens with a backslash, where
  // quotes and backslashes are escaped with a backslash and such bytes become \xHH.
  struct {
    const char* text;
    const char* literal;
  } cases[] = {
      {"", "\"\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"back\\slash", "\"back\\slash\""},  // copied as it is without control bytes
      {"a\tb", "\\\"a\\x09b\""},
      {"tab\t\"q\" \\", "\\\"tab\\x09\\\"q\\\" \\\\\""},
      {"\xC3\xA9", "\\\"\\xC3\\xA9\""},  // one escape per UTF-8 byte, upper case
      {"\x1F\x7F", "\\\"\\x1F\x7F\""},   // 0x7F is not a control byte here
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.literal);
    string text(c.text);
    // Marks the raw bytes as UTF-8 before formatting; the literal must carry the same encoding.
    text.SetEncoding(kEncodingUTF8);
    string literal = FormatStringLiteral(text);
    EXPECT_EQ(Text(literal), c.literal);
    EXPECT_EQ(literal.Encoding(), kEncodingUTF8);
  }
}

}  // namespace
