// PowerPC reference locks and exception-region marks, read back through the
// disassembler and the fix-up records: the runtime entry by main type, the
// argument order, the released variable cleared; the mark words in the code
// stream, the handler's branch, exception-variable slot and r2 reload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodeListing.h"
#include "Compiler/Intrinsics.h"
#include "harness/GeneratedCodeTest.h"
#include "harness/LockCases.h"

namespace {

using Op = TacOpcode;
using Patterns = std::vector<std::string>;

class CGPPCMarks : public TacTest {
 protected:
  CodeListing Listing(TacBuilder& t) {
    t.Leave(nullptr);
    return CodeListing::Generated(t, "f", &mModule);
  }
  // The names of f's kind-0 fix-ups in order.
  std::vector<std::string> Calls() {
    std::vector<std::string> names;
    for (unsigned long i = 0; mModule && i < mModule->mFunctions.size(); ++i) {
      FunctionBlock* f = mModule->mFunctions[i];
      if (f->mName != string("f")) continue;
      for (unsigned long k = 0; k < f->mImports.size(); ++k)
        if (f->mImports[k].mType == Import::kImportPPCBranch)
          names.push_back(static_cast<char const*>(f->mImports[k].mName.CString()));
    }
    return names;
  }
  Ref<CodeModule> mModule;
};

class CGPPCLocks : public CGPPCMarks, public ::testing::WithParamInterface<LockCase> {};

// Lock a; Unlock u; SwapLocks n, o: three calls in this order with their
// arguments in r3 (and r4), then u and o cleared (the second time from
// the zero that a non-volatile register keeps across the call).
TEST_P(CGPPCLocks, EntriesByTypeAndReleasedVariablesCleared) {
  LockCase c = GetParam();
  TacBuilder t;
  t.Enter("f", 16);
  TacAddr const* a = t.Stack(c.type, 0);
  TacAddr const* u = t.Stack(c.type, 4);
  TacAddr const* n = t.Stack(c.type, 8);
  TacAddr const* o = t.Stack(c.type, 12);
  t.Add(Op::Lock, a, nullptr, nullptr);
  t.Add(Op::Unlock, u, nullptr, nullptr);
  t.Add(Op::SwapLocks, n, o, nullptr);
  CodeListing l = Listing(t);
  ASSERT_TRUE(l.Ok()) << l.Error();
  SimpleVector<string>& names = IntrinsicFunctionNames();
  std::vector<std::string> expected = {static_cast<char const*>(names[c.lock].CString()),
                                       static_cast<char const*>(names[c.unlock].CString()),
                                       static_cast<char const*>(names[c.swap].CString())};
  EXPECT_EQ(Calls(), expected);
  // Locals from 56(r1): a 56, u 60, n 64, o 68.
  EXPECT_TRUE(l.Has({"lwz r3,56(r1)", "bl *", "lwz r2,20(r1)", "lwz r3,60(r1)", "bl *",
                     "lwz r2,20(r1)", "li %z,0", "stw %z,60(r1)", "lwz r3,64(r1)", "lwz r4,68(r1)",
                     "bl *", "lwz r2,20(r1)", "stw %z,68(r1)"}))
      << l.Text();
  EXPECT_EQ(l.Count("stw *,56(r1)"), 0) << "a locked variable keeps its value\n" << l.Text();
  EXPECT_EQ(l.Count("stw *,64(r1)"), 0) << "the new reference keeps its value\n" << l.Text();
}

INSTANTIATE_TEST_SUITE_P(EveryReferenceType, CGPPCLocks, ::testing::ValuesIn(LockCases()));

// Try marks are a branch over their mark word; a handler is a branch over
// (or to its continuation), the mark, the exception variable's offset from
// r1 after the frame is known, and the reload of r2 where the runtime enters.
TEST_F(CGPPCMarks, RegionAndHandlerWords) {
  TacBuilder t;
  t.Enter("f", 16);
  TacAddr const* done = t.Label();
  TacAddr const* exception = t.Stack(kObjectType, 8);
  t.Add(Op::BeginTry, nullptr, nullptr, nullptr);
  t.Add(Op::Call, t.Str("g"), nullptr, nullptr);
  t.Add(Op::EndTry, nullptr, nullptr, nullptr);
  t.Add(Op::HandleException, nullptr, nullptr, nullptr);
  t.Add(Op::HandleException, exception, nullptr, done);
  t.Add(Op::Noop, nullptr, nullptr, nullptr);
  t.Add(Op::Label, done, nullptr, nullptr);
  CodeListing l = Listing(t);
  ASSERT_TRUE(l.Ok()) << l.Error();
  long begin = l.Find({"b 0x*", ".long 0x412", "bl *", "lwz r2,20(r1)", "b 0x*", ".long 0x413"});
  ASSERT_GE(begin, 0) << l.Text();
  std::vector<std::string> const& lines = l.Lines();
  auto target = [&](long i) {
    return std::stoul(lines[size_t(i)].substr(lines[size_t(i)].find("0x")), nullptr, 16) / 4;
  };
  EXPECT_EQ(target(begin), unsigned(begin) + 2) << "over the mark";
  EXPECT_EQ(target(begin + 4), unsigned(begin) + 6);
  // The handler without continuation or variable: four words, the branch over them.
  long handler = begin + 6;
  Patterns bare = {"b 0x*", ".long 0x411", ".long 0x0", "lwz r2,20(r1)"};
  EXPECT_EQ(l.Find(bare, handler), handler) << l.Text();
  EXPECT_EQ(target(handler), unsigned(handler) + 4);
  // The second: the variable at 24 + 32 + 8 once the parameter area is known,
  // and the branch to the continuation after the nop.
  Patterns withVariable = {"b 0x*", ".long 0x411", ".long 0x40", "lwz r2,20(r1)", "nop"};
  EXPECT_EQ(l.Find(withVariable, handler + 4), handler + 4) << l.Text();
  EXPECT_EQ(target(handler + 4), unsigned(handler) + 9);
}

// A variable deeper than a 16-bit displacement can reach is compile error
// 137 with the locals' kilobytes and the 32 KB limit.
TEST_F(CGPPCMarks, ExceptionVariableBeyond32KBIsReported) {
  TacBuilder t;
  t.Enter("f", 40000);
  t.Add(Op::HandleException, t.Stack(kObjectType, 39990), nullptr, nullptr);
  t.Leave(nullptr);
  EXPECT_FALSE(GeneratePPC(t));
  EXPECT_EQ(t.mDelegate.mErrors, std::vector<int>{int(kStackOffsetOutOfRange)});
}

}  // namespace
