// Cvt between every pair of numeric types, run as generated code over edge
// values and checked against C++: integer widths extend by the source's
// signedness and truncate to the target, Single and Double convert on the
// x87 stack, and conversions across integer, float and Currency reach the
// runtime entries with the operand in its own width.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Common/RuntimeInt64Foundation.h"
#include "Compiler/Frontend/SrcContext.h"
#include "harness/NumericValues.h"
#include "harness/RuntimeEntries.h"
#include "harness/TacBuilder.h"
#include "harness/TestLinker.h"

namespace {

using Op = TacOpcode;
using namespace numeric_values;

// A type's position here is its index in the pair test, so pair (i, k) becomes function number i *
// 11 + k. Adding a type adds a row and a column of generated functions.
SimpleDataType const kTypes[] = {kSInt8Type,  kUInt8Type,  kSInt16Type, kUInt16Type,
                                 kSInt32Type, kUInt32Type, kSInt64Type, kUInt64Type,
                                 kSingleType, kDoubleType, kCurrencyType};

// Currency counts as neither integer nor float, so Expected handles it after both of those
// branches.
bool IsIntType(SimpleDataType t) { return !IsFloatType(t) && t != kCurrencyType; }

std::vector<Value> EdgeValues(SimpleDataType t) {
  std::vector<Value> v;
  if (IsFloatType(t)) {
    double inf = std::numeric_limits<double>::infinity();
    // Float sources use only the d member. The list brackets the 32-bit and 64-bit integer limits
    // from both sides and adds infinity, NaN and magnitudes no integer type can hold.
    for (double d : {0.0, -0.0, 1.5, -1.5, 2.75, -2.5, 255.9, 65535.5, 2147483647.0, -2147483648.0,
                     3e9, 4294967295.0, -1e10, 9.2e18, 1.8e19, 1e30, inf,
                     std::numeric_limits<double>::quiet_NaN(), double(FLT_MAX), 1e300})
      v.push_back(Value{0, d});
    return v;
  }
  // One list serves the integer types and Currency. Extend fits each entry to t first, so a narrow
  // type can see the same value more than once.
  for (int64_t i : {int64_t(0), int64_t(1), int64_t(-1), int64_t(127), int64_t(128), int64_t(-129),
                    int64_t(255), int64_t(32767), int64_t(-32768), int64_t(65535), int64_t(65536),
                    int64_t(INT32_MAX), int64_t(INT32_MIN), int64_t(0xFFFFFFFFLL),
                    int64_t(0x100000000LL), int64_t(15000), int64_t(-25000), INT64_MAX, INT64_MIN,
                    int64_t(0x123456789ABCDEFLL)})
    v.push_back(Value{Extend(t, i), 0});
  return v;
}

// Computes the wanted bits by calling the runtime entries directly from C++. The caller compares
// them with a 64-bit word that is zero above the target's width, so a narrow result must come back
// with zeros there too.
uint64_t Expected(SimpleDataType from, SimpleDataType to, Value v) {
  bool toSigned = IsSigned(to);
  bool toWide = Size(to) == 8;
  if (IsIntType(from)) {
    int64_t x = Extend(from, v.i);
    bool s = IsSigned(from), wide = Size(from) == 8;
    if (IsIntType(to)) return IntBits(to, x);
    if (IsFloatType(to)) {
      // Only 8-byte sources use the 64-bit entries. A kUInt8Type source is zero-extended and goes
      // through RuntimeCvtUInt32ToReal64; a Single target is narrowed from that double by
      // FloatBits.
      double d = wide ? (s ? RuntimeCvtSInt64ToReal64(x) : RuntimeCvtUInt64ToReal64(uint64_t(x)))
                      : (s ? RuntimeCvtSInt32ToReal64(int32_t(x))
                           : RuntimeCvtUInt32ToReal64(uint32_t(x)));
      return FloatBits(to, d);
    }
    return uint64_t(wide ? (s ? RuntimeCvtSInt64ToCurrency(x) : RuntimeCvtUInt64ToCurrency(uint64_t(x)))
                         : (s ? RuntimeCvtSInt32ToCurrency(int32_t(x))
                              : RuntimeCvtUInt32ToCurrency(uint32_t(x))));
  }
  if (IsFloatType(from)) {
    // Starts from the value as the source type holds it: 255.9 has no exact Single form, so the
    // reference must begin with the same rounded number the generated code loads.
    double d = FloatOf(from, v.d);
    float f = float(d);
    bool single = from == kSingleType;
    if (IsFloatType(to)) return FloatBits(to, d);
    if (to == kCurrencyType)
      return uint64_t(single ? RuntimeCvtReal32ToCurrency(f) : RuntimeCvtReal64ToCurrency(d));
    int64_t r;
    // Targets of 1, 2 and 4 bytes share the 32-bit entries, chosen by the target's signedness, and
    // IntBits then cuts the result to width.
    if (toWide)
      r = toSigned ? (single ? RuntimeCvtReal32ToSInt64(f) : RuntimeCvtReal64ToSInt64(d))
                   : int64_t(single ? RuntimeCvtReal32ToUInt64(f) : RuntimeCvtReal64ToUInt64(d));
    else
      r = toSigned ? (single ? RuntimeCvtReal32ToSInt32(f) : RuntimeCvtReal64ToSInt32(d))
                   : int64_t(single ? RuntimeCvtReal32ToUInt32(f) : RuntimeCvtReal64ToUInt32(d));
    return IntBits(to, r);
  }
  int64_t c = v.i;  // Currency
  if (to == kCurrencyType) return uint64_t(c);
  if (IsFloatType(to)) return FloatBits(to, RuntimeCvtCurrencyToReal64(c));
  int64_t r = toWide ? (toSigned ? RuntimeCvtCurrencyToSInt64(c) : int64_t(RuntimeCvtCurrencyToUInt64(c)))
                     : (toSigned ? RuntimeCvtCurrencyToSInt32(c) : int64_t(RuntimeCvtCurrencyToUInt32(c)));
  return IntBits(to, r);
}

struct Slots {
  uint64_t in, out;
};

TEST(CGIA32Conversions, EveryPairOfNumericTypesOverEdgeValues) {
  SrcContext context;
  TacBuilder b;
  TestLinker linker;
  size_t count = sizeof kTypes / sizeof kTypes[0];
  // Sized once, before the linker is given pointers to the elements; growing the vector later
  // would leave the linked code with stale addresses.
  std::vector<Slots> slots(count * count);
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < count; ++k) {
      std::string n = std::to_string(i * count + k);
      // The result lies at frame offset 0 and the 8 bytes given to Enter hold the widest type.
      TacAddr const* r = b.Stack(kTypes[k], 0);
      b.Enter(("c" + n).c_str(), 8);
      b.Add(Op::Cvt, b.Static(kTypes[i], ("in" + n).c_str()), nullptr, r);
      b.Add(Op::Store, r, nullptr, b.Static(kTypes[k], ("out" + n).c_str()));
      b.Leave(nullptr);
      linker.AddSymbol("in" + n, &slots[i * count + k].in);
      linker.AddSymbol("out" + n, &slots[i * count + k].out);
    }
  }
  // Data symbols and runtime entries must be registered before Link resolves the module's imports.
  AddRuntimeEntries(linker);
  Ref<CodeModule> m = b.Generate();
  ASSERT_TRUE(m);
  ASSERT_TRUE(linker.Link(*m.operator->())) << linker.mError;
  int failures = 0, checked = 0;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < count; ++k) {
      size_t f = i * count + k;
      void* fn = linker.Function("c" + std::to_string(f));
      for (Value v : EdgeValues(kTypes[i])) {
        slots[f].in = Bits(kTypes[i], v);
        // Refilled before each call, so a missing store cannot pass on the previous value's
        // result.
        slots[f].out = 0x5A5A5A5A5A5A5A5AULL;
        CheckedCall c = CallChecked(fn, {});
        EXPECT_TRUE(c.calleeSavedIntact);
        uint64_t got = 0;
        memcpy(&got, &slots[f].out, Size(kTypes[k]));
        uint64_t want = Expected(kTypes[i], kTypes[k], v);
        ++checked;
        // The count rises only for a real mismatch, as it comes last in the condition. Two NaNs
        // may differ in their bits. Messages stop after 39, but the check after the loops still
        // sees the full count.
        if (got != want && !BothNaN(kTypes[k], got, want) && ++failures < 40)
          ADD_FAILURE() << IRDataType(kTypes[i]).ToString().CString() << " -> "
                        << IRDataType(kTypes[k]).ToString().CString() << " of " << v.i << "/" << v.d
                        << ": got " << got << " want " << want;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  // 11 sources, 11 targets and 20 values make 2420 checks, so a loop that silently ran short would
  // fail here.
  EXPECT_GT(checked, 2000);
}

// A Cvt the generator has no path for is a compile error.
TEST(CGIA32Conversions, NonNumericConversionIsACompileError) {
  SrcContext context;
  TacBuilder b;
  b.Enter("bad", 8);
  b.Add(Op::Cvt, b.Stack(kStringType, 0), nullptr, b.Stack(kDoubleType, 0));
  b.Leave(nullptr);
  EXPECT_FALSE(b.Generate());
  // Comparing the whole vector also demands that the error is reported exactly once.
  EXPECT_EQ(b.mDelegate.mErrors, std::vector<int>{int(kTypeMismatchError)});
}

}  // namespace
