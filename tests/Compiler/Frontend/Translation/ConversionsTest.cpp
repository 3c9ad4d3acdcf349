// Implicit conversions below the grammar: the common-type table, the
// legality test with its conversion count, and the TAC of every rung of the
// CompileRefAs ladder, with its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OperandFixture.h"
#include "Compiler/Frontend/TypeConversions.h"

namespace {

// Checks implicit conversions at three levels: the common type of two operands, whether one type
// converts to another and at what count, and the code that CompileRefAs emits. The two table tests
// call the type functions directly. The others build operands with the fixture's helpers, send
// them through Convert and compare the printed lines, the returned node or both. SetUp declares
// one small family of types that the tests share. Reported errors pile up in the delegate for the
// length of a test, so where a check on them stands among the Convert calls matters.
class ConversionsTest : public OperandFixture {
 protected:
  // The base SetUp comes before the declarations, and Shape before Circle, which takes it as its
  // parent.
  void SetUp() override {
    OperandFixture::SetUp();
    shape = Class("Shape");
    circle = Class("Circle", shape);
    other = Class("Other");
    drawable = Interface("Drawable");
    printable = Interface("Printable");
    // Circle implements Drawable and nothing implements Printable, so the same class gives both a
    // legal and an illegal interface target.
    circle->AddImplementedInterface(drawable->InstanceType());
    color = Enum("Hue");
    // Handler and Callback take the same parameter list and Action a different one. The rows use
    // this to show that delegates match by signature and not by name: Handler converts to Callback
    // but not to Action.
    handler = Delegate("Handler", {T(kSInt32Type)});
    callback = Delegate("Callback", {T(kSInt32Type)});
    action = Delegate("Action", {T(kStringType)});
  }
  IRDataType Obj(TypeSymbol* decl) { return decl->InstanceType(); }

  // Converts op to type in a fresh code node; yields the code's lines and
  // sets result to the node CompileRefAs returned.
  std::string Convert(SemBase* op, IRDataType const& type, SemBase** result = nullptr) {
    // The node starts empty for each call, so the returned text holds nothing from an earlier
    // conversion and an empty string means that no code was needed.
    SemCode* code = SemCode::New(IRDataType(), nullptr);
    SemBase* converted = CompileRefAs(op, type, code);
    if (result) *result = converted;
    return Joined(code);
  }

