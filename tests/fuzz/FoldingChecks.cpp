/*
 * Writes script programs that state each operation twice, once on constants and once on variables
 * holding the same values, and pass both results to a reporter method. Edge values or random bits
 * become FoldValues, and pairs of them become FoldCases. Add drops the cases that cannot be
 * compared, turns the rest into source text and collects the enum members they use. Script then
 * joins enums, checks and an entry Sub, so it is called after the last Add. Tags come from a
 * check's position, which ties a reported mismatch back to its description.
 */
#include "FoldingChecks.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The facts about a kind that decide how its operands meet and how they are written.
struct KindInfo {
  char const* typeName;  // as a Dim names it (enums: the main type)
  int bytes;
  bool isSigned;
  bool integer;
  char const* enumName;  // the enum of FoldK whose members are of this kind, else null
};

// Indexed by the number of the FoldKind, so the rows must stay in the order of that enum. The last
// eight are enum kinds and repeat the main type's name, width and sign.
KindInfo const kKinds[kFoldKindCount] = {
    {"Int32", 4, true, true, nullptr},    {"Int64", 8, true, true, nullptr},
    {"UInt32", 4, false, true, nullptr},  {"UInt64", 8, false, true, nullptr},
    {"Double", 8, true, false, nullptr},  {"Boolean", 1, false, false, nullptr},
    {"Color", 4, false, false, nullptr},  {"String", 4, false, false, nullptr},
    {"Int8", 1, true, true, "FoldI8"},    {"UInt8", 1, false, true, "FoldU8"},
    {"Int16", 2, true, true, "FoldI16"},  {"UInt16", 2, false, true, "FoldU16"},
    {"Int32", 4, true, true, "FoldI32"},  {"UInt32", 4, false, true, "FoldU32"},
    {"Int64", 8, true, true, "FoldI64"},  {"UInt64", 8, false, true, "FoldU64"},
};

KindInfo const& Info(FoldKind k) { return kKinds[int(k)]; }
bool IsEnum(FoldKind k) { return Info(k).enumName != nullptr; }
// Enum kinds count as numbers here because their rows are marked integer; callers that want plain
// numbers also test IsEnum.
bool IsNumber(FoldKind k) { return Info(k).integer || k == FoldKind::kDouble; }

// Indexed by FoldOp. The conversions at the end have empty text because they are written without
// an operator.
char const* const kOpText[kFoldOpCount] = {"+", "-", "*", "/", "\\", "Mod", "^", "=", "<>", "<", ">", "<=", ">=",
                                           "And", "Or", "Xor", "-", "Not", "", "", "", "", ""};

// Relies on the six comparisons standing together in FoldOp, just as IsBinary relies on the binary
// operators coming first.
bool IsComparison(FoldOp op) { return op >= FoldOp::kEq && op <= FoldOp::kGe; }
bool IsBinary(FoldOp op) { return int(op) < kFoldBinaryOpCount; }

// The type in which two operands meet, as the compile computes it.
enum class Common { kNone, kSigned, kUnsigned, kDouble, kBoolean, kColor, kString };
// Left at kNone, it says that the two kinds do not meet in any type.
struct CommonType {
  Common kind = Common::kNone;
  int bytes = 0;
  FoldKind sameEnum = FoldKind::kInt32;  // when both are members of one enum
  bool isEnum = false;
};

// Two operands of one kind keep that kind's width, even 1 or 2 bytes for an enum, while mixed
// integers widen to at least 4. Int8 with UInt16 meets as signed 4 bytes, UInt32 with Int64 as
// signed 8.
CommonType CommonOf(FoldKind a, FoldKind b) {
  CommonType c;
  KindInfo const &x = Info(a), &y = Info(b);
  if (a == b) {
    c.isEnum = IsEnum(a);
    c.sameEnum = a;
    c.bytes = x.bytes;
    if (x.integer) c.kind = x.isSigned ? Common::kSigned : Common::kUnsigned;
    else if (a == FoldKind::kDouble) c.kind = Common::kDouble;
    else if (a == FoldKind::kBoolean) c.kind = Common::kBoolean;
    else if (a == FoldKind::kColor) c.kind = Common::kColor;
    else c.kind = Common::kString;
    return c;
  }
  if (x.integer && y.integer) {
    // One signed side makes the whole operation signed, even beside a UInt64, whose largest value
    // then reads as -1.
    bool isSigned = x.isSigned || y.isSigned;
    c.bytes = x.bytes <= 4 && y.bytes <= 4 ? 4 : 8;
    c.kind = isSigned ? Common::kSigned : Common::kUnsigned;
    return c;
  }
  // Two integers have already returned, so at least one side is a Double here. Other mixtures,
  // such as String with Int32, fall through with kNone.
  if (IsNumber(a) && IsNumber(b)) {
    c.kind = Common::kDouble;
    c.bytes = 8;
  }
  return c;
}

