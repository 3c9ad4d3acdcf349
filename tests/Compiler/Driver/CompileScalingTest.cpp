// Compile time grows linearly with every dimension of a source, not only
// with its length: methods, the elements of one array literal, top-level
// statements with distinct constants, the depth of an inheritance chain and
// the number of classes. Each source is compiled at two sizes, one four
// times the other; a compile that walks everything made before for each new
// item takes about sixteen times as long for the larger one, a linear one
// four times. The bound between them leaves room for a loaded machine, and
// CPU time (the fastest of a few runs) is what counts, not the wall clock.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

#include "CompileRoad.h"

namespace {

double CompileSeconds(std::string const& text) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    std::clock_t start = std::clock();
    RoadResult result = RunRoad(text);
    double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    if (seconds < best) best = seconds;
  }
  return best;
}

void ExpectLinear(char const* dimension, int n, std::function<std::string(int)> const& source) {
  std::string small = source(n), large = source(4 * n);
  double a = CompileSeconds(small), b = CompileSeconds(large);
  // Below this the clock's resolution would decide.
  ASSERT_GT(b, 0.02) << dimension << ": make the sources larger";
  EXPECT_LT(b, 9 * a) << dimension << ": " << n << " took " << a << " s, " << 4 * n << " took "
                      << b << " s";
}

TEST(CompileScaling, EveryDimensionGrowsLinearly) {
  ExpectLinear("methods", 300, [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += "Function F" + std::to_string(i) + "(a As Integer) As Integer\n  Return a * 3 + " +
           std::to_string(i) + "\nEnd Function\n";
    return s;
  });
  ExpectLinear("array literal elements", 2000, [](int n) {
    std::string s = "Dim a() As Integer = Array(";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(100000 + 7 * i);
    return s + ")\n";
  });
  ExpectLinear("statements with distinct constants", 1000, [](int n) {
    std::string s = "Dim t(" + std::to_string(n) + ") As Integer\n";
    for (int i = 0; i < n; ++i)
      s += "t(" + std::to_string(i) + ") = " + std::to_string(100000 + 7 * i) + "\n";
    return s;
  });
  ExpectLinear("inheritance depth", 200, [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s += "Class C" + std::to_string(i) + "\n";
      if (i > 0) s += "  Inherits C" + std::to_string(i - 1) + "\n";
      s += "  Sub F()\n  End Sub\n  Dim n" + std::to_string(i) + " As Integer\nEnd Class\n";
    }
    return s + "Dim x As New C" + std::to_string(n - 1) + "\n";
  });
  // Only the root declares methods: every class's method table is inherited.
  ExpectLinear("inherited methods", 200, [](int n) {
    std::string s = "Class C0\n  Sub F()\n  End Sub\n  Function G() As Integer\n    Return 1\n"
                    "  End Function\nEnd Class\n";
    for (int i = 1; i < n; ++i)
      s += "Class C" + std::to_string(i) + "\n  Inherits C" + std::to_string(i - 1) + "\n  Dim n" +
           std::to_string(i) + " As Integer\nEnd Class\n";
    return s + "Dim x As New C" + std::to_string(n - 1) + "\nx.F\n";
  });
  ExpectLinear("classes", 200, [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += "Class D" + std::to_string(i) + "\n  Sub F()\n  End Sub\n  Dim n" + std::to_string(i) +
           " As Integer\nEnd Class\n";
    return s + "Dim y As New D" + std::to_string(n - 1) + "\n";
  });
}

}  // namespace
