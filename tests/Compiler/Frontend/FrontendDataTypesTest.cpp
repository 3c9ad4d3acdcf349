// Type expressions and declarations read from script text: the parser runs the
// real type and declaration helpers over the recording translator stand-ins,
// without a global symbol table (no declared types or modules).
#include <string>
#include <vector>

#include "Compiler/Frontend/SrcContext.h"
#include "ParserTestSupport.h"

namespace {

class FrontendTypeParse : public ParserTest {
 protected:
  // A fresh compile for the next source: no names left from the last.
  void Restart() {
    delete mContext;
    standin::Reset();
    mContext = new SrcContext();
    mDelegate.mErrors.clear();
    mDelegate.mLines.clear();
  }
};

std::string Repeat(std::string const& text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST_F(FrontendTypeParse, ErrorsOfTypesAndDeclarations) {
  struct Row {
    std::string source;
    std::vector<int> errors;
    std::vector<uint32_t> lines;
  };
  std::vector<Row> const rows = {
      {"Dim a(2, 3) As Integer\nDim b() As String", {}, {}},
      {"Sub S(c(,) As Integer, d As Object)\nEnd Sub\nFunction F() As Class(,,)\nEnd Function", {}, {}},
      {"Dim a(" + Repeat("1, ", 254) + "1) As Integer", {}, {}},
      // Past what an array type holds: reported, never an assertion.
      {"Dim a(" + Repeat("1, ", 255) + "1) As Integer", {63}, {0}},
      {"Sub S(a(" + Repeat(",", 254) + ") As Integer)\nEnd Sub", {}, {}},
      {"Sub S(a(" + Repeat(",", 255) + ") As Integer)\nEnd Sub", {63}, {0}},
      {"Function F() As Integer(" + Repeat(",", 255) + ")\nEnd Function", {63}, {0}},
      {"x = 1\nDim a As Foo", {63}, {1}},   // no such type
      {"Dim a As Outer.Foo", {11}, {0}},    // no module to walk through
      {"Dim a, b As New Foo\nDim c As New Foo", {63, 125, 63}, {0, 0, 1}},
      {"Dim a, b, c As New Foo", {63, 125}, {0, 0}},
      {"Dim Object As Integer\nDim Each As Integer\nDim Super As String", {62, 62, 62}, {0, 1, 2}},
      // A name that source can write still clashes.
      {"Dim bogus As Integer\nDim bogus As Integer", {22}, {1}},
      {"Sub S()\n  Const k = 5\n  Const k = 6\nEnd Sub", {61}, {2}},
  };
  for (Row const& row : rows) {
    Restart();
    EXPECT_EQ(Parse(row.source), 0) << row.source;
    EXPECT_EQ(mDelegate.mErrors, row.errors) << row.source;
    EXPECT_EQ(mDelegate.mLines, row.lines) << row.source;
  }
}

TEST_F(FrontendTypeParse, ReservedNamesGetTheirOwnPlaceholders) {
  EXPECT_EQ(Parse("Sub S(Object As Integer, Each As Integer)\n  Dim Lib As Integer\nEnd Sub\n"
                  "Dim Object As Integer\nDim Object As Integer"),
            0);
  EXPECT_EQ(mDelegate.mErrors, (std::vector<int>{62, 62, 62, 62, 62}));
  // The placeholder is no name a script could write or look up.
  for (std::string const& call : CallsOf("CompileLookup("))
    EXPECT_EQ(call.compare(0, 22, "CompileLookup(% bogus,"), 0) << call;
}

TEST_F(FrontendTypeParse, DeclarationsWithBoundsAndValues) {
  EXPECT_EQ(Parse("Dim a(10), b(2, 3) As Integer\nDim c() As Integer\nDim d(4) As Integer = x\n"
                  "Dim e, f As Integer = g()"),
            0);
  EXPECT_TRUE(mDelegate.mErrors.empty());
  EXPECT_EQ(CallsOf("AllocateNewArray"),
            (std::vector<std::string>{"AllocateNewArray([10])", "AllocateNewArray([2, 3])",
                                      "AllocateNewArray([-1])"}));
  // g is called once; both e and f get its value.
  EXPECT_EQ(CallsOf("CompileLookup(g").size(), 1u);
  EXPECT_EQ(CallsOf("AssignToSymbol"),
            (std::vector<std::string>{"AssignToSymbol(AllocateNewArray([10]))",
                                      "AssignToSymbol(AllocateNewArray([2, 3]))",
                                      "AssignToSymbol(AllocateNewArray([-1]))", "AssignToSymbol(x)",
                                      "AssignToSymbol(g)", "AssignToSymbol(g)"}));
}

}  // namespace
