// Operators: binary arithmetic, comparison and string operators
// (CompileBinop), the logical and bitwise And/Or/Xor/Not, unary minus, and
// constant folding. The operands' common type chooses the translation; the
// object, delegate and Variant forms are handed to their own translators.
// Relies on the implicit conversions, the compilation context (temporaries,
// labels, literals) and the reset of a counted result temporary.
#include "Compiler/Frontend/Expressions.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/ObjectExpressions.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Frontend/VariantType.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Longer folded texts are left to run time: folding a long chain of long
// constants would cost the compiler quadratic memory.
constexpr long kMaxFoldedStringLength = 4096;

SimpleDataType Main(IRDataType const& t) { return t.GetMainType(); }

// Strips one level of reference, so the operators choose their translation by the type referred
// to.
IRDataType Dereferenced(IRDataType const& t) {
  return Main(t) == kReferenceType ? t.AsElement() : t;
}

IRDataType Type(SimpleDataType main) { return IRDataType(main); }

bool IsObject(IRDataType const& t) { return Main(t) == kObjectType; }

// Wraps the shared True or False address, so no literal is made for a folded condition.
SemBase* BooleanConstant(bool value, SourceLocation const& location) {
  return SemValue::New(value ? gTacTrue : gTacFalse, &location);
}

// Constant operands the folds can read: integers, floating and Currency.
bool Readable(SemBase* c) {
  // The accepted types are the ones ConvertSemValue can decode. Numeric16 counts as numeric but
  // has no case there, so letting it through would end in BrokenConstant.
  IRDataType t = c->GetType();
  return c->IsConstant() && t.IsNumeric() && Main(t) != kNumeric16Type;
}

bool ReadableInteger(SemBase* c) { return Readable(c) && c->GetType().IsInteger(); }

// The reporter with the text of a constant the folds cannot read or write.
[[noreturn]] void BrokenConstant(string const& text, int line) {
  // Because this does not return, a default branch that calls it needs no value: d in
  // ConvertSemValue is set on each path that goes on.
  string message = string(QX_ASSERT_MESSAGE) + text;
  xxxxxxx_printassertion(message.CString(), __FILE__, line, "");
}

// Truncation toward zero that saturates instead of overflowing.
long long TruncateToSigned(double d) {
  // Casting a NaN or an out-of-range double to an integer is undefined in C++, so each such input
  // gets a defined result before the cast: a NaN gives 0.
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  // The literal has no exact double and rounds up to 2^63, the first value that does not fit,
  // hence >= and not >. The lower bound, -2^63, is exact.
  if (d >= 9223372036854775807.0) return LLONG_MAX;
  if (d <= -9223372036854775808.0) return LLONG_MIN;
  return static_cast<long long>(d);
}

// The same read as an unsigned number; negative values wrap.
unsigned long long TruncateToUnsigned(double d) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  // As in the signed case, this literal rounds to 2^64, the first value that does not fit.
  if (d >= 18446744073709551615.0) return ULLONG_MAX;
  // The signed reading supplies the bits of a negative value: -1.5 truncates to -1 and becomes
  // 18446744073709551615.
  if (d < 0) return static_cast<unsigned long long>(TruncateToSigned(d));
  return static_cast<unsigned long long>(d);
}

