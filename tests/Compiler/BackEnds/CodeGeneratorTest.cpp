// CodeGenerator through a recording back end: dispatch order, function
// blocks, pending fix-ups with their prolog shift, progress and cancel,
// errors 135 and 136 reaching the delegate, and the operand categories.
#include "Compiler/BackEnds/codegenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Compiler/Frontend/SrcContext.h"
#include "support/AssertCapture.h"

namespace {

// Emits one byte per line (none in record-only mode), one call fix-up per
// Call (opA's count for Intrinsic), a 3-byte prolog at Leave/Stop, and
// checks its jumps' labels at the end of each function.
class RecordingGenerator : public CodeGenerator {
 public:
  std::vector<std::string> log;
  // When false, the operations are logged but Enter opens no function, no bytes are written and
  // Leave or Stop finishes nothing.
  bool emit = true;
  unsigned prolog = 3;
  // Label ids placed in the current function and ids its jumps wait for. BeginFunction clears
  // both, so a jump cannot be satisfied by a label of an earlier function.
  std::vector<long> placed, waiting;

  using CodeGenerator::AdjustImportListOffsets;
  using CodeGenerator::MakeImportListPermanent;
  using CodeGenerator::mCode;
  using CodeGenerator::mFunc;

 protected:
  void BeginFunction(string name) override {
    log.push_back(std::string("Begin ") + name.CString());
    NewFunction(name);
    placed.clear();
    waiting.clear();
  }
  void EndFunction() override {
    log.push_back("End");
    // Done at the end because a jump may come before its label. Each waiting jump without a label
    // reports its own error.
    for (long id : waiting) {
      bool found = false;
      for (long p : placed) found = found || p == id;
      if (!found) Error(kUnresolvedLabel);
    }
    FinishFunction();
  }
  uint32_t TargetProcessorFamily() override { return 2; }
  // Between functions there may be no block, so the length is then 0.
  uint32_t CodeBufferLength() override { return mFunc ? mFunc->Length() : 0; }
  void CompileLineBefore(TacLine const& line) override {
    log.push_back("before " + std::to_string(line.lineNumber));
    // Entered before the line's operation runs, so the offset is where that line's first byte will
    // go.
    if (mFunc) mFunc->mLineIndex.AddEntry(mFunc->Length(), line.lineNumber);
  }
  void CompileLineAfter(TacLine const& line) override {
    log.push_back("after " + std::to_string(line.lineNumber));
  }

  void Record(char const* op, TacLine const& line) {
    log.push_back(op);
    // The byte is the opcode's own number, which lets a test recognize an operation in the
    // finished code; Call, for one, shows up as 41.
    if (emit && mFunc) mFunc->Append8((unsigned)line.opcode);
  }
  // The prolog goes in after the body is complete, so everything noted by offset must move with
  // it. Pending imports are shifted while they are still in the generator's list, then handed to
  // the function, and only after that is the function ended.
  void Finish() {
    if (!emit) return;
    if (prolog) {
      FunctionBlock* body = mFunc;
      Ref<DataBlock> front = mCode->MakeDataBlock();
      front->SetLength(prolog);
      // Replaces zero bytes at offset 0, which makes it an insertion in front of the body.
      body->Set(0, 0, front);
      body->mLineIndex.Adjust((int)prolog);
      AdjustImportListOffsets((int)prolog);
    }
    MakeImportListPermanent(mFunc);
    EndFunction();
  }

