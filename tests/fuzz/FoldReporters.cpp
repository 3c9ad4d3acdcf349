/*
 * Receives pairs of results from running script code, compares them natively and keeps a readable
 * line for each pair that differs. The method table ties script declarations to the C++ functions,
 * which all end in Compare, and NewFoldContext registers the class that carries the table. The
 * count and the mismatches are file-level state shared by all contexts, so a caller clears them
 * between runs.
 */
#include "FoldReporters.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/HostObjects.h"
#include "host/HostStrings.h"
#include "host/RunnerContext.h"

namespace {

constexpr char kFoldContextClass[] = "QxFoldChecks";

size_t sSeen = 0;
std::vector<std::string> sMismatches;

// Counts matching checks as well, so a run without mismatches can be told from one that checked
// nothing. The texts are built by the caller even when the results agree.
void Compare(int32_t tag, bool same, std::string const& folded, std::string const& computed) {
  ++sSeen;
  if (!same) sMismatches.push_back("check " + std::to_string(tag) + ": folded " + folded + ", computed " + computed);
}

std::string Signed(int64_t x) { return std::to_string(x); }
std::string Unsigned(uint64_t x) { return std::to_string(x); }
// 17 significant digits tell any two finite doubles apart, and the hexadecimal form shows the bits
// behind them.
std::string Real(double x) {
  char text[48];
  std::snprintf(text, sizeof text, "%.17g (%a)", x, x);
  return text;
}

// The byte comparison separates 0.0 from -0.0, which == would call equal. NaN needs its own test
// because its bytes may vary.
template <typename T>
bool SameReal(T a, T b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Called by compiled code with the context object first; narrow integers
// and Booleans arrive in a whole word, of which only their own bytes count.
void FoldInt(HostObject*, int32_t tag, int64_t a, int64_t b) { Compare(tag, a == b, Signed(a), Signed(b)); }
// Kept apart from FoldInt for the message: all 64 bits set prints as 18446744073709551615 and not
// as -1.
void FoldUInt(HostObject*, int32_t tag, uint64_t a, uint64_t b) { Compare(tag, a == b, Unsigned(a), Unsigned(b)); }
void FoldInt32(HostObject*, int32_t tag, int32_t a, int32_t b) { Compare(tag, a == b, Signed(a), Signed(b)); }
// The casts drop the upper bytes, so 0x1FF and -1 both become -1 and agree.
void FoldInt8(HostObject*, int32_t tag, int32_t a, int32_t b) {
  Compare(tag, int8_t(a) == int8_t(b), Signed(int8_t(a)), Signed(int8_t(b)));
}
void FoldUInt16(HostObject*, int32_t tag, int32_t a, int32_t b) {
  Compare(tag, uint16_t(a) == uint16_t(b), Unsigned(uint16_t(a)), Unsigned(uint16_t(b)));
}
void FoldReal(HostObject*, int32_t tag, double a, double b) { Compare(tag, SameReal(a, b), Real(a), Real(b)); }
// Compares the four bytes of each Single first; widening to double happens just for the text.
void FoldSingle(HostObject*, int32_t tag, float a, float b) { Compare(tag, SameReal(a, b), Real(a), Real(b)); }
// Any nonzero low byte is True, so 1 and 2 agree, while 0x100 counts as False.
void FoldTruth(HostObject*, int32_t tag, int32_t a, int32_t b) {
  bool x = (a & 0xFF) != 0, y = (b & 0xFF) != 0;
  Compare(tag, x == y, x ? "True" : "False", y ? "True" : "False");
}
void FoldText(HostObject*, int32_t tag, HostString* a, HostString* b) {
  std::string x = HostText(a), y = HostText(b);
  Compare(tag, x == y, "\"" + x + "\"", "\"" + y + "\"");
}

// Each declaration must match its function's parameters in order and width. The leading context
// object is not declared.
HostMethodRecord sMethods[] = {
    {reinterpret_cast<void*>(&FoldInt), 0, "Sub FoldInt(tag As Integer, folded As Int64, computed As Int64)", 0},
    {reinterpret_cast<void*>(&FoldUInt), 0, "Sub FoldUInt(tag As Integer, folded As UInt64, computed As UInt64)", 0},
    {reinterpret_cast<void*>(&FoldInt32), 0, "Sub FoldInt32(tag As Integer, folded As Int32, computed As Int32)", 0},
    {reinterpret_cast<void*>(&FoldInt8), 0, "Sub FoldInt8(tag As Integer, folded As Int8, computed As Int8)", 0},
    {reinterpret_cast<void*>(&FoldUInt16), 0, "Sub FoldUInt16(tag As Integer, folded As UInt16, computed As UInt16)",
     0},
    {reinterpret_cast<void*>(&FoldReal), 0, "Sub FoldReal(tag As Integer, folded As Double, computed As Double)", 0},
    {reinterpret_cast<void*>(&FoldSingle), 0, "Sub FoldSingle(tag As Integer, folded As Single, computed As Single)",
     0},
    {reinterpret_cast<void*>(&FoldTruth), 0, "Sub FoldTruth(tag As Integer, folded As Boolean, computed As Boolean)",
     0},
    {reinterpret_cast<void*>(&FoldText), 0, "Sub FoldText(tag As Integer, folded As String, computed As String)", 0},
};
HostClassDefinition sFoldContext = {9,       kFoldContextClass, kRunnerContextClass, 0, 0, nullptr,
                                    nullptr, nullptr,           0,                   sMethods,
                                    sizeof sMethods / sizeof sMethods[0],
                                    nullptr, 0,                 {},                  0, {}};

}  // namespace

// The runner's class must be registered first, since the definition names it. The lookup keeps
// later calls from registering the fold class again.
HostObject* NewFoldContext(std::string const& scriptName) {
  if (!RegisterRunnerContextClass()) return nullptr;
  if (!HostFindClass(kFoldContextClass)) HostRegisterClass(&sFoldContext);
  return NewRunnerContext(scriptName, {"one", "two"}, kFoldContextClass);
}

size_t FoldChecksSeen() { return sSeen; }
// Refers to the live list, so a caller that needs the lines after ClearFoldChecks must copy them
// first.
std::vector<std::string> const& FoldMismatches() { return sMismatches; }
void ClearFoldChecks() {
  sSeen = 0;
  sMismatches.clear();
}