// Rounds to Single; beyond its range the result is an infinity.
float ToSingle(double d) {
  // A cast from outside the range of float is undefined, so the infinities are chosen by hand. A
  // NaN fails both tests and passes through the cast.
  if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// IEEE division spelled out: a zero divisor gives an infinity or a NaN.
double Divide(double a, double b) {
  // Dividing by zero is undefined for C++ doubles, so the cases are chosen by hand. A NaN divisor
  // differs from 0 and takes the ordinary division.
  if (b != 0) return a / b;
  if (a == 0 || std::isnan(a)) return std::numeric_limits<double>::quiet_NaN();
  // The sign bits are compared, not the values, because -0.0 < 0 is false: 1 / -0.0 must give
  // minus infinity.
  bool negative = std::signbit(a) != std::signbit(b);
  return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

}  // namespace

// ---- reading and writing constants ----

template <typename T>
T ConvertSemValue(SemBase* ref) {
  // Callers must pass a non-null constant of an integer, Single, Double or Currency type; Readable
  // is the test for that.
  QX_ASSERT_AT(ref, __FILE__, __LINE__, "ref");
  QX_ASSERT_AT(ref->IsConstant(), __FILE__, __LINE__, "ref->IsConstant()");
  IRDataType type = ref->GetAddr()->GetType();
  IRValue const& v = ref->GetAddr()->GetValue();
  if (type.IsInteger()) {
    // For an unsigned 64-bit constant, wide may look negative. The Double branch reads those bits
    // as unsigned first, so the largest UInt64 becomes about 1.8e19 and not -1.
    long long wide = v.AsSInt64(type);
    if (std::is_same<T, double>::value)
      return static_cast<T>(type.Signed() ? static_cast<double>(wide)
                                          : static_cast<double>(static_cast<unsigned long long>(wide)));
    return static_cast<T>(wide);
  }
  double d;
  switch (Main(type)) {
    case kSingleType: d = static_cast<double>(v.uFloat32); break;
    case kDoubleType: d = v.uFloat64; break;
    case kCurrencyType:
      // Scaled by 10000; whole units truncate toward zero.
      if (!std::is_same<T, double>::value) return static_cast<T>(v.uSInt64 / 10000);
      // Read as Double, a Currency keeps its fraction: a stored 25000 gives 2.5 here, but 2 when
      // an integer is asked for.
      d = static_cast<double>(v.uSInt64) / 10000.0;
      break;
    default: BrokenConstant(type.ToString() + string(" is not a numeric type"), __LINE__);
  }
  if (std::is_same<T, double>::value) return static_cast<T>(d);
  // The unsigned reading needs its own truncation: 1e19 fits in 64 unsigned bits, but
  // TruncateToSigned would cap it at 2^63 - 1.
  if (std::is_same<T, unsigned long long>::value) return static_cast<T>(TruncateToUnsigned(d));
  return static_cast<T>(TruncateToSigned(d));
}

// The template's body is in this source file, so a caller elsewhere can link only against the
// instantiations listed here. A new T needs a line of its own.
template long long ConvertSemValue<long long>(SemBase*);
template unsigned long long ConvertSemValue<unsigned long long>(SemBase*);
template double ConvertSemValue<double>(SemBase*);

// Writes value as a literal of the given type. Integer input wraps to the width of that type,
// while floating input saturates. There are no cases for 8- and 16-bit integers, Currency or
// Boolean, so callers must keep those types away.
template <typename T>
SemBase* MakeSemValue(T value, IRDataType type, SourceLocation const* location) {
  IRValue made;
  bool floating = std::is_same<T, double>::value;
  double d = static_cast<double>(value);
  long long whole = floating ? TruncateToSigned(d) : static_cast<long long>(value);
  switch (Main(type)) {
    case kSInt32Type:
    case kUInt32Type:
      // A floating value saturates at the 32-bit type's own range.
      if (floating && Main(type) == kSInt32Type) whole = std::max(-2147483648LL, std::min(whole, 2147483647LL));
      // Without the clamp, the cast below would wrap: -5.0 becomes 0 and 5e9 becomes 4294967295.
      if (floating && Main(type) == kUInt32Type) whole = std::max(0LL, std::min(whole, 4294967295LL));
      // Signed and unsigned values share one 32-bit store, and the type handed to GetLiteral tells
      // them apart. Integer input keeps its low 32 bits: 2147483648 made as Int32 is -2147483648.
      made = IRValue::SInt32(static_cast<int32_t>(static_cast<uint32_t>(whole)));
      break;
    case kSInt64Type:
    case kUInt64Type:
      // whole was capped at the signed maximum above, so a floating value is truncated again from
      // d to reach the upper half of UInt64.
      if (floating && Main(type) == kUInt64Type) whole = static_cast<long long>(TruncateToUnsigned(d));
      made = IRValue::SInt64(whole);
      break;
    case kSingleType: made = IRValue::Real32(ToSingle(d)); break;
    case kDoubleType: made = IRValue::Real64(d); break;
    default: BrokenConstant(string("can't make a SemConstant from ") + type.ToString(), __LINE__);
  }
  return SemValue::New(gContext->GetLiteral(made, type), location);
}

template SemBase* MakeSemValue<int>(int, IRDataType, SourceLocation const*);
template SemBase* MakeSemValue<long long>(long long, IRDataType, SourceLocation const*);
template SemBase* MakeSemValue<unsigned long long>(unsigned long long, IRDataType,
                                                   SourceLocation const*);
template SemBase* MakeSemValue<double>(double, IRDataType, SourceLocation const*);

bool IsComparisonOperator(unsigned long op) {
  return op == '<' || op == '=' || op == '>' || op == kOpLE || op == kOpGE || op == kOpNE;
}

// ---- constant folding ----

namespace {

// The three-way result of a comparison as the operator asks it.
bool Compare(unsigned long op, int sign) {
  // sign is -1, 0 or 1 as made by Sign. The default branch stands for "<>", so callers must have
  // checked that op is a comparison.
  switch (op) {
    case '<': return sign < 0;
    case '>': return sign > 0;
    case kOpLE: return sign <= 0;
    case kOpGE: return sign >= 0;
    case '=': return sign == 0;
    default: return sign != 0;
  }
}

// T decides the order: the 64 bits of -1 are below 1 as long long, but above it as unsigned long
// long.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// An integer operand as the run time sees it once converted to common: a
// 32-bit common type keeps the low 32 bits (sign- or zero-extended), a 64-bit
// one the operand widened by its own type.
unsigned long long InCommon(SemBase* c, IRDataType const& common) {
  // Int32 -1 beside a UInt32 becomes 4294967295; with a UInt64 common type it is sign-extended to
  // 64 one bits. IntegerFold and BitwiseFold both start from this form, so mixed operands are
  // compared and combined in one type.
  unsigned long long wide = static_cast<unsigned long long>(ConvertSemValue<long long>(c));
  if (common.StorageSize() == 8) return wide;
  uint32_t low = static_cast<uint32_t>(wide);
  return common.Signed() ? static_cast<unsigned long long>(static_cast<long long>(static_cast<int32_t>(low)))
                         : low;
}

SemBase* Real(double value, SourceLocation const& location) {
  return MakeSemValue<double>(value, Type(kDoubleType), &location);
}

// The division and power folds of the integer types work on doubles.
SemBase* FoldAsDouble(SemBase* left, unsigned long op, SemBase* right, SourceLocation const& location) {
  // Reads the operands in their own types, not converted to the common one, so 7 / 2 folds to the
  // Double 3.5.
  double a = ConvertSemValue<double>(left);
  double b = ConvertSemValue<double>(right);
  return Real(op == '/' ? Divide(a, b) : std::pow(a, b), location);
}

// The quotient and remainder of the integer folds; false to leave the
// operation to run time. A zero divisor of \ keeps the values the compiler
// has always folded it to (run time gives 0); the minimum divided by -1 wraps.
bool Quotient(long long a, long long b, unsigned long op, unsigned long long* r) {
  if (op == '\\') {
    if (b == 0) *r = static_cast<unsigned long long>(a >= 0 ? 2147483647LL : -2147483648LL);
    else if (b == -1) *r = 0 - static_cast<unsigned long long>(a);
    else *r = static_cast<unsigned long long>(a / b);
    return true;
  }
  if (b == 0) return false;
  *r = b == -1 ? 0 : static_cast<unsigned long long>(a % b);
  return true;
}

// The unsigned overload, picked by T in IntegerFold. It needs no case for -1, since unsigned
// division cannot overflow.
bool Quotient(unsigned long long a, unsigned long long b, unsigned long op, unsigned long long* r) {
  if (op == '\\') *r = b == 0 ? 2147483647ULL : a / b;
  else if (b == 0) return false;
  else *r = a % b;
  return true;
}

// The signed (T long long) or unsigned fold of a 32- or 64-bit common type:
// wrap-around arithmetic in 64 bits, the result made in common.
template <typename T>
SemBase* IntegerFold(SemBase* left, unsigned long op, SemBase* right, IRDataType const& common,
                     SourceLocation const& location) {
  // The sums and products are taken on the unsigned forms, where overflow wraps by definition. For
  // Int32, 2147483647 + 1 gives 2147483648 in r, and MakeSemValue keeps the low 32 bits,
  // -2147483648.
  unsigned long long ua = InCommon(left, common);
  unsigned long long ub = InCommon(right, common);
  T a = static_cast<T>(ua);
  T b = static_cast<T>(ub);
  // Comparison and division need the sign and therefore use a and b. Addition, subtraction and
  // multiplication give the same low bits either way.
  if (IsComparisonOperator(op)) return BooleanConstant(Compare(op, Sign(a, b)), location);
  unsigned long long r;
  switch (op) {
    case '+': r = ua + ub; break;
    case '-': r = ua - ub; break;
    case '*': r = ua * ub; break;
    case '/':
    case '^': return FoldAsDouble(left, op, right, location);
    case '\\':
    case kOpMod:
      // A null result here means Mod by zero, which is left to the run-time operation.
      if (!Quotient(a, b, op, &r)) return nullptr;
      break;
    default: return nullptr;
  }
  return MakeSemValue<T>(static_cast<T>(r), common, &location);
}

// A floating value truncated to Int32; false outside its range or for a NaN.
bool TruncateToInt32(double d, int32_t* out) {
  if (std::isnan(d)) return false;
  // Truncating before the range test lets -2147483648.9 through as -2147483648.
  d = std::trunc(d);
  if (d < -2147483648.0 || d > 2147483647.0) return false;
  *out = static_cast<int32_t>(d);
  return true;
}

SemBase* FloatingFold(SemBase* left, unsigned long op, SemBase* right, IRDataType const& common,
                      SourceLocation const& location) {
  // Both operands are read as Double even when the common type is Single; MakeSemValue rounds
  // once, at the end.
  double a = ConvertSemValue<double>(left);
  double b = ConvertSemValue<double>(right);
  switch (op) {
    case '=': return BooleanConstant(a == b, location);
    // With a NaN on either side "=" is False and "<>" is True, and the four ordering operators are
    // False.
    case kOpNE: return BooleanConstant(!(a == b), location);
    case '<': return BooleanConstant(a < b, location);
    case '>': return BooleanConstant(a > b, location);
    case kOpLE: return BooleanConstant(a <= b, location);
    case kOpGE: return BooleanConstant(a >= b, location);
    // A Single common type stays Single, also for / and ^ (run time: Double).
    case '+': return MakeSemValue<double>(a + b, common, &location);
    case '-': return MakeSemValue<double>(a - b, common, &location);
    case '*': return MakeSemValue<double>(a * b, common, &location);
    case '/': return MakeSemValue<double>(Divide(a, b), common, &location);
    case '^': return MakeSemValue<double>(std::pow(a, b), common, &location);
    case '\\':
    case kOpMod: {
      int32_t x, y;
      if (!TruncateToInt32(a, &x) || !TruncateToInt32(b, &y)) return nullptr;
      SemBase* ix = MakeSemValue<long long>(x, Type(kSInt32Type), &location);
      SemBase* iy = MakeSemValue<long long>(y, Type(kSInt32Type), &location);
      // The result is Int32 although the common type is floating, which is also the result type
      // CompileBinop gives these two operators at run time.
      return IntegerFold<long long>(ix, op, iy, Type(kSInt32Type), location);
    }
    default: return nullptr;
  }
}

SemBase* StringFold(SemBase* left, unsigned long op, SemBase* right, SourceLocation const& location) {
  string a = left->GetValue().uString;
  string b = right->GetValue().uString;
  switch (op) {
    // string comparison ignores case, unlike the run-time comparison.
    case '=': return BooleanConstant(a == b, location);
    case kOpNE: return BooleanConstant(a != b, location);
    case '<': return BooleanConstant(a < b, location);
    case '>': return BooleanConstant(a > b, location);
    case kOpLE: return BooleanConstant(a <= b, location);
    case kOpGE: return BooleanConstant(a >= b, location);
    case '+':
      // The lengths are added before the text is built, so an overlong result costs no memory.
      // Null sends the concatenation to run time.
      if (a.Length() + b.Length() > kMaxFoldedStringLength) return nullptr;
      return SemValue::New(gContext->GetLiteral(a + b), &location);
    default: return nullptr;
  }
}

// Reads the 32-bit member of the value, so the operand must already be known to be a Boolean
// constant.
bool Truth(SemBase* c) { return c->GetValue().uSInt32 != 0; }

}  // namespace

// Folds two constants whose common type the caller has worked out. Null means "not folded" and is
// no error: CompileBinop then emits the run-time operation, and that path reports an operator the
// type does not have.
SemBase* ConstantBinop(SemBase* left, unsigned long op, SemBase* right, IRDataType common,
                       SourceLocation location) {
  QX_ASSERT(left && right);
  if (!left->IsConstant() || !right->IsConstant()) return nullptr;
  SimpleDataType lt = Main(left->GetType());
  SimpleDataType rt = Main(right->GetType());
  switch (Main(common)) {
    case kBooleanType:
    case kColorType: {
      // A Nil beside them is a mismatch the conversion reports.
      if (lt != Main(common) || rt != Main(common) || (op != '=' && op != kOpNE)) return nullptr;
      bool equal = Main(common) == kBooleanType ? Truth(left) == Truth(right)
                                                : left->GetValue().uSInt32 == right->GetValue().uSInt32;
      return BooleanConstant(op == '=' ? equal : !equal, location);
    }
    case kStringType:
      if (lt != kStringType || rt != kStringType) return nullptr;
      return StringFold(left, op, right, location);
    case kSInt32Type:
    case kSInt64Type:
      // The common type alone does not prove that both operands are readable integers, and
      // IntegerFold would stop in BrokenConstant on one that is not.
      if (!ReadableInteger(left) || !ReadableInteger(right)) return nullptr;
      return IntegerFold<long long>(left, op, right, common, location);
    case kUInt32Type:
    case kUInt64Type:
      if (!ReadableInteger(left) || !ReadableInteger(right)) return nullptr;
      return IntegerFold<unsigned long long>(left, op, right, common, location);
    case kSingleType:
    case kDoubleType:
      if (!Readable(left) || !Readable(right)) return nullptr;
      return FloatingFold(left, op, right, common, location);
    // 8- and 16-bit integers, Currency and Ptr end here, because MakeSemValue cannot write a
    // result of those types.
    default:
      return nullptr;
  }
}

SemBase* ConstantNegation(SemBase* arg) {
  QX_ASSERT_AT(arg, __FILE__, __LINE__, "arg");
  QX_ASSERT_AT(arg->IsConstant(), __FILE__, __LINE__, "arg->IsConstant()");
  IRDataType type = arg->GetType();
  IRValue const& v = arg->GetValue();
  IRValue negated;
  switch (Main(type)) {
    case kSInt32Type:
      // Negation goes through unsigned arithmetic because negating the smallest integer overflows
      // as signed: -2147483648 stays -2147483648.
      negated = IRValue::SInt32(static_cast<int32_t>(0u - static_cast<uint32_t>(v.uSInt32)));
      break;
    case kSInt64Type:
      negated = IRValue::SInt64(static_cast<long long>(0ull - static_cast<unsigned long long>(v.uSInt64)));
      break;
    // Flipping the sign, rather than subtracting from zero, turns 0.0 into -0.0.
    case kSingleType: negated = IRValue::Real32(-v.uFloat32); break;
    case kDoubleType: negated = IRValue::Real64(-v.uFloat64); break;
    default:
      // The error is reported, and a code node of the operand's type still goes back so that
      // parsing can continue.
      Error(kOperatorNotDefined, arg->Location());
      return SemCode::New(type, &arg->Location());
  }
  return SemValue::New(gContext->GetLiteral(negated, type), nullptr);
}

// ---- binary operators ----

namespace {

// Groups the types by which operators they share. Flags can only be tested for equality, and
// kNoClass has no operators at all.
enum OperandClass { kSignedClass, kUnsignedClass, kFloatClass, kCurrencyClass, kPtrClass, kFlagClass,
                    kStringClass, kNoClass };

OperandClass ClassOf(IRDataType const& common) {
  switch (Main(common)) {
    case kSInt8Type: case kSInt16Type: case kSInt32Type: case kSInt64Type: return kSignedClass;
    case kUInt8Type: case kUInt16Type: case kUInt32Type: case kUInt64Type: return kUnsignedClass;
    case kSingleType: case kDoubleType: return kFloatClass;
    case kCurrencyType: return kCurrencyClass;
    case kPtrType: return kPtrClass;
    case kBooleanType: case kColorType: return kFlagClass;
    case kStringType: return kStringClass;
    default: return kNoClass;
  }
}

// The opcode of op on operands of the class, or Noop where it is not defined.
TacOpcode NumericOpcode(unsigned long op, OperandClass cls) {
  // Expects the class of the type that CompileBinop settled on, after "/", "^", "\" and Mod have
  // moved their operands to Double or Int32. That is why "/" has no integer entry here.
  bool integer = cls == kSignedClass || cls == kUnsignedClass;
  bool ordered = cls != kFlagClass && cls != kNoClass;
  switch (op) {
    case '=': return cls == kNoClass ? TacOpcode::Noop : TacOpcode::EQ;
    case kOpNE: return cls == kNoClass ? TacOpcode::Noop : TacOpcode::NE;
    // Both directions share one opcode; the caller must swap the operands for ">" and ">=".
    case '<': case '>': return ordered ? TacOpcode::LT : TacOpcode::Noop;
    case kOpLE: case kOpGE: return ordered ? TacOpcode::LE : TacOpcode::Noop;
    case '+': return ordered ? TacOpcode::Add : TacOpcode::Noop;
    case '-': return ordered ? TacOpcode::Sub : TacOpcode::Noop;
    case '*': return integer || cls == kFloatClass || cls == kCurrencyClass ? TacOpcode::Mul : TacOpcode::Noop;
    case '/': return cls == kFloatClass || cls == kCurrencyClass ? TacOpcode::Div : TacOpcode::Noop;
    // Integer and floating division use the same opcode, and the operands' type tells which is
    // meant.
    case '\\': return integer ? TacOpcode::Div : TacOpcode::Noop;
    case kOpMod: return integer ? TacOpcode::Mod : TacOpcode::Noop;
    case '^': return cls == kFloatClass ? TacOpcode::Pow : TacOpcode::Noop;
    default: return TacOpcode::Noop;
  }
}

// Strings compare through the runtime's three-way result against zero.
void StringComparison(unsigned long op, SemBase* code) {
  // The caller must already have added the two PutParam lines, left operand first. Strings are not
  // swapped for ">": the operator is applied as written to the three-way result.
  SemBase* t = code->NewTemp(Type(kSInt32Type), nullptr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeStringCompare), nilTacAddr,
                t->GetAddr());
  AddComparisonLine(op, t->GetAddr(), gTacZero, code);
}

// The type an operand converts to: the common type, except that an integer
// beside a Ptr stays a 32-bit integer (no rung turns integers into Ptrs).
IRDataType const& OperandTarget(SemBase* operand, IRDataType const& common) {
  // Static because a reference to it is returned. The other return hands back the caller's own
  // common, which must outlive the use of the result.
  static IRDataType const sInt32(kSInt32Type);
  if (Main(common) == kPtrType && Dereferenced(operand->GetType()).IsInteger()) return sInt32;
  return common;
}

}  // namespace

