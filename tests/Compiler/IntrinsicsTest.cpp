// The intrinsic table: count, numbering and names, the shared operand per
// number and the variadic entries.
#include <gtest/gtest.h>

#include <string>

#include "support/AssertCapture.h"
#include "Compiler/Intrinsics.h"

namespace {

// The published list, numbers 1 to 136 in order.
const char* const kExpectedNames[] = {
    "RuntimeInit", "RuntimeExit", "RuntimePow", "RuntimeMulSInt64",
    "RuntimeMulUInt64", "RuntimeDivSInt64", "RuntimeDivUInt64", "RuntimeModSInt64",
    "RuntimeModUInt64", "RuntimeShiftLeftInt64", "RuntimeShiftRightInt64", "RuntimeMulCurrency",
    "RuntimeDivCurrency", "RuntimeCvtSInt32ToReal64", "RuntimeCvtSInt32ToCurrency", "RuntimeCvtUInt32ToReal64",
    "RuntimeCvtUInt32ToCurrency", "RuntimeCvtSInt64ToReal64", "RuntimeCvtSInt64ToCurrency", "RuntimeCvtUInt64ToReal64",
    "RuntimeCvtUInt64ToCurrency", "RuntimeCvtReal32ToSInt32", "RuntimeCvtReal32ToUInt32", "RuntimeCvtReal32ToSInt64",
    "RuntimeCvtReal32ToUInt64", "RuntimeCvtReal32ToCurrency", "RuntimeCvtReal64ToSInt32", "RuntimeCvtReal64ToUInt32",
    "RuntimeCvtReal64ToSInt64", "RuntimeCvtReal64ToUInt64", "RuntimeCvtReal64ToCurrency", "RuntimeCvtCurrencyToSInt32",
    "RuntimeCvtCurrencyToUInt32", "RuntimeCvtCurrencyToSInt64", "RuntimeCvtCurrencyToUInt64", "RuntimeCvtCurrencyToReal64",
    "RuntimeStringCompare", "RuntimeAddString", "StringToPString", "StringToCString",
    "StringToWString", "StringToCFString", "StringToOSType", "StringFromPString",
    "StringFromCString", "StringFromWString", "StringFromCFString", "StringFromOSType",
    "RuntimeGetStructureString", "RuntimeSetStructureString", "RuntimeGetStructureContents", "RuntimeSetStructureWString",
    "RuntimeNewObject", "RuntimeNewClass", "RuntimeRegisterClass", "RuntimeNewVtable",
    "RuntimeObjectIsa", "RuntimeCheckCast", "RuntimeLookupInterfaceVtable", "LoadFunctionPointerFromLibrary",
    "VarType", "RuntimeIsNumeric", "IsNull", "VariantHash",
    "VariantEqual", "VariantToInt32", "VariantToUInt32", "VariantToInt64",
    "VariantToUInt64", "VariantToColor", "VariantToSingle", "VariantToDouble",
    "VariantToObject", "VariantToString", "VariantToBoolean", "VariantToDate",
    "VariantToCurrency", "VariantCompare", "VariantAdd", "VariantSubtract",
    "VariantMultiply", "VariantDivide", "VariantIntegerDivide", "VariantModulo",
    "VariantNegate", "VariantPower", "VariantAnd", "VariantOr",
    "VariantNot", "Int32ToVariant", "UInt32ToVariant", "Int64ToVariant",
    "UInt64ToVariant", "ColorToVariant", "SingleToVariant", "DoubleToVariant",
    "CurrencyToVariant", "ObjectToVariant", "StringToVariant", "BooleanToVariant",
    "CreateArray", "RuntimeCreateArrayCastWrapper", "RuntimeCreateStructureArray", "RuntimeNilObject",
    "RuntimeRaiseFunctionNotFoundException", "RaiseOutOfBoundsException", "RuntimeRaiseException", "RuntimeReraiseException",
    "readColorHue", "readColorSaturation", "readColorValue", "readColorCyan",
    "readColorMagenta", "readColorYellow", "RuntimeCreateDelegate", "RuntimeDelegateIsA",
    "RuntimeCheckDelegateCast", "RuntimeCompareDelegates", "ZORVYieldToQX", "DebuggerHook",
    "RemoteDebuggerStartup", "RuntimeCheckStack", "DisableAutoWaitCursor", "EnableAutoWaitCursor",
    "RuntimeLockString", "RuntimeUnlockString", "RuntimeLockUnlockStrings", "RuntimeLockObject",
    "RuntimeUnlockObject", "RuntimeLockUnlockObjects", "LockWString", "UnlockWString",
    "LockCFString", "UnlockCFString", "SwapWStringLocks", "SwapCFStringLocks",
};

TEST(IntrinsicTable, HoldsTheNamesByNumber) {
  // A fatal check, since the loop below indexes this list up to element 135.
  ASSERT_EQ(sizeof(kExpectedNames) / sizeof(kExpectedNames[0]), 136u);
  SimpleVector<string>& names = IntrinsicFunctionNames();
  // One more than the list above, because number 0 is also an entry, with an empty name.
  ASSERT_EQ(names.size(), 137ul);
  EXPECT_EQ(kQtyIntrinsics, 137);
  EXPECT_EQ(names[0ul].Length(), 0);
  for (unsigned long i = 1; i < 137; ++i) {
    SCOPED_TRACE(i);
    // The list starts at number 1, hence the shift by one: number 101 is compared with element
    // 100, CreateArray.
    EXPECT_EQ(std::string(names[i].CString()), kExpectedNames[i - 1]);
  }
  EXPECT_EQ(&IntrinsicFunctionNames(), &names);  // one process-wide table
  // Ties the named constants to their numbers. Inserting a name in the middle of the table would
  // shift every later number and break these.
  EXPECT_EQ(kIntrinsicCreateArray, 101);
  EXPECT_EQ(kIntrinsicRuntimeRaiseException, 107);
}

TEST(IntrinsicTable, OperandIsOneSharedInt32ConstantPerNumber) {
  // Asking twice must give the same address. Lines of three-address code refer to operands by
  // pointer, so one constant per number can serve them all.
  ConstAddr const* a = IntrinsicTacAddr(107);
  EXPECT_EQ(IntrinsicTacAddr(107), a);
  EXPECT_TRUE(a->IsConstant());
  EXPECT_EQ(a->GetType().GetMainType(), kSInt32Type);
  EXPECT_EQ(a->GetValue().uSInt32, 107);
  EXPECT_NE(IntrinsicTacAddr(3), a);
  // Number 0 has an operand although its name is empty; 0 and 136 are the two ends of the accepted
  // range.
  EXPECT_EQ(IntrinsicTacAddr(0)->GetValue().uSInt32, 0);
  EXPECT_EQ(IntrinsicTacAddr(136)->GetValue().uSInt32, 136);
}

TEST(IntrinsicTable, NumbersOutOfRangeAssert) {
  AssertCapture capture;
  // 137 equals kQtyIntrinsics and is the first number past the table. The -1 case shows that the
  // lower bound is checked too.
  EXPECT_THROW(IntrinsicTacAddr(137), AssertionFired);
  EXPECT_THROW(IntrinsicTacAddr(-1), AssertionFired);
}

TEST(IntrinsicTable, OnlyArrayCreationIsVariadic) {
  for (int i = 0; i < 137; ++i) {
    SCOPED_TRACE(i);
    // 101 is CreateArray and 103 is RuntimeCreateStructureArray. The cast wrapper between them,
    // 102, takes a fixed argument list, so a range test would be wrong here.
    EXPECT_EQ(IntrinsicHasVarArgs(i), i == 101 || i == 103);
  }
}

TEST(IntrinsicTable, HostSuppliesTheVariantStringCompareLoaderAndHookEntries) {
  for (long n = 0; n < kQtyIntrinsics; ++n) {
    // The expected set, written out by number: 37 is RuntimeStringCompare, 60 is
    // LoadFunctionPointerFromLibrary, 61 to 100 run from VarType to BooleanToVariant, 104 is
    // RuntimeNilObject, 120 is DebuggerHook, and 123 and 124 switch the automatic wait cursor. A
    // change to what the host supplies has to be made here as well.
    bool host = n == 37 || (n >= 60 && n <= 100) || n == 104 || n == 120 || n == 123 || n == 124;
    HostEntrySignature const* entry = HostSuppliedEntry(n);
    // Checked for every number, so an entry too many fails just as a missing one does, and a
    // number without an entry must yield null.
    EXPECT_EQ(entry != nullptr, host) << n;
    if (entry) {
      // Each entry repeats its own number; this catches a lookup that returns a neighbour's
      // signature.
      EXPECT_EQ(entry->number, n);
    }
  }
  // The converters return the type they name; the makers take it.
  EXPECT_EQ(HostSuppliedEntry(kIntrinsicVariantToCurrency)->result, kCurrencyType);
  // The maker's first argument has to be the unsigned type, not its signed counterpart, or large
  // values would change their meaning on the way into a variant.
  EXPECT_EQ(HostSuppliedEntry(kIntrinsicUInt64ToVariant)->arguments[0], kUInt64Type);
  // A comparison takes both variants as arguments, so the count must be two.
  EXPECT_EQ(HostSuppliedEntry(kIntrinsicVariantCompare)->argumentCount, 2u);
}

}  // namespace