  ClassSymbol* shape = nullptr;
  ClassSymbol* circle = nullptr;
  // Unrelated to Shape and Circle: the pair Shape and Other must find no common type.
  ClassSymbol* other = nullptr;
  InterfaceSymbol* drawable = nullptr;
  InterfaceSymbol* printable = nullptr;
  EnumSymbol* color = nullptr;
  DelegateSymbol* handler = nullptr;
  DelegateSymbol* callback = nullptr;
  DelegateSymbol* action = nullptr;
};

// Operand order matters in some rows: Variant with Nil gives Nil, Nil with Variant gives Variant,
// and Handler with Callback gives the first one, Handler. A common type is also not the same as a
// legal conversion: Circle and Shape have none although Circle converts to Shape, while an enum
// and Int32 share Int32 although neither converts to the other.
TEST_F(ConversionsTest, CommonTypeTable) {
  // A default-built type stands for "no common type" in the expected column.
  IRDataType none;
  struct Row {
    IRDataType a, b, common;
  } const rows[] = {
      {T(kSInt16Type), T(kUInt8Type), T(kSInt32Type)},
      {T(kUInt16Type), T(kUInt32Type), T(kUInt32Type)},
      {T(kSInt64Type), T(kUInt32Type), T(kSInt64Type)},
      {T(kUInt64Type), T(kUInt8Type), T(kUInt64Type)},
      {T(kSInt32Type), T(kUInt32Type), T(kSInt32Type)},
      {T(kCurrencyType), T(kSInt32Type), T(kDoubleType)},
      {T(kSingleType), T(kSInt32Type), T(kDoubleType)},
      {T(kSingleType), T(kSingleType), T(kSingleType)},
      {T(kVariantType), T(kSInt32Type), T(kSInt32Type)},
      {T(kVariantType), T(kNilType), T(kNilType)},
      {T(kNilType), T(kVariantType), T(kVariantType)},
      {Obj(color), T(kSInt32Type), T(kSInt32Type)},
      {Obj(color), Obj(color), Obj(color)},
      {T(kSInt16Type).AsReference(), T(kSInt32Type), T(kSInt32Type)},
      {T(kSInt32Type), T(kPtrType), T(kPtrType)},
      {T(kPtrType), T(kDoubleType), none},
      {T(kStringType), T(kExternalCStringType), T(kStringType)},
      {T(kExternalWStringType), T(kExternalPStringType), T(kStringType)},
      {T(kBooleanType), T(kSInt32Type), none},
      {T(kColorType), T(kSInt32Type), none},
      {T(kBooleanType), T(kBooleanType), T(kBooleanType)},
      {Obj(shape), Obj(other), none},
      {Obj(circle), Obj(shape), none},
      {T(kSInt32Type).AsArray(1), T(kSInt32Type), none},
      {T(kSInt32Type).AsArray(1), T(kNilType), T(kSInt32Type).AsArray(1)},
      {Obj(handler), Obj(callback), Obj(handler)},
      {Obj(handler), Obj(action), none},
  };
  for (Row const& row : rows)
    EXPECT_EQ(row.common, ComputeCommonType(row.a, row.b))
        << row.a.ToString().CString() << " with " << row.b.ToString().CString() << " gave "
        << ComputeCommonType(row.a, row.b).ToString().CString();
}

// The count is 0 for an exact match and 1 for a real conversion. Reading through a reference adds
// nothing: a ByRef Int16 given to Int16 counts 0, and given to Int32 counts 1 for the widening
// alone.
TEST_F(ConversionsTest, LegalityAndCount) {
  // As a source this is an operand without a type. The legality test accepts it for Variant with
  // count 1, yet CompileRefAs reports a mismatch for the same pair, as the last test of the file
  // expects.
  IRDataType none;
  struct Row {
    IRDataType target, source;
    int count;  // -1: illegal
  } const rows[] = {
      {T(kSInt32Type), T(kSInt32Type), 0},
      {T(kDoubleType), T(kSInt32Type), 1},
      {T(kSInt32Type), T(kSInt16Type).AsReference(), 1},
      {T(kSInt16Type), T(kSInt16Type).AsReference(), 0},
      // A ByRef parameter takes exactly its own type, and counts it as exact.
      {T(kSInt32Type).AsReference(), T(kSInt32Type), 0},
      {T(kSInt32Type).AsReference(), T(kSInt32Type).AsReference(), 0},
      {T(kSInt32Type).AsReference(), T(kSInt16Type), -1},
      {T(kSInt32Type).AsReference(), T(kVariantType).AsReference(), -1},
      {T(kSInt32Type), Obj(color), -1},
      {Obj(color), T(kSInt32Type), -1},
      {T(kObjectType), T(kNilType), 1},
      {T(kSInt32Type).AsArray(1), T(kNilType), 1},
      {T(kPtrType), T(kNilType), 1},
      {T(kWindowPtrType), T(kNilType), 1},
      {T(kExternalCStringType), T(kNilType), 1},
      {T(kStringType), T(kNilType), -1},
      {T(kExternalOSTypeType), T(kNilType), -1},
      {T(kBooleanType), T(kNilType), -1},
      {T(kVariantType), none, 1},
      {T(kSInt32Type), T(kBooleanType), -1},
      {T(kSInt32Type), T(kColorType), -1},
      {T(kVariantType), T(kColorType), 1},
      {T(kBooleanType), T(kVariantType), 1},
      {T(kExternalCStringType), T(kStringType), 1},
      {T(kStringType), T(kExternalOSTypeType), 1},
      {T(kSInt32Type), T(kStringType), -1},
      {Obj(shape), Obj(circle), 1},
      {T(kObjectType), Obj(circle), 1},
      {Obj(circle), Obj(shape), -1},
      {Obj(drawable), Obj(circle), 1},
      {Obj(printable), Obj(circle), -1},
      {Obj(shape), T(kObjectType), -1},
      {T(kObjectType), Obj(drawable), 1},
      {Obj(printable), Obj(drawable), -1},
      {Obj(circle), Obj(drawable), -1},
      {Obj(shape).AsArray(1), Obj(circle).AsArray(1), 1},
      {Obj(drawable).AsArray(1), Obj(circle).AsArray(1), 1},
      {Obj(circle).AsArray(1), Obj(shape).AsArray(1), -1},
      // Dimension counts must agree; delegate elements are never widened.
      {Obj(shape).AsArray(1), Obj(circle).AsArray(2), -1},
      {T(kObjectType).AsArray(1), Obj(handler).AsArray(1), -1},
      {T(kObjectType).AsArray(1), Obj(drawable).AsArray(1), 1},
      {Obj(handler), Obj(callback), 1},
      {Obj(handler), Obj(action), -1},
      {T(kPtrType), Obj(handler), 1},
      {T(kPtrType), Obj(shape), -1},
  };
  for (Row const& row : rows) {
    // No row expects -7, so a legal conversion that forgets to write the count fails the
    // comparison below. For illegal rows the count is left unchecked.
    int count = -7;
    bool legal = IsLegalConversion(row.target, row.source, &count);
    std::string what = std::string(row.source.ToString().CString()) + " to " + row.target.ToString().CString();
    EXPECT_EQ(row.count >= 0, legal) << what;
    if (row.count >= 0) {
      EXPECT_EQ(row.count, count) << what;
    }
    // The count is optional: a null pointer must be accepted and must not change the answer.
    EXPECT_EQ(legal, IsLegalConversion(row.target, row.source, nullptr)) << what;
  }
}

TEST_F(ConversionsTest, SameTypeAndReferenceCastsAddNoCode) {
  SemBase* x = Var(T(kSInt32Type));
  SemBase* result = nullptr;
  EXPECT_EQ("", Convert(x, T(kSInt32Type), &result));
  // Compares node addresses, not just types: the operand itself comes back, with no wrapper or
  // temporary around it.
  EXPECT_EQ(x, result);
  SemBase* c = Var(Obj(circle));
  // A parent class, the root Object type and an implemented interface all use the same reference,
  // so only the static type differs and nothing has to run.
  for (IRDataType target : {Obj(shape), T(kObjectType), Obj(drawable)}) {
    EXPECT_EQ("", Convert(c, target, &result));
    EXPECT_EQ(c, result);
  }
  SemBase* h = Var(Obj(handler));
  EXPECT_EQ("", Convert(h, Obj(callback), &result));
  EXPECT_EQ(h, result);
  // The value's own code still comes first.
  EXPECT_EQ("Intrinsic Int32 9, - -> Int32 t0", Convert(Call(T(kSInt32Type), 9), T(kSInt32Type)));
  // Read once at the end, this covers all the conversions above, since errors are not cleared in
  // between.
  EXPECT_TRUE(Codes().empty());
}

// Folding cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. Unsigned sources are read as
// unsigned: the UInt32 constant made from -1 becomes 4294967295, printed as 4.29497e+09. Int64 and
// Currency targets, and a Currency source, keep their run-time conversion even for small
// constants.
TEST_F(ConversionsTest, NumericConstantsFoldOnlyBetweenIntegerAndFloating) {
  struct Row {
    SemBase* constant;
    IRDataType target;
    char const* folded;  // null: a Cvt line at run time
    // Rows that leave this out accept any Cvt line. Those that give it also pin the operand: "Cvt
    // Int32 3" proves that 3.9 was already folded to 3 before the narrowing to UInt8.
    char const* cvt = "Cvt";  // how that line begins
  } const rows[] = {
      {Dbl(3.9), T(kSInt32Type), "Int32 3"},
      {Dbl(-3.9), T(kSInt32Type), "Int32 -3"},
      // A narrower target gets the fold's Int32 through the integer
      // conversion, so the value has the target's size where it is stored.
      {Dbl(3.9), T(kUInt8Type), nullptr, "Cvt Int32 3"},
      {Dbl(-3.9), T(kUInt8Type), nullptr, "Cvt Int32 -3"},
      {Sgl(2.5f), T(kSInt16Type), nullptr, "Cvt Int32 2"},
      {Int(7), T(kDoubleType), "Double 7.0"},
      {Int(7), T(kSingleType), "Single 7.0"},
      {Int(-1, kUInt32Type), T(kDoubleType), "Double 4.29497e+09"},
      {Long(-1, kUInt64Type), T(kDoubleType), "Double 1.84467e+19"},
      {Long(-5), T(kDoubleType), "Double -5.0"},
      {Int(7), T(kSInt64Type), nullptr},
      {Dbl(7.5), T(kSInt64Type), nullptr},
      {Int(7), T(kCurrencyType), nullptr},
      {Cur(15000), T(kDoubleType), nullptr},
      // Outside Int32 (or NaN) the run-time conversion decides.
      {Dbl(3e9), T(kUInt32Type), nullptr},
      {Dbl(-1e300), T(kSInt32Type), nullptr},
      {Dbl(std::numeric_limits<double>::quiet_NaN()), T(kSInt32Type), nullptr},
  };
  for (Row const& row : rows) {
    SemBase* result = nullptr;
    std::string lines = Convert(row.constant, row.target, &result);
    std::string what = Operand(row.constant) + " to " + row.target.ToString().CString();
    if (row.folded) {
      EXPECT_EQ("", lines) << what;
      EXPECT_EQ(row.folded, Operand(result)) << what;
    } else {
      // Only the expected beginning is compared, which leaves the rest of the line open; the type
      // check below covers the result.
      EXPECT_EQ(row.cvt, lines.substr(0, std::string(row.cvt).size())) << what;
      EXPECT_EQ(row.target, result->GetType()) << what;
    }
  }
  EXPECT_TRUE(Codes().empty());
}

// A reference is first read at its own type and only then converted, so the Int16 case needs a
// Peek into an Int16 temporary before the Cvt to Int32. For a String the temporary is already zero
// when its old value is unlocked, and the Lock follows the Peek because it needs the new value.
TEST_F(ConversionsTest, ByRefOperandsAreReadThenConverted) {
  // (The printer numbers a line's result before its operands.)
  EXPECT_EQ("Peek Int16 t1, - -> Int16 t0; Cvt Int16 t0, - -> Int32 t2",
            Convert(Var(T(kSInt16Type).AsReference()), T(kSInt32Type)));
  // A counted value: the temporary gives up its last value, then holds a reference.
  EXPECT_EQ("Store String t1, - -> String t0; Zero -, - -> String t1; Unlock String t0, - -> -; "
            "Peek String t2, - -> String t1; Lock String t1, - -> -",
            Convert(Var(T(kStringType).AsReference()), T(kStringType)));
}

// Nil turns into a constant that carries the target's type, so later code sees an ordinary typed
// zero. String, OSType and Boolean are not in this list: they refuse Nil with a mismatch error.
TEST_F(ConversionsTest, NilBecomesAZeroOfTheTargetType) {
  SemBase* result = nullptr;
  for (IRDataType target : {T(kObjectType), Obj(shape), T(kPtrType), T(kWindowPtrType),
                            T(kExternalCStringType), T(kSInt32Type).AsArray(1)}) {
    EXPECT_EQ("", Convert(Nil(), target, &result));
    EXPECT_EQ(target, result->GetType());
    EXPECT_TRUE(result->IsConstant());
    EXPECT_EQ(0, result->GetValue().uSInt32);
  }
  EXPECT_TRUE(Codes().empty());
}

TEST_F(ConversionsTest, ExternalStrings) {
  // From an external string: the String temporary is released before it is written.
  EXPECT_EQ("Store String t1, - -> String t0; Zero -, - -> String t1; Unlock String t0, - -> -; "
            "PutParam CString t2, - -> -; Intrinsic Int32 45, - -> String t1",
            Convert(Var(kExternalCStringType), T(kStringType)));
  // An OSType result is not a counted value, so the Store, Zero and Unlock lines of the String
  // case are absent here.
  EXPECT_EQ("PutParam String t0, - -> -; Intrinsic Int32 43, - -> OSType t1",
            Convert(Var(kStringType), T(kExternalOSTypeType)));
  // Must stand before the next conversion, which adds the first expected error; the check after
  // the PString case counts exactly two.
  EXPECT_TRUE(Codes().empty());
  // CString and PString borrow the string's body: refused in restricted mode.
  EXPECT_EQ("PutParam String t0, - -> -; Intrinsic Int32 40, - -> CString t1",
            Convert(Var(kStringType), T(kExternalCStringType)));
  // The CString conversion above and this one each report 133. The CString lines are compared as
  // well, so the error does not stop the code from being emitted.
  Convert(Var(kStringType), T(kExternalPStringType));
  EXPECT_EQ((std::vector<int>{133, 133}), Codes());
  // Emptied so that the last check speaks only for the two conversions below: WString while
  // restricted mode is still on, and CString once it is off.
  delegate.errors.clear();
  Convert(Var(kStringType), T(kExternalWStringType));
  context->mRestrictedMode = false;
  Convert(Var(kStringType), T(kExternalCStringType));
  EXPECT_TRUE(Codes().empty());
}

// A Nil handler equals 0, so IfEQI jumps to label 3 and the Ptr keeps the zero stored at the
// start. Any other handler falls through to the Peek with 28, which overwrites that zero. Without
// the early Zero the jump would leave the result unset.
TEST_F(ConversionsTest, DelegateToPtrClearsBeforeTheNilTest) {
  EXPECT_EQ("Zero -, - -> Ptr t0; IfEQI Handler t1, Int32 0 -> Int32 3; "
            "Peek Handler t1, Int32 28 -> Ptr t0; Label Int32 3, - -> -",
            Convert(Var(Obj(handler)), T(kPtrType)));
}

TEST_F(ConversionsTest, ArraysOfASubclassAreWrapped) {
  // The wrapper checks stores against the source's element class, Circle.
  SemBase* result = nullptr;
  std::string lines = Convert(Var(Obj(circle).AsArray(1)), Obj(shape).AsArray(1), &result);
  // Position 0 is required: the result temporary must give up its previous array before any other
  // line of the conversion runs.
  EXPECT_EQ(0u, lines.find("Store Shape() t1, - -> Object t0; Zero -, - -> Shape() t1; "
                           "Unlock Object t0, - -> -; "))
      << lines;
  size_t wrap = lines.find("PutParam Circle() ");
  ASSERT_NE(std::string::npos, wrap) << lines;
  // The search starts at the array parameter, so the class must be passed after it. Lines between
  // the two, and their temporary numbers, are left open.
  EXPECT_NE(std::string::npos, lines.find("; PutParam Class ", wrap)) << lines;
  std::string const last = "; Intrinsic Int32 102, - -> Shape() t1";
  // The call has to be the very last line, with its result in t1, the temporary released at the
  // start.
  EXPECT_EQ(last, lines.substr(lines.size() - last.size())) << lines;
  EXPECT_EQ(Obj(shape).AsArray(1), result->GetType());
  EXPECT_TRUE(Codes().empty());
  // The wrapper takes one dimension: more is refused (and still emitted).
  Convert(Var(Obj(circle).AsArray(2)), Obj(shape).AsArray(2));
  EXPECT_EQ((std::vector<int>{20}), Codes());
}

// Each refused pair gives exactly one error, code 2, whose first text is the target and second the
// source: an enum Hue given to Int32 reads "Int32|Hue", and the opposite direction "Hue|Int32".
TEST_F(ConversionsTest, MismatchesReportTargetThenSource) {
  struct Row {
    SemBase* op;
    IRDataType target;
    char const* texts;
  } const rows[] = {
      {Var(Obj(color)), T(kSInt32Type), "Int32|Hue"},
      {Var(kSInt32Type), Obj(color), "Hue|Int32"},
      {Nil(), T(kStringType), "String|Nil"},
      {Nil(), T(kExternalOSTypeType), "OSType|Nil"},
      {Nil(), T(kBooleanType), "Boolean|Nil"},
      {Var(kBooleanType), T(kSInt32Type), "Int32|Boolean"},
      {Var(kColorType), T(kSInt32Type), "Int32|Color"},
      {Var(kStringType), T(kDoubleType), "Double|String"},
      {Var(Obj(drawable)), Obj(printable), "Printable|Drawable"},
      {Var(T(kObjectType)), Obj(shape), "Shape|Object"},
      {SemCode::New(IRDataType(), nullptr), T(kVariantType), "Variant|Unknown Type"},
  };
  for (Row const& row : rows) {
    // Cleared for each row, or the count of one below would fail from the second row on.
    delegate.errors.clear();
    Convert(row.op, row.target);
    // Asserted rather than expected because the next lines index the first error; a failure here
    // also ends the remaining rows.
    ASSERT_EQ(1u, delegate.errors.size()) << row.texts;
    EXPECT_EQ(2, delegate.errors[0].code) << row.texts;
    EXPECT_EQ(row.texts, delegate.errors[0].parameters[0] + "|" + delegate.errors[0].parameters[1]);
  }
}

}  // namespace