// expression = expression ("+" | "-" | "*" | "/" | "\" | "Mod" | "^") expression
// expression = expression ("=" | "<>" | "<" | ">" | "<=" | ">=") expression
SemBase* CompileBinop(SemBase* left, unsigned long op, SemBase* right) {
  QX_ASSERT(gContext);
  if (!left || !right) {
    Error(kSyntaxError);
    return SemCode::New(IRDataType(), nullptr);
  }
  IRDataType leftType = left->GetType();
  IRDataType rightType = right->GetType();
  // The order of the tests below matters. Delegates, objects and Variants leave first, and a
  // missing common type is still no mismatch when one side is an object, since ObjectBinop handles
  // that pair.
  IRDataType common = ComputeCommonType(leftType, rightType);
  if (common.IsDelegate()) return DelegateBinop(left, op, right);
  if (IsObject(common) ||
      (common.Null() && (IsObject(Dereferenced(leftType)) || IsObject(Dereferenced(rightType)))))
    return ObjectBinop(left, op, right);
  if (Main(common) == kVariantType || Main(common) == kNilType) return VariantBinop(left, op, right);
  SourceLocation location = left->Location() + right->Location();
  if (common.Null()) {
    TypeMismatchError(location, leftType, rightType);
    return SemCode::New(IRDataType(), &location);
  }
  // A fold that declines falls through to the run-time code below, so constants need no separate
  // error path.
  if (left->IsConstant() && right->IsConstant())
    if (SemBase* folded = ConstantBinop(left, op, right, common, location)) return folded;

  // common is what the operands convert to and resultType is what the node yields. They differ for
  // comparisons and for Ptr subtraction; the last two branches change both together.
  IRDataType resultType = common;
  if (IsComparisonOperator(op)) {
    resultType = Type(kBooleanType);
  } else if (op == '-' && Main(common) == kPtrType) {
    resultType = Type(kSInt32Type);
  } else if ((op == '/' && Main(common) != kCurrencyType) || op == '^') {
    // 7 / 2 on two integers therefore divides as Double and yields 3.5. Currency keeps its own
    // division but not its own power.
    common = resultType = Type(kDoubleType);
  } else if ((op == '\\' || op == kOpMod) && !common.IsInteger()) {
    // Floating and Currency operands are converted to Int32 first, as in the constant fold.
    common = resultType = Type(kSInt32Type);
  }

  SemCode* code = SemCode::New(resultType, &location);
  TacAddr const* result = code->GetAddr();
  // The reset comes before the operand code and before the line that stores the result, so a
  // counted result such as a String starts out cleared.
  ResetReturnTemp(result, code);
  // The class is taken after the adjustments above; taken earlier, "/" on integers would find no
  // opcode.
  OperandClass cls = ClassOf(common);
  if (cls == kStringClass) {
    // Of the arithmetic operators only "-" and "*" are refused here; "/", "^", "\" and Mod have
    // already replaced the String common type with a numeric one.
    if (op != '+' && !IsComparisonOperator(op)) {
      Error(kOperatorNotDefined, location);
      return code;
    }
    // Both operands are evaluated before the first PutParam. In a + (b + c) the right operand's
    // code has PutParam lines of its own, which would otherwise fall between the two of this call.
    SemBase* a = CompileRefAs(left, common, code);
    SemBase* b = CompileRefAs(right, common, code);
    code->AddLine(TacOpcode::PutParam, a->GetAddr(), nilTacAddr, nilTacAddr);
    code->AddLine(TacOpcode::PutParam, b->GetAddr(), nilTacAddr, nilTacAddr);
    if (op == '+')
      code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeAddString), nilTacAddr, result);
    else
      StringComparison(op, code);
    return code;
  }
  TacOpcode opcode = NumericOpcode(op, cls);
  if (opcode == TacOpcode::Noop) {
    Error(kOperatorNotDefined, location);
    return code;
  }
  // a > b is b < a: the right operand's code then runs first.
  if (op == '>' || op == kOpGE) Swap(left, right);
  // After a swap, left and right are the exchanged operands, so a >= b is emitted as b LE a. In an
  // addition of a Ptr and an integer, each operand gets its own target type.
  SemBase* a = CompileRefAs(left, OperandTarget(left, common), code);
  SemBase* b = CompileRefAs(right, OperandTarget(right, common), code);
  code->AddLine(opcode, a->GetAddr(), b->GetAddr(), result);
  return code;
}