bool IsIntegerCommon(CommonType const& c) { return c.kind == Common::kSigned || c.kind == Common::kUnsigned; }

// A value as the common type holds it, bits cut to its width.
int64_t AsCommonBits(FoldValue const& v, CommonType const& c) {
  int bits = c.bytes * 8;
  uint64_t u = uint64_t(v.bits);
  // The width test also avoids a shift by 64, which C++ leaves undefined.
  if (bits < 64) u &= (uint64_t(1) << bits) - 1;
  // Copies the sign bit upward: a UInt32 of 0xFFFFFFFF meeting an Int32 becomes -1.
  if (c.kind == Common::kSigned && bits < 64 && (u >> (bits - 1)) & 1) u |= ~uint64_t(0) << bits;
  return int64_t(u);
}

double AsDouble(FoldValue const& v) {
  if (v.kind == FoldKind::kDouble) return v.real;
  if (Info(v.kind).isSigned) return double(v.bits);
  // Unsigned values are stored in a signed field. Without the cast the largest UInt64 would turn
  // into -1.0.
  return double(uint64_t(v.bits));
}

// Whether the compile leaves the operation to run time (a Mod by zero, \ and
// Mod of Doubles outside Int32): an enum's member beside another kind then
// is the type mismatch its variable always is.
bool FoldDeclines(FoldCase const& c, CommonType const& t) {
  if (c.op != FoldOp::kIntDiv && c.op != FoldOp::kMod) return false;
  if (IsIntegerCommon(t)) return c.op == FoldOp::kMod && AsCommonBits(c.right, t) == 0;
  if (t.kind != Common::kDouble) return false;
  // The fraction is cut before the test, so 2147483647.5 is inside and 2147483648.0 outside. NaN
  // needs its own test because every ordered comparison with it is false.
  auto outside = [](double x) { return std::isnan(x) || std::trunc(x) < -2147483648.0 || std::trunc(x) > 2147483647.0; };
  double a = AsDouble(c.left), b = AsDouble(c.right);
  return outside(a) || outside(b) || (c.op == FoldOp::kMod && std::trunc(b) == 0);
}

// What a result is reported as: the reporter and, for an enum-typed result,
// the cast that turns it into its main type.
struct Report {
  // Null means that the case yields no check, and Add then refuses it.
  char const* reporter = nullptr;
  char const* cast = nullptr;
};

// Integer results of operators are reported in 64 bits whatever their width, so two reporters
// cover them all.
char const* IntegerReporter(bool isSigned) { return isSigned ? "FoldInt" : "FoldUInt"; }