  void tac_Enter(TacLine const& line) override {
    log.push_back("Enter");
    // No byte is recorded for Enter, so the first operation of a function starts at body offset 0.
    if (emit) BeginFunction(line.opA->GetValue().uString);
  }
  void tac_Leave(TacLine const& line) override {
    Record("Leave", line);
    Finish();
  }
  void tac_Stop(TacLine const& line) override {
    Record("Stop", line);
    Finish();
  }
  void tac_Call(TacLine const& line) override {
    // Marked before the opcode byte is written, with a distance of 1, so the record points just
    // behind that byte at the four-byte field appended below. A call at body offset 0 has its
    // field at 1.
    if (emit) MarkImport(Import::kImportIA32Call, line.opA->GetValue().uString, 1);
    Record("Call", line);
    if (emit) mFunc->Append32(0);
  }
  void tac_Intrinsic(TacLine const& line) override {
    // Nothing is written between the marks, so all of them carry the same offset. This gives a
    // test any number of pending imports from a single line.
    for (long i = 0; i < line.opA->GetValue().uSInt32; ++i)
      MarkImport(Import::kImportIA32Call, "RuntimeYield", 1);
    Record("Intrinsic", line);
  }
  void tac_Label(TacLine const& line) override {
    placed.push_back(line.opA->GetValue().uSInt32);
    Record("Label", line);
  }
  void tac_Jump(TacLine const& line) override {
    // The target label is in the result operand. It is checked in EndFunction, so forward jumps
    // are fine.
    waiting.push_back(line.result->GetValue().uSInt32);
    Record("Jump", line);
  }

// The logged name is the operation's own name, which is what the dispatch test compares with its
// table.
#define RECORD(name) \
  void tac_##name(TacLine const& line) override { Record(#name, line); }
  RECORD(Noop) RECORD(Debugout) RECORD(Store) RECORD(Zero) RECORD(EndianSwap) RECORD(Varptr)
  RECORD(Peek) RECORD(Poke) RECORD(Add) RECORD(Sub) RECORD(Mul) RECORD(Div) RECORD(Mod)
  RECORD(Pow) RECORD(Neg) RECORD(BitOr) RECORD(BitAnd) RECORD(BitXor) RECORD(BitNot)
  RECORD(BitShiftLeft) RECORD(BitShiftRight) RECORD(EQ) RECORD(NE) RECORD(LT) RECORD(LE)
  RECORD(Cvt) RECORD(IfEQI) RECORD(IfNEI) RECORD(IfLTI) RECORD(IfLTU) RECORD(Lock)
  RECORD(Unlock) RECORD(SwapLocks) RECORD(PutParam) RECORD(GetParam) RECORD(CallPtr)
  RECORD(CallPtrVarargs) RECORD(CallVirtual) RECORD(FuncPtr) RECORD(Baseref)
  RECORD(HandleException) RECORD(BeginTry) RECORD(EndTry) RECORD(Pragma)
#undef RECORD
};

struct RecordingDelegate : CompilerDelegate {
  std::vector<std::pair<unsigned, unsigned>> progress;
  std::vector<CompileError> errors;
  int cancelAfter = -1;  // answer true once this many progress calls were made
  bool CompilerBackendProgress(uint32_t line, uint32_t total) override {
    progress.push_back({line, total});
    // The call is stored before the test, so cancelAfter = 1 cancels on the first call and the
    // default of -1 on none.
    return cancelAfter >= 0 && (int)progress.size() >= cancelAfter;
  }
  void CompilerError(CompileError error) override { errors.push_back(error); }
};

class CodeGeneratorTest : public ::testing::Test {
 protected:
  CodeGeneratorTest() { symbols.BindNewObject(new LocalSymbolTableList()); }

  TacAddr const* Int(long v) { return context.GetLiteral((long long)v, kSInt32Type); }
  TacAddr const* Text(char const* s) { return context.GetLiteral(string(s)); }
  // Missing operands become nilTacAddr rather than null. The counter is raised before use, so the
  // first line is 1, while progress starts at 0.
  void Add(TacOpcode op, TacAddr const* a = nullptr, TacAddr const* b = nullptr,
           TacAddr const* r = nullptr) {
    tac.AddLine(op, a ? a : nilTacAddr, b ? b : nilTacAddr, r ? r : nilTacAddr, ++line);
  }
  Ref<CodeModule> Run() { return gen.Generate("unit", &tac, symbols); }