// ---- logical and bitwise operators ----

namespace {

// The values index kBitwise in CompileLogical, so the two orders must stay the same.
enum Logical { kLogicalAnd, kLogicalOr, kLogicalXor };

SemBase* CompileLogical(SemBase* left, SemBase* right, Logical which) {
  QX_ASSERT(gContext);
  if (!left || !right) {
    Error(kSyntaxError);
    return SemCode::New(Type(kBooleanType), nullptr);
  }
  // Works on the types behind references, so a ByRef Boolean or integer takes the same path as a
  // plain one.
  IRDataType l = Dereferenced(left->GetType());
  IRDataType r = Dereferenced(right->GetType());
  IRDataType common = ComputeCommonType(l, r);
  SourceLocation location = left->Location() + right->Location();
  bool objects = IsObject(common) || (common.Null() && (IsObject(l) || IsObject(r)));
  if (objects || Main(common) == kVariantType) {
    if (which == kLogicalAnd) return objects ? ObjectAnd(left, right) : VariantAnd(left, right);
    if (which == kLogicalOr) return objects ? ObjectOr(left, right) : VariantOr(left, right);
    // Neither the operator methods nor the Variant entries offer Xor.
    Error(kOperatorNotDefined, location);
    return SemCode::New(Type(kBooleanType), &location);
  }
  // Integers are combined bit by bit and yield an integer, not a Boolean: 6 And 3 is 2.
  if (common.IsInteger()) {
    static TacOpcode const kBitwise[] = {TacOpcode::BitAnd, TacOpcode::BitOr, TacOpcode::BitXor};
    return CompileBitwiseOperation(left, right, kBitwise[which]);
  }
  // Both types are checked because Truth may read only Booleans. Other operands go on to the
  // conversions below, which deal with a mismatch.
  if (Main(l) == kBooleanType && Main(r) == kBooleanType && left->IsConstant() && right->IsConstant()) {
    bool a = Truth(left);
    bool b = Truth(right);
    bool value = which == kLogicalAnd ? (a && b) : which == kLogicalOr ? (a || b) : (a != b);
    return BooleanConstant(value, location);
  }
  SemCode* code = SemCode::New(Type(kBooleanType), &location);
  TacAddr const* result = code->GetAddr();
  IRDataType boolean = Type(kBooleanType);
  if (which == kLogicalXor) {
    SemBase* a = CompileRefAs(left, boolean, code);
    SemBase* b = CompileRefAs(right, boolean, code);
    // Xor is "not equal", built from two equality tests: True Xor False first gives False, and
    // comparing that with False gives True. Both operands are evaluated.
    code->AddLine(TacOpcode::EQ, a->GetAddr(), b->GetAddr(), result);
    code->AddLine(TacOpcode::EQ, result, gTacFalse, result);
    return code;
  }
  // And jumps to "false" when an operand is False, Or to "true" when one is not.
  bool isAnd = which == kLogicalAnd;
  TacOpcode test = isAnd ? TacOpcode::IfEQI : TacOpcode::IfNEI;
  TacAddr const* decided = NewLabel();
  TacAddr const* end = NewLabel();
  // The right operand's code must be added after the first test. This is what makes the operators
  // short-circuit: in False And f() the jump to decided skips the call. Converting both operands
  // up front would run f every time.
  SemBase* a = CompileRefAs(left, boolean, code);
  code->AddLine(test, a->GetAddr(), gTacFalse, decided);
  SemBase* b = CompileRefAs(right, boolean, code);
  code->AddLine(test, b->GetAddr(), gTacFalse, decided);
  // Reached when neither test jumped: both operands of And were True, or both of Or were False.
  // The jump that follows keeps the store at decided from overwriting this value.
  code->AddLine(TacOpcode::Store, isAnd ? gTacTrue : gTacFalse, nilTacAddr, result);
  code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, end);
  code->AddLine(TacOpcode::Label, decided, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Store, isAnd ? gTacFalse : gTacTrue, nilTacAddr, result);
  code->AddLine(TacOpcode::Label, end, nilTacAddr, nilTacAddr);
  return code;
}