// Picks the reporter by the type of the result, which is often not the type of the operands: a
// comparison of Strings reports a Boolean, and / on integers a Double.
Report ReportOf(FoldCase const& c) {
  Report r;
  FoldKind l = c.left.kind;
  switch (c.op) {
    case FoldOp::kNeg:
      // Only these constants negate; the others are error 12.
      if (l == FoldKind::kInt32 || l == FoldKind::kInt64) r.reporter = "FoldInt";
      if (l == FoldKind::kDouble) r.reporter = "FoldReal";
      return r;
    case FoldOp::kNot:
      if (l == FoldKind::kBoolean) r.reporter = "FoldTruth";
      // Not on an enum member keeps the enum's type, so the result needs a cast before an integer
      // reporter can take it.
      if (Info(l).integer) {
        r.reporter = IntegerReporter(Info(l).isSigned);
        if (IsEnum(l)) r.cast = Info(l).typeName;
      }
      return r;
    case FoldOp::kToDouble:
    case FoldOp::kToSingle:
      // The two conversions differ just in the reporter, whose parameter type performs them.
      if (IsNumber(l) && !IsEnum(l)) r.reporter = c.op == FoldOp::kToDouble ? "FoldReal" : "FoldSingle";
      return r;
    case FoldOp::kToInt32:
    case FoldOp::kToInt8:
    case FoldOp::kToUInt16:
      if (IsNumber(l) && !IsEnum(l))
        r.reporter = c.op == FoldOp::kToInt32 ? "FoldInt32" : c.op == FoldOp::kToInt8 ? "FoldInt8" : "FoldUInt16";
      return r;
    default:
      break;
  }
  CommonType t = CommonOf(l, c.right.kind);
  if (t.kind == Common::kNone) return r;
  // Leaves out, for example, an Int8 enum member Mod an Int32 zero: with no fold, the mixed
  // operands would not compile.
  if (l != c.right.kind && (IsEnum(l) || IsEnum(c.right.kind)) && FoldDeclines(c, t)) return r;
  if (IsComparison(c.op)) {
    // Booleans and Colors can be tested for equality but have no order. Strings have both.
    bool ordered = t.kind != Common::kBoolean && t.kind != Common::kColor;
    if (ordered || c.op == FoldOp::kEq || c.op == FoldOp::kNe) r.reporter = "FoldTruth";
    return r;
  }
  switch (t.kind) {
    case Common::kString:
      if (c.op == FoldOp::kAdd) r.reporter = "FoldText";
      return r;
    case Common::kBoolean:
      if (c.op == FoldOp::kAnd || c.op == FoldOp::kOr || c.op == FoldOp::kXor) r.reporter = "FoldTruth";
      return r;
    case Common::kColor:
      return r;
    case Common::kDouble:
      if (c.op == FoldOp::kAnd || c.op == FoldOp::kOr || c.op == FoldOp::kXor) return r;
      r.reporter = c.op == FoldOp::kIntDiv || c.op == FoldOp::kMod ? "FoldInt" : "FoldReal";
      return r;
    default:
      break;
  }
  // An integer common type; an enum's values do not convert to the Double
  // of / and ^.
  if (c.op == FoldOp::kDiv || c.op == FoldOp::kPow) {
    if (t.isEnum) return r;
    r.reporter = "FoldReal";
    return r;
  }
  r.reporter = IntegerReporter(t.kind == Common::kSigned);
  // Set just when both operands belong to the same enum. An enum member beside another integer
  // kind gives a plain integer and needs no cast.
  if (t.isEnum) r.cast = Info(t.sameEnum).typeName;
  return r;
}

