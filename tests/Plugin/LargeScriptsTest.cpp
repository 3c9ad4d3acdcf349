// Scripts as large as real ones grow, built here from their parts, compiled
// and run with the generator's improvements on and off: a method of 20,000
// statements (its temporaries share frame slots; each in a slot of its own
// the frame would pass the stack step bound, as the plain layout shows),
// 3,600 initialised Dim lines at top level and a 50,000-line top level,
// whose main bodies need far more fix-ups than a small function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compiler/compiler.h"
#include "EngineTestSupport.h"
#include "host/HostResolver.h"
#include "host/StaticEngineRuntime.h"

namespace {

struct Outcome {
  std::vector<std::string> printed;
  std::vector<RecordingEngine::Report> compileErrors, runtimeErrors;
};

// A host function in the shape of the built-in Str, for whole numbers.
stringStorage* HostStr(double value) { return ultoa(long(value)).ExtractStringStorage(); }

Outcome CompileAndRun(std::string const& source, bool improvements) {
  BindStaticEngineRuntime();
  SetResolver(&HostResolve);
  SetEngineCodeImprovements(improvements);
  RecordingEngine engine;
  engine.RegisterHostMethod(reinterpret_cast<void*>(&HostStr), false, "Function Str(val As Double) As String");
  engine.SetSource(source.c_str(), source.size());
  engine.Precompile();
  if (engine.compileErrors.empty()) engine.Run();
  SetEngineCodeImprovements(true);
  SetResolver(nullptr);
  EXPECT_TRUE(engine.linkFailures.empty());
  return {engine.printed, engine.compileErrors, engine.runtimeErrors};
}

// Sub Work() with 20,000 statements, half on Integers, half on Doubles,
// then a loop whose temporaries cross its head; called once.
std::string LongMethod(std::vector<std::string>* expected) {
  std::string source = "Sub Work()\n  Dim a As Integer\n  Dim b As Integer = 3\n  Dim x As Double\n";
  long a = 0;
  double x = 0;
  for (int i = 0; i < 20000; ++i) {
    int k = i % 7;
    if (i % 2 == 0) {
      source += "  a = a + b * " + std::to_string(k) + " - (a Mod 5)\n";
      a = a + 3 * k - (a % 5);
    } else {
      source += "  x = x + " + std::to_string(k) + " * 0.5\n";
      x = x + k * 0.5;
    }
  }
  source += "  Dim i As Integer\n  For i = 1 To 10\n    a = a + i * b\n  Next\n";
  for (int i = 1; i <= 10; ++i) a += i * 3;
  source += "  Print(Str(a))\n  Print(Str(x * 2))\nEnd Sub\nWork()\n";
  expected->push_back(std::to_string(a));
  expected->push_back(std::to_string(long(x * 2)));
  return source;
}

// 3,600 initialised Dims at top level, Strings and Integers in turn.
std::string ManyDims(std::vector<std::string>* expected) {
  std::string source;
  for (int i = 0; i < 3600; ++i) {
    if (i % 2 == 0) source += "Dim v" + std::to_string(i) + " As String = \"t" + std::to_string(i) + "\"\n";
    else source += "Dim v" + std::to_string(i) + " As Integer = " + std::to_string(i) + " + 1\n";
  }
  source += "Print(v0 + v3598 + Str(v1 + v3599))\n";
  expected->push_back("t0t3598" + std::to_string(2 + 3600));
  return source;
}

// 50,000 top-level lines.
std::string LongTopLevel(std::vector<std::string>* expected) {
  std::string source = "Dim a As Integer\nDim s As String\n";
  long a = 0;
  std::string s;
  for (int i = 0; i < 49997; ++i) {
    if (i % 1000 == 999) {
      source += "s = Str(a Mod 10)\n";
      s = std::to_string(a % 10);
    } else {
      source += "a = a + " + std::to_string(i % 3) + "\n";
      a += i % 3;
    }
  }
  source += "Print(Str(a) + s)\n";
  expected->push_back(std::to_string(a) + s);
  return source;
}

using Script = std::string (*)(std::vector<std::string>* expected);

// The script runs to its end and prints what it should.
void ExpectRuns(Outcome const& o, std::vector<std::string> const& expected) {
  EXPECT_TRUE(o.compileErrors.empty());
  EXPECT_TRUE(o.runtimeErrors.empty());
  EXPECT_EQ(o.printed, expected);
}

class LargeScripts : public ::testing::TestWithParam<bool> {
 protected:
  Outcome Of(Script script, std::vector<std::string>* expected) {
    return CompileAndRun(script(expected), GetParam());
  }
};

TEST_P(LargeScripts, AMethodOfTwentyThousandStatementsRuns) {
  std::vector<std::string> expected;
  Outcome o = Of(LongMethod, &expected);
  if (GetParam()) {
    ExpectRuns(o, expected);
  } else {
    // A slot for each temporary: a frame beyond the bound, at the method's
    // line (the first, which the engine counts from 0).
    EXPECT_EQ(o.compileErrors, (std::vector<RecordingEngine::Report>{{kStackOffsetOutOfRange, 0}}));
  }
}

TEST_P(LargeScripts, ThousandsOfInitialisedDimsAtTopLevelRun) {
  std::vector<std::string> expected;
  ExpectRuns(Of(ManyDims, &expected), expected);
}

TEST_P(LargeScripts, AFiftyThousandLineTopLevelRuns) {
  std::vector<std::string> expected;
  ExpectRuns(Of(LongTopLevel, &expected), expected);
}

INSTANTIATE_TEST_SUITE_P(ImprovementsOnAndOff, LargeScripts, ::testing::Values(true, false),
                         [](::testing::TestParamInfo<bool> const& info) {
                           return std::string(info.param ? "Improved" : "Plain");
                         });

}  // namespace