// Bitwise And, Or and Xor of two integer constants of a 32- or 64-bit
// common type; exact, so the fold cannot differ from run time.
SemBase* BitwiseFold(SemBase* left, SemBase* right, TacOpcode op, IRDataType const& common,
                     SourceLocation const& location) {
  // Null leaves the operation to run time. Shifts end that way too, through the default branch of
  // the switch.
  if (!ReadableInteger(left) || !ReadableInteger(right)) return nullptr;
  // Narrower common types are excluded because MakeSemValue has no case for them, and so are types
  // that carry a Declaration.
  if (common.StorageSize() < 4 || common.Declaration()) return nullptr;
  unsigned long long a = InCommon(left, common);
  unsigned long long b = InCommon(right, common);
  unsigned long long r;
  switch (op) {
    case TacOpcode::BitAnd: r = a & b; break;
    case TacOpcode::BitOr: r = a | b; break;
    case TacOpcode::BitXor: r = a ^ b; break;
    default: return nullptr;
  }
  // r may have bits above the 32nd when a signed operand was sign-extended; MakeSemValue drops
  // them for a 32-bit type.
  return MakeSemValue<unsigned long long>(r, common, &location);
}

}  // namespace

// expression = expression "And" expression
SemBase* CompileAnd(SemBase* a, SemBase* b) { return CompileLogical(a, b, kLogicalAnd); }