// A quote inside the text is doubled, so a"b is written as "a""b".
std::string Quoted(std::string const& text) {
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// Negative values get parentheses so that the sign stays with the number next to operators such as
// ^ and -.
std::string DoubleLiteral(double x) {
  // Infinity has no literal of its own; 1e999 is too large for a Double and overflows to it.
  if (std::isinf(x)) return x > 0 ? "1e999" : "(-1e999)";
  // 0.0 and -0.0 both equal zero, so the sign bit has to tell them apart.
  if (x == 0) return std::signbit(x) ? "(-0.0)" : "0.0";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", std::fabs(x));
  std::string s = text;
  // A whole number such as 1 prints without a point and would be read back as an integer; the
  // suffix makes it 1.0.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return x < 0 ? "(-" + s + ")" : s;
}

std::string IntegerLiteral(FoldKind kind, int64_t bits) {
  char text[40];
  switch (kind) {
    case FoldKind::kUInt32:
    case FoldKind::kUInt64:
      // The hexadecimal form is what makes the literal unsigned; in decimal the same value would
      // be a signed one.
      std::snprintf(text, sizeof text, "&h%" PRIX64, uint64_t(bits));
      return text;
    case FoldKind::kInt32:
      // 2147483648 does not fit an Int32, so negating that literal would give an Int64. The
      // subtraction stays within Int32 throughout.
      if (bits == INT32_MIN) return "(-2147483647 - 1)";
      break;
    default:
      break;
  }
  if (bits >= 0) {
    std::snprintf(text, sizeof text, "%" PRId64, bits);
    return text;
  }
  // Negating in unsigned arithmetic gives the magnitude even for the smallest Int64,
  // 9223372036854775808, where a signed negation would overflow.
  std::snprintf(text, sizeof text, "(-%" PRIu64 ")", uint64_t(0) - uint64_t(bits));
  return text;
}

// An enum member's value as its declaration line writes it.
std::string MemberValue(FoldValue const& v) {
  char text[40];
  // Unsigned values above 2147483647 are written in hexadecimal: 4294967295 becomes &hFFFFFFFF,
  // while 255 stays decimal.
  if (!Info(v.kind).isSigned && uint64_t(v.bits) > uint64_t(INT32_MAX)) {
    std::snprintf(text, sizeof text, "&h%" PRIX64, uint64_t(v.bits));
    return text;
  }
  if (v.bits >= 0) std::snprintf(text, sizeof text, "%" PRId64, v.bits);
  else std::snprintf(text, sizeof text, "-%" PRIu64, uint64_t(0) - uint64_t(v.bits));
  return text;
}

// Compares the real part by its bytes, so 0.0 and -0.0 count as different values.
bool SameValue(FoldValue const& a, FoldValue const& b) {
  return a.kind == b.kind && a.bits == b.bits && a.text == b.text &&
         std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
}

// Also used for Boolean and Color values, which keep their value in the same bits field.
FoldValue Integer(FoldKind kind, int64_t bits) {
  FoldValue v;
  v.kind = kind;
  v.bits = bits;
  return v;
}

FoldValue Real(double x) {
  FoldValue v;
  v.kind = FoldKind::kDouble;
  v.real = x;
  return v;
}

FoldValue Text(std::string const& s) {
  FoldValue v;
  v.kind = FoldKind::kString;
  v.text = s;
  return v;
}

// Values cut to the range of their kind.
int64_t InRange(FoldKind kind, uint64_t r) {
  // Wraps and does not clamp: 0x1FF for an Int8 is masked to 0xFF and then sign-extended to -1.
  KindInfo const& info = Info(kind);
  int bits = info.bytes * 8;
  if (bits < 64) r &= (uint64_t(1) << bits) - 1;
  if (info.isSigned && bits < 64 && (r >> (bits - 1)) & 1) r |= ~uint64_t(0) << bits;
  return int64_t(r);
}

}  // namespace