  SrcContext context;
  TacBlock tac;
  Ref<LocalSymbolTableList> symbols;
  RecordingGenerator gen;
  RecordingDelegate delegate;
  unsigned line = 0;
};

// The dispatch table: opcode number to operation, in opcode order.
TEST_F(CodeGeneratorTest, EveryOpcodeReachesItsOperationBetweenBeforeAndAfter) {
  char const* const table[51] = {
      "Noop",   "Debugout",     "Store",         "Zero",      "EndianSwap", "Varptr",
      "Peek",   "Poke",         "Add",           "Sub",       "Mul",        "Div",
      "Mod",    "Pow",          "Neg",           "EQ",        "NE",         "LT",
      "LE",     "Cvt",          "BitAnd",        "BitOr",     "BitNot",     "BitXor",
      "BitShiftLeft", "BitShiftRight", "Label",  "Jump",      "IfEQI",      "IfNEI",
      "IfLTI",  "IfLTU",        "Lock",          "Unlock",    "SwapLocks",  "Enter",
      "Leave",  "GetParam",     "Baseref",       "PutParam",  "Intrinsic",  "Call",
      "CallPtr", "CallPtrVarargs", "CallVirtual", "FuncPtr",  "HandleException",
      "BeginTry", "EndTry",     "Stop",          "Pragma"};
  gen.emit = false;  // dispatch only: no blocks beyond the untouched main body
  // Opcode 40, Intrinsic, reads a count from its first operand even when nothing is emitted, so it
  // gets a literal zero.
  for (int op = 0; op < 51; ++op) Add((TacOpcode)op, op == 40 ? Int(0) : nullptr);
  Ref<CodeModule> m = Run();
  ASSERT_TRUE(m);
  // The main body is opened before the first line is looked at.
  std::vector<std::string> expected{"Begin % main"};
  for (int op = 0; op < 51; ++op) {
    expected.push_back("before " + std::to_string(op + 1));
    expected.push_back(table[op]);
    expected.push_back("after " + std::to_string(op + 1));
  }
  EXPECT_EQ(expected, gen.log);
  // Nothing was written to the main body, so it does not become a function of the module.
  EXPECT_EQ(0u, m->mFunctions.size());
}

TEST_F(CodeGeneratorTest, OpcodeOutsideTheTableIsABrokenInvariant) {
  AssertCapture capture;
  // The last valid opcode is 50, so this value and -1 test both ends of the range.
  TacLine bad((TacOpcode)51, nilTacAddr, nilTacAddr, nilTacAddr, 1);
  EXPECT_THROW(gen.CompileOneLine(bad), AssertionFired);
  TacLine negative((TacOpcode)-1, nilTacAddr, nilTacAddr, nilTacAddr, 1);
  EXPECT_THROW(gen.CompileOneLine(negative), AssertionFired);
}

TEST_F(CodeGeneratorTest, ModuleHoldsMainThenFunctionsWithFixupsShiftedByTheProlog) {
  gen.SetDelegate(&delegate);
  Add(TacOpcode::Call, Text("A"));  // main: byte 41 at 0, field at 1
  Add(TacOpcode::Stop);
  Add(TacOpcode::Enter, Text("M.F"));
  Add(TacOpcode::Noop);
  Add(TacOpcode::Call, Text("B"), Text("lib"));
  Add(TacOpcode::Leave);
  Add(TacOpcode::Enter, Text("M.G"), Int(0));
  Add(TacOpcode::Leave);
  Ref<CodeModule> m = Run();
  ASSERT_TRUE(m);
  EXPECT_STREQ("unit", m->mModuleName.CString());
  EXPECT_EQ(2u, m->mProcessorFamily);
  ASSERT_EQ(3u, m->mFunctions.size());
  FunctionBlock* main = m->mFunctions[0];
  FunctionBlock* f = m->mFunctions[1];
  EXPECT_STREQ("% main", main->mName.CString());
  EXPECT_STREQ("M.F", f->mName.CString());
  EXPECT_STREQ("M.G", m->mFunctions[2]->mName.CString());
  EXPECT_EQ(0, main->IsBigEndian());
  ASSERT_EQ(1u, main->mImports.size());
  EXPECT_EQ(3u + 1u, main->mImports[0].mOffset);  // prolog 3, then E8-like byte
  EXPECT_STREQ("A", main->mImports[0].mName.CString());
  ASSERT_EQ(1u, f->mImports.size());
  EXPECT_EQ(3u + 2u, f->mImports[0].mOffset);  // Enter emits nothing, Noop one byte
  EXPECT_EQ(0u, m->mFunctions[2]->mImports.size());
  EXPECT_EQ(0u, gen.PendingImportCount());
  // The first body byte sits right behind the 3-byte prolog and is the Call opcode.
  EXPECT_EQ(41u, main->Get8(3));
  // Line table: the line that opened the function and those after it.
  int found = 0;
  // M.F is 10 bytes long: 3 of prolog, 1 for Noop, 5 for Call with its field, 1 for Leave. The
  // last byte belongs to Leave, the sixth line, and would be looked up wrongly if the line table
  // had not moved with the prolog.
  ASSERT_TRUE(f->mLineIndex.LookupLine(f->Length() - 1, &found));
  EXPECT_EQ(6, found);
  EXPECT_STREQ("unit", f->mLineIndex.ModuleName().CString());
  // Progress once per line, from 0, with the line count.
  ASSERT_EQ(8u, delegate.progress.size());
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(std::make_pair(i, 8u), delegate.progress[i]);
  EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(CodeGeneratorTest, EmptyTacGivesAModuleWithNoFunctions) {
  gen.SetDelegate(&delegate);
  Ref<CodeModule> m = Run();
  ASSERT_TRUE(m);
  EXPECT_EQ(0u, m->mFunctions.size());
  EXPECT_EQ(nullptr, gen.mFunc);  // the unused main body is released, not leaked
  EXPECT_TRUE(delegate.progress.empty());
  EXPECT_EQ(1, symbols.RefCount());  // the generator let go of the tables
}

TEST_F(CodeGeneratorTest, TacStartingWithAFunctionReplacesTheUntouchedMainBody) {
  Add(TacOpcode::Enter, Text("M.F"));
  Add(TacOpcode::Leave);
  Ref<CodeModule> m = Run();
  ASSERT_TRUE(m);
  // The main body opened at the start is still empty when Enter arrives, so it is dropped and M.F
  // becomes the first function.
  ASSERT_EQ(1u, m->mFunctions.size());
  EXPECT_STREQ("M.F", m->mFunctions[0]->mName.CString());
}

TEST_F(CodeGeneratorTest, AFunctionLeftOpenIsABrokenInvariant) {
  AssertCapture capture;
  Add(TacOpcode::Noop);  // main body gets code and never stops
  EXPECT_THROW(Run(), AssertionFired);
}

TEST_F(CodeGeneratorTest, CancelAfterTheFirstLineCompilesExactlyOneLine) {
  gen.SetDelegate(&delegate);
  delegate.cancelAfter = 1;
  Add(TacOpcode::Call, Text("A"));
  Add(TacOpcode::Add);
  Add(TacOpcode::Stop);
  Ref<CodeModule> m = Run();
  EXPECT_FALSE(m);
  EXPECT_FALSE(gen.mCode);
  EXPECT_EQ((std::vector<std::pair<unsigned, unsigned>>{{0, 3}}), delegate.progress);
  EXPECT_EQ((std::vector<std::string>{"Begin % main", "before 1", "Call", "after 1"}), gen.log);
  EXPECT_TRUE(delegate.errors.empty());
  EXPECT_EQ(0u, gen.PendingImportCount());  // nothing held past the cancel
}

TEST_F(CodeGeneratorTest, AFixupBeyondTheBoundIsError135AndStopsAfterItsLine) {
  gen.SetDelegate(&delegate);
  Add(TacOpcode::Enter, Text("M.F"));
  Add(TacOpcode::Intrinsic, Int(long(CodeGenerator::kMaxPendingImports) - 1));
  Add(TacOpcode::Intrinsic, Int(1));  // the last one still fits
  Add(TacOpcode::Intrinsic, Int(2));  // two more: each is reported
  Add(TacOpcode::Noop);
  Add(TacOpcode::Leave);
  Ref<CodeModule> m = Run();
  EXPECT_FALSE(m);
  ASSERT_EQ(2u, delegate.errors.size());
  for (CompileError const& e : delegate.errors) {
    EXPECT_EQ(135, e.Type());
    // Both errors name the line being compiled, and the column is -1.
    EXPECT_EQ(4u, e.Location().mStartLine);
    EXPECT_EQ(4u, e.Location().mEndLine);
    EXPECT_EQ(-1, e.Location().mStartColumn);
  }
  EXPECT_EQ("after 4", gen.log.back());  // the reporting line ran to its end
  EXPECT_EQ(4u, delegate.progress.size());
  EXPECT_EQ(0u, gen.PendingImportCount());
}

TEST_F(CodeGeneratorTest, PendingRecordsMoveIntoTheFunctionInOrder) {
  Add(TacOpcode::Enter, Text("M.F"));
  Add(TacOpcode::Intrinsic, Int(32768));
  Add(TacOpcode::Leave);
  Ref<CodeModule> m = Run();
  ASSERT_TRUE(m);
  FunctionBlock* f = m->mFunctions[0];
  ASSERT_EQ(32768u, f->mImports.size());
  // All 32768 records were marked at body offset 1 before the opcode byte was written; the 3-byte
  // prolog moves each to 4.
  EXPECT_EQ(3u + 1u, f->mImports[32767].mOffset);
  EXPECT_STREQ("RuntimeYield", f->mImports[0].mName.CString());
}

TEST_F(CodeGeneratorTest, BranchToALabelNeverPlacedIsError136) {
  gen.SetDelegate(&delegate);
  Add(TacOpcode::Enter, Text("M.F"));
  Add(TacOpcode::Label, Int(3));
  Add(TacOpcode::Jump, nullptr, nullptr, Int(3));
  Add(TacOpcode::Jump, nullptr, nullptr, Int(7));
  Add(TacOpcode::Leave);
  Add(TacOpcode::Enter, Text("M.G"));
  Add(TacOpcode::Leave);
  EXPECT_FALSE(Run());
  ASSERT_EQ(1u, delegate.errors.size());
  EXPECT_EQ(136, delegate.errors[0].Type());
  EXPECT_EQ(5u, delegate.errors[0].Location().mStartLine);
  EXPECT_EQ("after 5", gen.log.back());
}

TEST_F(CodeGeneratorTest, AnErrorWithoutDelegateStillFailsTheGeneration) {
  Add(TacOpcode::Enter, Text("M.F"));
  Add(TacOpcode::Jump, nullptr, nullptr, Int(7));
  Add(TacOpcode::Leave);
  // The failure does not depend on anyone listening: without a delegate the error still makes the
  // result null.
  EXPECT_FALSE(Run());
}

TEST_F(CodeGeneratorTest, MovingPendingFixupsIntoABlockThatHasSomeIsABrokenInvariant) {
  AssertCapture capture;
  FunctionBlock target((unsigned char)0);
  // The receiving block must have no imports of its own, so one is enough to trip the check, even
  // with nothing pending in the generator.
  target.MarkImportAbsolute(Import::kImportIA32Call, "X", 0);
  EXPECT_THROW(gen.MakeImportListPermanent(&target), AssertionFired);
  EXPECT_THROW(gen.MakeImportListPermanent(nullptr), AssertionFired);
}

TEST_F(CodeGeneratorTest, MissingSourceOrSymbolsIsABrokenInvariant) {
  AssertCapture capture;
  EXPECT_THROW(gen.Generate("u", nullptr, symbols), AssertionFired);
  EXPECT_THROW(gen.Generate("u", &tac, Ref<LocalSymbolTableList>()), AssertionFired);
}

// --- operand categories

TEST(OperandCategories, EachTypeFallsIntoItsCategory) {
  // Integers narrower than 32 bits are handled as 32-bit ones, keeping their sign. Strings,
  // objects, structures and the absent type fall under unsigned 32-bit. Currency has a category of
  // its own.
  struct Case {
    SimpleDataType type;
    OperandCategory category;
  } cases[] = {
      {kSInt8Type, kCategorySigned32},     {kSInt16Type, kCategorySigned32},
      {kSInt32Type, kCategorySigned32},    {kNumeric16Type, kCategorySigned32},
      {kBooleanType, kCategoryUnsigned32}, {kUInt8Type, kCategoryUnsigned32},
      {kUInt16Type, kCategoryUnsigned32},  {kUInt32Type, kCategoryUnsigned32},
      {kStringType, kCategoryUnsigned32},  {kColorType, kCategoryUnsigned32},
      {kVariantType, kCategoryUnsigned32}, {kObjectType, kCategoryUnsigned32},
      {kStructureType, kCategoryUnsigned32}, {kPtrType, kCategoryUnsigned32},
      {kNoType, kCategoryUnsigned32},      {kSInt64Type, kCategorySigned64},
      {kUInt64Type, kCategoryUnsigned64},  {kCurrencyType, kCategoryCurrency},
      {kSingleType, kCategoryFloat},       {kDoubleType, kCategoryFloat},
  };
  for (Case const& c : cases)
    EXPECT_EQ(c.category, CodeGenerator::CategorizeType(IRDataType(c.type))) << c.type;
}

class OperandTests : public ::testing::Test {
 protected:
  TacAddr const* Var(SimpleDataType t) {
    owned.emplace_back(new SymbolAddr(kStackDataStorage, IRDataType(t), string(), 0));
    return owned.back().get();
  }
  TacLine Line(TacAddr const* a, TacAddr const* b, TacAddr const* r = nullptr) {
    return TacLine(TacOpcode::Add, a, b, r ? r : nilTacAddr, 1);
  }
  // Keeps the operands alive until the test ends, because the lines refer to them by plain
  // pointer.
  std::vector<std::unique_ptr<TacAddr>> owned;
};

TEST_F(OperandTests, BinopMixesSignednessWithinOneWidthOnly) {
  // Within one width signed wins over unsigned, in either order. Different widths, float with
  // integer, and currency with a 64-bit integer are refused by assertion, so operands must be
  // converted to a common type first.
  struct Case {
    SimpleDataType a, b;
    OperandCategory category;
  } cases[] = {
      {kSInt32Type, kUInt32Type, kCategorySigned32}, {kUInt32Type, kSInt32Type, kCategorySigned32},
      {kUInt64Type, kSInt64Type, kCategorySigned64}, {kSInt64Type, kUInt64Type, kCategorySigned64},
      {kUInt32Type, kBooleanType, kCategoryUnsigned32}, {kDoubleType, kSingleType, kCategoryFloat},
      {kCurrencyType, kCurrencyType, kCategoryCurrency},
      {kUInt64Type, kUInt64Type, kCategoryUnsigned64},
  };
  for (Case const& c : cases)
    EXPECT_EQ(c.category, CodeGenerator::CategorizeBinop(Line(Var(c.a), Var(c.b))))
        << c.a << " " << c.b;
  AssertCapture capture;
  for (auto pair : {std::make_pair(kSInt32Type, kSInt64Type),
                    std::make_pair(kDoubleType, kSInt32Type),
                    std::make_pair(kCurrencyType, kSInt64Type)})
    EXPECT_THROW(CodeGenerator::CategorizeBinop(Line(Var(pair.first), Var(pair.second))),
                 AssertionFired);
}

TEST_F(OperandTests, FloatInt64AndStructureTests) {
  // The first operand decides. A float there needs a float or nothing as the second, an integer
  // beside it is an assertion, and an integer in front makes the answer false even if the second
  // is a double.
  EXPECT_TRUE(CodeGenerator::ExprIsFloat(Line(Var(kDoubleType), nilTacAddr)));
  EXPECT_TRUE(CodeGenerator::ExprIsFloat(Line(Var(kSingleType), Var(kDoubleType))));
  EXPECT_FALSE(CodeGenerator::ExprIsFloat(Line(Var(kSInt32Type), Var(kDoubleType))));
  {
    AssertCapture capture;
    EXPECT_THROW(CodeGenerator::ExprIsFloat(Line(Var(kDoubleType), Var(kSInt32Type))),
                 AssertionFired);
    EXPECT_THROW(CodeGenerator::AddrIsInt64(nullptr), AssertionFired);
    EXPECT_THROW(CodeGenerator::AddrIsStruct(nullptr), AssertionFired);
  }
  // Currency counts as a 64-bit integer here, although CategorizeType keeps it apart.
  for (SimpleDataType t : {kSInt64Type, kUInt64Type, kCurrencyType})
    EXPECT_TRUE(CodeGenerator::AddrIsInt64(Var(t))) << t;
  for (SimpleDataType t : {kDoubleType, kSInt32Type, kStringType, kNoType})
    EXPECT_FALSE(CodeGenerator::AddrIsInt64(Var(t))) << t;
  // A 64-bit result is enough even when the operand is 32-bit, and the next check finds one in the
  // second operand alone.
  EXPECT_TRUE(CodeGenerator::ExprIsInt64(Line(Var(kSInt32Type), nilTacAddr, Var(kSInt64Type))));
  EXPECT_TRUE(CodeGenerator::ExprIsInt64(Line(nilTacAddr, Var(kCurrencyType))));
  EXPECT_FALSE(CodeGenerator::ExprIsInt64(Line(Var(kDoubleType), nilTacAddr, nilTacAddr)));
  EXPECT_TRUE(CodeGenerator::ExprIsStruct(Line(nilTacAddr, nilTacAddr, Var(kStructureType))));
  EXPECT_FALSE(CodeGenerator::ExprIsStruct(Line(Var(kObjectType), nilTacAddr)));
}

TEST(AlignBytes, RoundsUpToTheMultiple) {
  EXPECT_EQ(0u, CodeGenerator::AlignBytes(0, 4));
  EXPECT_EQ(4u, CodeGenerator::AlignBytes(1, 4));
  EXPECT_EQ(8u, CodeGenerator::AlignBytes(8, 4));
  // The multiple need not be a power of two. Masking with 12 - 1 would turn 9 into 20, so the
  // rounding has to go by division or remainder.
  EXPECT_EQ(12u, CodeGenerator::AlignBytes(9, 12));
  EXPECT_EQ(5u, CodeGenerator::AlignBytes(5, 1));
}

}  // namespace