// expression = expression "Or" expression
SemBase* CompileOr(SemBase* a, SemBase* b) { return CompileLogical(a, b, kLogicalOr); }

// expression = expression "Xor" expression
SemBase* CompileXor(SemBase* a, SemBase* b) { return CompileLogical(a, b, kLogicalXor); }

// expression = expression ("<<" | ">>") expression
SemBase* CompileBitwiseOperation(SemBase* a, SemBase* b, TacOpcode op) {
  QX_ASSERT(gContext);
  if (!a || !b) {
    Error(kSyntaxError);
    return SemCode::New(IRDataType(), nullptr);
  }
  // Serves And, Or and Xor on integers as well as the shifts. Both operands are converted to the
  // common type, so a shift count also takes part in choosing the result type.
  IRDataType common = ComputeCommonType(Dereferenced(a->GetType()), Dereferenced(b->GetType()));
  SourceLocation location = a->Location() + b->Location();
  // The shift rules reach here with any operands.
  if (!common.IsInteger()) {
    Error(kOperatorNotDefined, location);
    return SemCode::New(IRDataType(), &location);
  }
  if (a->IsConstant() && b->IsConstant())
    if (SemBase* folded = BitwiseFold(a, b, op, common, location)) return folded;
  SemCode* code = SemCode::New(common, &location);
  SemBase* x = CompileRefAs(a, common, code);
  SemBase* y = CompileRefAs(b, common, code);
  code->AddLine(op, x->GetAddr(), y->GetAddr(), code->GetAddr());
  return code;
}