// The order within a list matters, because EveryFoldCase picks the first and the middle value as
// right operands.
std::vector<FoldValue> FoldEdgeValues(FoldKind kind) {
  std::vector<FoldValue> values;
  auto add = [&](int64_t bits) { values.push_back(Integer(kind, bits)); };
  switch (kind) {
    case FoldKind::kInt32:
    case FoldKind::kEnumInt32:
      // 46341 is the smallest integer whose square, 2147488281, exceeds Int32. In the Int64 list
      // 3037000500 plays the same part.
      for (int64_t x : {int64_t(0), int64_t(1), int64_t(-1), int64_t(7), int64_t(-7), int64_t(INT32_MAX),
                        int64_t(INT32_MIN), int64_t(46341)})
        add(x);
      break;
    case FoldKind::kInt64:
      // Decimal literals beyond Int32 (smaller ones are Int32 literals).
      for (int64_t x : {int64_t(2147483648LL), int64_t(-2147483649LL), int64_t(4294967296LL), INT64_MAX, INT64_MIN,
                        int64_t(3037000500LL), int64_t(-5000000000LL)})
        add(x);
      break;
    case FoldKind::kEnumInt64:
      for (int64_t x : {int64_t(0), int64_t(1), int64_t(-1), INT64_MAX, INT64_MIN, int64_t(4294967296LL)}) add(x);
      break;
    case FoldKind::kUInt32:
    case FoldKind::kEnumUInt32:
      for (uint64_t x : {0ull, 1ull, 2ull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull}) add(int64_t(x));
      break;
    case FoldKind::kUInt64:
      // Hexadecimal literals beyond 32 bits (smaller ones are UInt32 literals).
      for (uint64_t x : {0x100000000ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ull}) add(int64_t(x));
      break;
    case FoldKind::kEnumUInt64:
      for (uint64_t x : {0ull, 1ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) add(int64_t(x));
      break;
    case FoldKind::kEnumInt8:
      for (int64_t x : {-128, -1, 0, 1, 127}) add(x);
      break;
    case FoldKind::kEnumUInt8:
      for (int64_t x : {0, 1, 255}) add(x);
      break;
    case FoldKind::kEnumInt16:
      for (int64_t x : {-32768, -1, 0, 1, 32767}) add(x);
      break;
    case FoldKind::kEnumUInt16:
      for (int64_t x : {0, 1, 65535}) add(x);
      break;
    case FoldKind::kDouble:
      // The two values ending in .5 lie just past the Int32 limits but truncate back into range.
      // NaN is absent, as DoubleLiteral has no form for it.
      for (double x : {0.0, -0.0, 0.5, -1.5, 1.0, 3.9, 2147483647.5, -2147483648.5, 1e308, 1e-308, 5e-324,
                       std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        values.push_back(Real(x));
      break;
    case FoldKind::kBoolean:
      add(1);
      add(0);
      break;
    case FoldKind::kColor:
      for (int64_t x : {0x000000, 0xFFFFFF, 0x123456}) add(x);
      break;
    case FoldKind::kString:
      for (char const* s : {"", "a", "A", "ab", "b", "\xC3\xA9", "\xC3\x89", "Zz"}) values.push_back(Text(s));
      // Past the longest concatenation the compile folds.
      values.push_back(Text(std::string(3000, 'x')));
      break;
  }
  return values;
}

// Maps any 64 bits to a value that its literal reproduces with the same kind, and the same bits
// give the same value again.
FoldValue FoldValueFrom(FoldKind kind, uint64_t r) {
  switch (kind) {
    case FoldKind::kInt64: {
      // Away from the Int32 range, so that a decimal literal is an Int64.
      int64_t x = int64_t(r);
      // Moves small values by 2^32: 5 becomes 4294967301 and -1 becomes -4294967297.
      if (x >= INT32_MIN && x <= INT32_MAX) x = x < 0 ? x - 0x100000000LL : x + 0x100000000LL;
      return Integer(kind, x);
    }
    case FoldKind::kUInt64:
      // Setting bit 32 keeps the value above the UInt32 range, so its hexadecimal literal is a
      // UInt64.
      return Integer(kind, int64_t(r | 0x100000000ull));
    case FoldKind::kDouble: {
      double x;
      // The low two bits choose the form: whole numbers of 24 bits, fractions in steps of 1/1024,
      // arbitrary bit patterns, or eighths from -125 to 125.
      switch (r % 4) {
        case 0: x = double(int64_t(r) >> 40); break;
        case 1: x = double(int64_t(r) >> 20) / 1024.0; break;
        case 2: {
          // The multiplier is odd, so different inputs give different patterns. The result can be
          // an infinity or a NaN, and a NaN is replaced.
          uint64_t bits = r * 0x9E3779B97F4A7C15ull;
          std::memcpy(&x, &bits, sizeof x);
          if (std::isnan(x)) x = 1.25;
          break;
        }
        default: x = double(int64_t(r % 2001) - 1000) / 8.0; break;
      }
      return Real(x);
    }
    case FoldKind::kBoolean:
      return Integer(kind, int64_t(r & 1));
    case FoldKind::kColor:
      return Integer(kind, int64_t(r & 0xFFFFFF));
    case FoldKind::kString: {
      static char const* const kPieces[] = {"a", "B", "z", "0", " ", "\xC3\xA9", "\xC3\x89", "\"", "~"};
      std::string s;
      // Takes up to four pieces, using r as base-9 digits. With r = 11 the length is 1 and the
      // piece is number 2, "z".
      for (unsigned n = unsigned(r % 5); n > 0; --n, r /= 9) s += kPieces[r % 9];
      return Text(s);
    }
    default:
      return Integer(kind, InRange(kind, r));
  }
}

// Makes combinations without asking whether they compile; a String times a Color is listed too,
// and Add refuses it later.
std::vector<FoldCase> EveryFoldCase() {
  std::vector<FoldCase> cases;
  for (int op = 0; op < kFoldOpCount; ++op) {
    for (int l = 0; l < kFoldKindCount; ++l) {
      std::vector<FoldValue> left = FoldEdgeValues(FoldKind(l));
      if (op >= kFoldBinaryOpCount) {
        // The right operand merely repeats the value, since a unary operation or a conversion does
        // not read it.
        for (FoldValue const& v : left) cases.push_back(FoldCase{FoldOp(op), v, v});
        continue;
      }
      for (int r = 0; r < kFoldKindCount; ++r) {
        std::vector<FoldValue> right = FoldEdgeValues(FoldKind(r));
        // Every right value with one left value in turn, then every left
        // value with a zero-like and a large right one: about as many
        // pairs as both sets together.
        for (size_t j = 0; j < right.size(); ++j) cases.push_back(FoldCase{FoldOp(op), left[j % left.size()], right[j]});
        for (size_t i = 0; i < left.size(); ++i) {
          // For Int32 on the right these two are 0 and -7, the values at index 0 and 4 of eight.
          cases.push_back(FoldCase{FoldOp(op), left[i], right[0]});
          cases.push_back(FoldCase{FoldOp(op), left[i], right[right.size() / 2]});
        }
      }
    }
  }
  return cases;
}

// Returns the reason a difference is expected, or null when both results must agree.
char const* LanguageDefinedDifference(FoldCase const& c) {
  // Integer division by zero: the fold gives 2147483647, or -2147483648 for
  // a negative dividend (also in 64 bits), and the run time 0. Through
  // Doubles, \ divides the operands truncated to Int32.
  if (c.op != FoldOp::kIntDiv) return nullptr;
  CommonType t = CommonOf(c.left.kind, c.right.kind);
  bool zero = IsIntegerCommon(t) ? AsCommonBits(c.right, t) == 0
                                 : t.kind == Common::kDouble && std::trunc(AsDouble(c.right)) == 0;
  return zero ? "an integer \\ by zero folds to 2147483647 or -2147483648 and runs to 0" : nullptr;
}

// Gives the constant's source text. For an enum kind it also records the value as a member, which
// EnumModule later declares.
std::string FoldScript::Operand(FoldValue const& v) {
  if (IsEnum(v.kind)) {
    std::vector<FoldValue>& members = mEnumMembers[int(v.kind)];
    size_t index = 0;
    while (index < members.size() && !SameValue(members[index], v)) ++index;
    // Members are appended and not reordered, so a name such as V2 in an earlier check keeps its
    // meaning. Equal values share one member.
    if (index == members.size()) members.push_back(v);
    return std::string("FoldK.") + Info(v.kind).enumName + ".V" + std::to_string(index);
  }
  switch (v.kind) {
    case FoldKind::kDouble: return DoubleLiteral(v.real);
    case FoldKind::kBoolean: return v.bits ? "True" : "False";
    case FoldKind::kColor: {
      char text[16];
      // Padded to six digits, so black is &c000000.
      std::snprintf(text, sizeof text, "&c%06X", unsigned(v.bits & 0xFFFFFF));
      return text;
    }
    case FoldKind::kString: return Quoted(v.text);
    default: return IntegerLiteral(v.kind, v.bits);
  }
}

// Refusals come before Operand is called, so a refused case leaves no enum member behind and uses
// up no tag.
bool FoldScript::Add(FoldCase const& c) {
  Report report = ReportOf(c);
  if (!report.reporter || LanguageDefinedDifference(c)) return false;
  // Script computes the same number from the position. It is also part of the variable names,
  // which keeps checks in one Sub from clashing.
  int tag = mFirstTag + int(mChecks.size());
  std::string l = "foldL" + std::to_string(tag), r = "foldR" + std::to_string(tag);
  Check check;
  check.c = c;
  check.reporter = report.reporter;
  // Variables take the enum's own type, so the computed side works on the same types as the
  // constant side.
  auto declare = [&](std::string const& name, FoldValue const& v, std::string const& operand) {
    std::string type = IsEnum(v.kind) ? std::string("FoldK.") + Info(v.kind).enumName : Info(v.kind).typeName;
    check.declarations += "  Dim " + name + " As " + type + " = " + operand + "\n";
  };
  std::string lc = Operand(c.left);
  declare(l, c.left, lc);
  if (IsBinary(c.op)) {
    std::string rc = Operand(c.right);
    declare(r, c.right, rc);
    // An enum's variable meets another kind only through its main type (its
    // members, as constants, fold with any integer).
    if (c.left.kind != c.right.kind) {
      // An Int8 enum beside an Int32 gives (Int8(foldL3) + foldR3) on the computed side, while the
      // constant side stays (FoldK.FoldI8.V0 + 7).
      if (IsEnum(c.left.kind)) l = std::string(Info(c.left.kind).typeName) + "(" + l + ")";
      if (IsEnum(c.right.kind)) r = std::string(Info(c.right.kind).typeName) + "(" + r + ")";
    }
    // The spaces are needed for word operators such as Mod and And.
    std::string op = std::string(" ") + kOpText[int(c.op)] + " ";
    check.constant = "(" + lc + op + rc + ")";
    check.computed = "(" + l + op + r + ")";
  } else if (c.op == FoldOp::kNeg || c.op == FoldOp::kNot) {
    std::string op = c.op == FoldOp::kNeg ? "-" : "Not ";
    check.constant = "(" + op + lc + ")";
    check.computed = "(" + op + l + ")";
  } else {
    // A conversion has no operator: passing the bare operand to the reporter converts it to the
    // parameter's type.
    check.constant = lc;
    check.computed = l;
  }
  // The expression already stands in parentheses, so putting the type name in front forms a
  // complete conversion call, as in Int8(Not FoldK.FoldI8.V0).
  if (report.cast) {
    check.constant = std::string(report.cast) + check.constant;
    check.computed = std::string(report.cast) + check.computed;
  }
  mChecks.push_back(check);
  return true;
}

// Member names follow the index that Operand handed out. Kinds without members are skipped, and
// with none at all the text is empty, so no empty module is declared.
std::string FoldScript::EnumModule() const {
  std::string text;
  for (int k = 0; k < kFoldKindCount; ++k) {
    if (mEnumMembers[k].empty()) continue;
    text += std::string("  Enum ") + kKinds[k].enumName + " As " + kKinds[k].typeName + "\n";
    for (size_t i = 0; i < mEnumMembers[k].size(); ++i)
      text += "    V" + std::to_string(i) + " = " + MemberValue(mEnumMembers[k][i]) + "\n";
    text += "  End Enum\n";
  }
  return text.empty() ? text : "Module FoldK\n" + text + "End Module\n";
}

// Splits the checks over several Subs of at most perSub each, which must not be zero. Five checks
// with perSub 2 and entry Run give Run1, Run2 and Run3, the last with one check.
std::string FoldScript::Script(std::string const& entry, size_t perSub) const {
  std::string text = EnumModule(), calls;
  for (size_t first = 0; first < mChecks.size(); first += perSub) {
    std::string name = entry + std::to_string(first / perSub + 1);
    text += "Sub " + name + "()\n";
    for (size_t i = first; i < mChecks.size() && i < first + perSub; ++i) {
      Check const& check = mChecks[i];
      text += check.declarations + "  " + check.reporter + "(" + std::to_string(mFirstTag + int(i)) + ", " +
              check.constant + ", " + check.computed + ")\n";
    }
    text += "End Sub\n";
    calls += "  " + name + "\n";
  }
  // The entry Sub comes last and calls the numbered ones in order; without checks its body is
  // empty.
  return text + "Sub " + entry + "()\n" + calls + "End Sub\n";
}

// Keeps the order of the checks, so the description at index i belongs to tag mFirstTag + i.
std::vector<std::string> FoldScript::Descriptions() const {
  std::vector<std::string> descriptions;
  for (Check const& check : mChecks)
    descriptions.push_back(check.constant + " folded, " + check.computed + " computed (" + check.reporter + ")");
  return descriptions;
}
