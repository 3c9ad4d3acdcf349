// The driver's foresight of #if and #elseif conditions: its answers for a
// table of conditions, and that every answer it gives is the branch the
// parse's conditional compilation takes in a whole compile.
#include <gtest/gtest.h>

#include <string>

#include "CompileRoad.h"
#include "Compiler/Frontend/SrcContext.h"

namespace {

constexpr auto T = DirectiveForesight::kTrue;
constexpr auto F = DirectiveForesight::kFalse;
constexpr auto U = DirectiveForesight::kUnknown;

struct ForesightCase {
  char const* condition;
  DirectiveForesight::Outcome asIf;
  DirectiveForesight::Outcome asElseIf;
};

ForesightCase const kCases[] = {
    {"TargetX86", T, T},
    {"TargetWin32", F, F},
    {"Not TargetWin32", T, T},
    {"targetx86 and targetLINUX", T, T},
    {"TargetX86 And Not TargetLinux", F, F},
    {"TargetBigEndian Or TargetLittleEndian", T, T},
    {"(TargetX86 Xor TargetMacOS) = True", T, T},
    {"2 > 1", T, T},
    // #if takes any typed constant; #elseif only a Boolean one.
    {"1", T, U},
    {"0", F, U},
    {"\"text\"", F, U},
    // What only the parse knows, or what it refuses.
    {"kDebug", U, U},
    {"TargetX86 Or kDebug", U, U},
    {"Abs(-1) = 1", U, U},
    {"(TargetX86", U, U},
    {"TargetX86 +", U, U},
    {"", U, U},
};

// The branch the parse takes: the first assigns an Integer, the other a text,
// which is error 2.
std::string Script(ForesightCase const& c, bool elseIf) {
  std::string head = elseIf ? "#if False\nx = \"s\"\n#elseif " : "#if ";
  return "Dim x As Integer\n" + head + c.condition + "\nx = 1\n#else\nx = \"s\"\n#endif\n";
}

TEST(Foresight, AnswersAsConditionalCompilationWould) {
  Compiler compiler;
  ApplyEngineSettings(compiler);
  for (ForesightCase const& c : kCases) {
    for (bool elseIf : {false, true}) {
      SCOPED_TRACE(std::string(elseIf ? "#elseif " : "#if ") + c.condition);
      DirectiveForesight::Outcome seen = compiler.Foresee(elseIf, string(c.condition));
      EXPECT_EQ(seen, elseIf ? c.asElseIf : c.asIf);
      if (seen == U) continue;
      RoadResult road = RunRoad(Script(c, elseIf));
      std::string elseTaken = elseIf ? "7: error 2\n" : "5: error 2\n";
      EXPECT_EQ(QxcOutput(road, false), seen == T ? "" : elseTaken);
    }
  }
}

TEST(Foresight, DuringACompileEverythingIsLeftToTheParse) {
  Compiler compiler;
  ApplyEngineSettings(compiler);
  SrcContext context;
  EXPECT_EQ(compiler.Foresee(false, string("TargetX86")), U);
}

// The foresight follows the compiler's own targets.
TEST(Foresight, FollowsTheCompilersTargets) {
  Compiler compiler;
  compiler.mTargetConstants.AddEntry(string("TargetWin32"), true);
  compiler.mCodeType = Compiler::kCodeTypePowerPC;
  EXPECT_EQ(compiler.Foresee(false, string("TargetWin32 And TargetBigEndian")), T);
  EXPECT_EQ(compiler.Foresee(false, string("TargetX86")), U);
}

}  // namespace