SemBase* CompileBitwiseNot(SemBase* arg) {
  QX_ASSERT(arg);
  SourceLocation location = arg->Location();
  IRDataType own = arg->GetType();
  // The fold keeps the operand's own type: Not 5 is -6 as Int32 and 4294967290 as UInt32. 8- and
  // 16-bit constants take the default branch and are inverted at run time.
  if (arg->IsConstant()) {
    switch (Main(own)) {
      case kSInt32Type:
      case kSInt64Type: return MakeSemValue<long long>(~ConvertSemValue<long long>(arg), own, &location);
      case kUInt32Type:
      case kUInt64Type:
        return MakeSemValue<unsigned long long>(~ConvertSemValue<unsigned long long>(arg), own, &location);
      default: break;
    }
  }
  IRDataType type = Dereferenced(own);
  SemCode* code = SemCode::New(type, &location);
  SemBase* x = CompileRefAs(arg, type, code);
  // After an error the node is still returned, without a BitNot line, so the parse can go on.
  if (type.IsInteger()) code->AddLine(TacOpcode::BitNot, x->GetAddr(), nilTacAddr, code->GetAddr());
  else Error(kOperatorNotDefined, location);
  return code;
}

// expression = "Not" expression
SemBase* CompileNot(SemBase* arg) {
  QX_ASSERT(gContext);
  if (!arg) {
    Error(kSyntaxError);
    return SemCode::New(Type(kBooleanType), nullptr);
  }
  // The type decides what Not means: objects and Variants have their own translators, integers are
  // inverted bit by bit, and whatever is left is converted to Boolean.
  IRDataType type = Dereferenced(arg->GetType());
  if (IsObject(type)) return ObjectNot(arg);
  if (Main(type) == kVariantType) return VariantNot(arg);
  if (type.IsInteger()) return CompileBitwiseNot(arg);
  if (Main(type) == kBooleanType && arg->IsConstant()) return BooleanConstant(!Truth(arg), arg->Location());
  SemCode* code = SemCode::New(Type(kBooleanType), &arg->Location());
  SemBase* x = CompileRefAs(arg, Type(kBooleanType), code);
  // Comparing with False inverts a Boolean: True EQ False is False, and False EQ False is True.
  code->AddLine(TacOpcode::EQ, x->GetAddr(), gTacFalse, code->GetAddr());
  return code;
}

