// The n-body step compiled through the engine's road and read back in
// disassembly: the clears of its Double temporaries, which every path
// writes before it reads them, are left out; with the improvement off they
// are there, so the listing does show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompileRoad.h"
#include "DisasmOracle.h"

namespace {

char const kStep[] = R"(Dim x(4) As Double
Dim y(4) As Double
Dim z(4) As Double
Dim vx(4) As Double
Dim vy(4) As Double
Dim vz(4) As Double
Dim m(4) As Double
Function Root(v As Double) As Double
  Return v
End Function
Sub Advance(dt As Double)
  Dim i As Integer
  Dim j As Integer
  For i = 0 To 4
    For j = i + 1 To 4
      Dim dx As Double = x(i) - x(j)
      Dim dy As Double = y(i) - y(j)
      Dim dz As Double = z(i) - z(j)
      Dim d2 As Double = dx * dx + dy * dy + dz * dz
      Dim mag As Double = dt / (d2 * Root(d2))
      Dim mi As Double = m(i) * mag
      Dim mj As Double = m(j) * mag
      vx(i) = vx(i) - dx * mj
      vy(i) = vy(i) - dy * mj
      vz(i) = vz(i) - dz * mj
      vx(j) = vx(j) + dx * mi
      vy(j) = vy(j) + dy * mi
      vz(j) = vz(j) + dz * mi
    Next
  Next
End Sub
Advance(0.01)
)";

// The clears of a function: an XMM register zeroed, then stored to the
// frame. Not counted: the path of a Nil array, which after the Nil raise
// gives the element it could not read as 0.
int DoubleClears(RoadResult const& result, std::string const& name) {
  int clears = 0;
  for (unsigned long f = 0; f < result.module->mFunctions.size(); ++f) {
    FunctionBlock const* fn = result.module->mFunctions[f];
    if (std::string(fn->mName.CString()).rfind(name, 0) != 0) continue;
    std::vector<uint8_t> bytes(fn->Buffer(), fn->Buffer() + fn->Length());
    std::vector<DisasmLine> lines;
    std::string error;
    EXPECT_TRUE(RunDisassembler(FindOnPath("objdump"), "-D -b binary -mi386 -M intel -w", bytes, &lines,
                                &error))
        << error;
    auto nilRaise = [&](DisasmLine const& l) {
      for (unsigned long k = 0; k < fn->mImports.size(); ++k)
        if (fn->mImports[k].mOffset >= l.offset && fn->mImports[k].mOffset < l.offset + l.length &&
            std::string(fn->mImports[k].mName.CString()) == "RuntimeNilObject")
          return true;
      return false;
    };
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (i >= 2 && nilRaise(lines[i - 2])) continue;
      std::string const& zero = lines[i].text;
      if (zero.rfind("xorpd xmm", 0) != 0) continue;
      std::string reg = zero.substr(6, 4);  // xmmN
      if (zero != "xorpd " + reg + "," + reg) continue;
      std::string const& store = lines[i + 1].text;
      if (store.rfind("movsd QWORD PTR [ebp-", 0) == 0 && store.find("]," + reg) != std::string::npos) ++clears;
    }
  }
  return clears;
}

TEST(DoubleClears, TheStepClearsNoDoubleEveryPathWritesFirst) {
  RoadResult improved = RunRoad(kStep);
  ASSERT_TRUE(improved.compiled && improved.errors.empty());
  EXPECT_EQ(DoubleClears(improved, "Advance"), 0);

  RoadResult plain = RunRoad(kStep, [](Compiler& c) { c.mIA32Options.mDeadStoresAcrossLabels = 0; });
  ASSERT_TRUE(plain.compiled && plain.errors.empty());
  EXPECT_GT(DoubleClears(plain, "Advance"), 50);
}

}  // namespace
