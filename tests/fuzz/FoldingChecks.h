// The differential check of constant folding: one operator applied to
// constants, which the compile folds (or leaves to run time with constant
// operands), beside the same operator applied to variables that hold the
// same values, computed at run time. A script made here passes both
// results to the context's Fold... methods (FoldReporters.h), which compare
// them. The operands are literals (decimal Int32 and Int64, hexadecimal
// UInt32 and UInt64, Double, Boolean, Color, String) and members of enums of
// every integer width; the operators are the binary ones, unary minus and
// Not, and the implicit conversions the compile folds (integer to Double and
// Single, Double to the integers of at most 4 bytes).
//
// The differences the language itself defines are not checked
// (LanguageDefinedDifference says which and why): an integer \ by zero
// folds to 2147483647 or -2147483648 and runs to 0. Members of an enum meet
// another kind only as constants; their variables meet it through the
// enum's main type (Int8(v) + 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FoldKind {
  kInt32, kInt64, kUInt32, kUInt64, kDouble, kBoolean, kColor, kString,
  kEnumInt8, kEnumUInt8, kEnumInt16, kEnumUInt16, kEnumInt32, kEnumUInt32, kEnumInt64, kEnumUInt64,
};
constexpr int kFoldKindCount = 16;

enum class FoldOp {
  kAdd, kSub, kMul, kDiv, kIntDiv, kMod, kPow, kEq, kNe, kLt, kGt, kLe, kGe, kAnd, kOr, kXor,
  kNeg, kNot, kToDouble, kToSingle, kToInt32, kToInt8, kToUInt16,
};
constexpr int kFoldOpCount = 23;
constexpr int kFoldBinaryOpCount = 16;  // kAdd to kXor

struct FoldValue {
  FoldKind kind = FoldKind::kInt32;
  int64_t bits = 0;   // integers as two's complement, Boolean 0 or 1, Color 0xRRGGBB
  double real = 0;    // Double
  std::string text;   // String
};

struct FoldCase {
  FoldOp op = FoldOp::kAdd;
  FoldValue left;
  FoldValue right;  // unused by the unary operators and the conversions
};

// The values a kind's checks use: its edges, then a value of r's choosing.
std::vector<FoldValue> FoldEdgeValues(FoldKind kind);
FoldValue FoldValueFrom(FoldKind kind, uint64_t r);

// Every binary operator over every pair of kinds, the unary ones and the
// conversions over every kind, each over a spread of edge values (the
// refused and the excluded cases included; FoldScript::Add drops them).
std::vector<FoldCase> EveryFoldCase();

// Why the language makes the folded and the computed result differ for
// this case, or null when they must agree.
char const* LanguageDefinedDifference(FoldCase const& c);

// A script holding checks: a module of the enums whose members the checks
// use, and Subs of at most perSub checks each, called in turn by a Sub
// named entry. Names begin with "Fold" or "fold"; tags count from first.
class FoldScript {
 public:
  explicit FoldScript(int firstTag = 0) : mFirstTag(firstTag) {}
  // False, adding nothing, when the compile refuses the case (no common
  // type, an operator its type lacks) or the language defines a difference.
  bool Add(FoldCase const& c);
  size_t Count() const { return mChecks.size(); }
  std::string Script(std::string const& entry, size_t perSub = 64) const;
  // The description of the check of each tag, from firstTag on.
  std::vector<std::string> Descriptions() const;

 private:
  struct Check {
    FoldCase c;
    std::string reporter, constant, computed, declarations;
  };
  std::string Operand(FoldValue const& v);
  std::string EnumModule() const;
  int mFirstTag;
  std::vector<Check> mChecks;
  std::vector<FoldValue> mEnumMembers[kFoldKindCount];
};