// expression = "-" expression
SemBase* CompileNegation(SemBase* arg) {
  QX_ASSERT(gContext);
  if (!arg) {
    Error(kSyntaxError);
    return SemCode::New(IRDataType(), nullptr);
  }
  IRDataType type = Dereferenced(arg->GetType());
  if (IsObject(type)) return ObjectNegation(arg);
  if (Main(type) == kVariantType) return VariantNegation(arg);
  // Constants are folded after the object and Variant checks, because ConstantNegation has no case
  // for those types.
  if (arg->IsConstant()) return ConstantNegation(arg);
  // An unsigned operand yields the signed type of the same width: negating a UInt32 variable that
  // holds 3 gives the Int32 -3. The operand itself is still read in its own type.
  IRDataType resultType = type;
  switch (Main(type)) {
    case kUInt8Type: resultType = Type(kSInt8Type); break;
    case kUInt16Type: resultType = Type(kSInt16Type); break;
    case kUInt32Type: resultType = Type(kSInt32Type); break;
    case kUInt64Type: resultType = Type(kSInt64Type); break;
    default: break;
  }
  SemCode* code = SemCode::New(resultType, &arg->Location());
  // A non-numeric operand is reported, but the code below is still built so that the caller gets a
  // usable node.
  if (!type.IsNumeric()) Error(kOperatorNotDefined, arg->Location());
  SemBase* x = CompileRefAs(arg, type, code);
  code->AddLine(TacOpcode::Neg, x->GetAddr(), nilTacAddr, code->GetAddr());
  return code;
}

// expression = STRING_LITERAL
SemBase* CompileStringLiteral(SemBase* literal) { return literal; }
