// Inlining analysis: per-function line counts and the candidate flag, on
// small hand-built TAC programs; Optimize hands back the very block it got.
#include "Compiler/Optimizer/optimizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Compiler/Intrinsics.h"
#include "support/AssertCapture.h"

namespace {

using Op = TacOpcode;

// One TAC line as a test writes it: the opcode and, for Enter, Call and
// Intrinsic, the first operand (a name or an intrinsic number).
struct Line {
  Op op;
  std::string name;
  long number;
};

Line L(Op op) { return {op, "", 0}; }
Line Enter(char const* name) { return {Op::Enter, name, 0}; }
Line Call(char const* name) { return {Op::Call, name, 0}; }
Line Intrinsic(long number) { return {Op::Intrinsic, "", number}; }

// Builds a TAC block and owns the operands its lines point at.
class Program {
 public:
  explicit Program(std::vector<Line> const& lines) {
    for (Line const& l : lines) {
      TacAddr const* a = &mNil;
      if (l.op == Op::Enter || l.op == Op::Call) a = Own(new ConstAddr(string(l.name.c_str())));
      if (l.op == Op::Intrinsic) a = Own(new ConstAddr(l.number));
      mBlock.AddLine(l.op, a, &mNil, &mNil, 1);
    }
  }
  TacBlock const* Block() const { return &mBlock; }

 private:
  TacAddr const* Own(ConstAddr* addr) {
    mOperands.emplace_back(addr);
    return addr;
  }
  ConstAddr mNil{0L};
  std::vector<std::unique_ptr<ConstAddr>> mOperands;
  TacBlock mBlock;
};

// The candidate map as (name, flag) pairs in map order.
std::vector<std::pair<std::string, int>> Analyze(std::vector<Line> const& lines) {
  Program program(lines);
  StringMap<unsigned char> candidates;
  Optimizer::AnalyzeProcedureIntegration(program.Block(), candidates);
  std::vector<std::pair<std::string, int>> result;
  StringMapIterator<unsigned char>* it = candidates.NewIterator();
  unsigned char flag = 0;
  while (it->Next(flag)) result.emplace_back(it->Key().CString(), flag);
  delete it;
  return result;
}

struct Case {
  char const* what;
  std::vector<Line> lines;
  int candidate;
};

TEST(InliningAnalysis, CandidateWhenOverheadIsAtLeastTheBody) {
  std::vector<Case> const cases = {
      {"two params and a store: total 4, body 1",
       {Enter("f"), L(Op::GetParam), L(Op::GetParam), L(Op::Store), L(Op::Leave)}, 1},
      {"one param and three adds: total 5, body 3",
       {Enter("f"), L(Op::GetParam), L(Op::Add), L(Op::Add), L(Op::Add), L(Op::Leave)}, 0},
      {"overhead equal to body: total 4, body 2",
       {Enter("f"), L(Op::GetParam), L(Op::Add), L(Op::Add), L(Op::Leave)}, 1},
      {"overhead one below body: total 3, body 2",
       {Enter("f"), L(Op::Add), L(Op::Add), L(Op::Leave)}, 0},
      {"stack check counts as overhead",
       {Enter("f"), Intrinsic(kIntrinsicRuntimeCheckStack), L(Op::Add), L(Op::Leave)}, 1},
      {"another intrinsic counts as body",
       {Enter("f"), Intrinsic(kIntrinsicRuntimeCheckStack - 1), L(Op::Add), L(Op::Leave)}, 0},
      {"calls count toward neither: body 0",
       {Enter("f"), Call("g"), Call("h"), Call("k"), L(Op::Leave)}, 1},
      {"a baseref is overhead",
       {Enter("f"), L(Op::Baseref), L(Op::Add), L(Op::Leave)}, 1},
      {"put-params are body",
       {Enter("f"), L(Op::PutParam), L(Op::PutParam), Call("g"), L(Op::Leave)}, 0},
      {"empty function: total 1, body 0", {Enter("f"), L(Op::Leave)}, 1},
  };
  for (Case const& c : cases) {
    auto result = Analyze(c.lines);
    ASSERT_EQ(1u, result.size()) << c.what;
    EXPECT_EQ("f", result[0].first) << c.what;
    EXPECT_EQ(c.candidate, result[0].second) << c.what;
  }
}

TEST(InliningAnalysis, OneEntryPerFunctionInFirstRecordedOrder) {
  auto result = Analyze({
      // Main-body lines before the first function count for nobody.
      L(Op::Add), L(Op::Add), L(Op::Add),
      Enter("small"), L(Op::GetParam), L(Op::Leave),
      Enter("big"), L(Op::Add), L(Op::Add), L(Op::Leave),
      // Compiled again, now big: the later counts replace the first.
      Enter("small"), L(Op::Add), L(Op::Add), L(Op::Add), L(Op::Leave),
      Enter("tiny"), L(Op::Leave),
      // A function without Leave is never recorded.
      Enter("unfinished"), L(Op::GetParam), L(Op::Stop),
  });
  std::vector<std::pair<std::string, int>> expected = {{"small", 0}, {"big", 0}, {"tiny", 1}};
  EXPECT_EQ(expected, result);
}

TEST(InliningAnalysis, CountsRestartAtEachEnter) {
  // Without the reset the second function would inherit the first's three adds.
  auto result = Analyze({
      Enter("a"), L(Op::Add), L(Op::Add), L(Op::Add),
      Enter("b"), L(Op::GetParam), L(Op::Leave),
  });
  std::vector<std::pair<std::string, int>> expected = {{"b", 1}};
  EXPECT_EQ(expected, result);
}

TEST(Optimize, ReturnsTheSameBlockWithItsLinesUntouched) {
  Program program({Enter("f"), L(Op::GetParam), L(Op::Store), L(Op::Leave),
                   Enter("g"), L(Op::Add), L(Op::Add), L(Op::Leave)});
  std::vector<TacLine*> before;
  std::vector<TacOpcode> opcodes;
  for (TacLine* l = program.Block()->mFirst; l; l = l->next) {
    before.push_back(l);
    opcodes.push_back(l->opcode);
  }
  Ref<LocalSymbolTableList> symbols;
  symbols.BindNewObject(new LocalSymbolTableList());
  Optimizer optimizer;
  EXPECT_EQ(program.Block(), optimizer.Optimize(program.Block(), symbols));
  size_t i = 0;
  for (TacLine* l = program.Block()->mFirst; l; l = l->next, ++i) {
    ASSERT_LT(i, before.size());
    EXPECT_EQ(before[i], l);
    EXPECT_EQ(opcodes[i], l->opcode);
  }
  EXPECT_EQ(before.size(), i);
  EXPECT_EQ(1, symbols.RefCount());  // held only for the call

  Program empty({});
  EXPECT_EQ(empty.Block(), optimizer.Optimize(empty.Block(), symbols));
}

TEST(Optimize, NullCodeAndUnboundSymbolsAreBrokenInvariants) {
  AssertCapture capture;
  Program program({Enter("f"), L(Op::Leave)});
  Ref<LocalSymbolTableList> bound;
  bound.BindNewObject(new LocalSymbolTableList());
  Optimizer optimizer;
  EXPECT_THROW(optimizer.Optimize(nullptr, bound), AssertionFired);
  EXPECT_THROW(optimizer.Optimize(program.Block(), Ref<LocalSymbolTableList>()), AssertionFired);
  StringMap<unsigned char> candidates;
  EXPECT_THROW(Optimizer::AnalyzeProcedureIntegration(nullptr, candidates), AssertionFired);
}

}  // namespace
