// Compile errors: the numbered table, the funnel's flag-then-delegate order,
// locations and the type-mismatch texts.
#include "Compiler/Frontend/ParserError.h"

#include <gtest/gtest.h>

#include "CompileTestSupport.h"
#include "Compiler/SourceLinePosition.h"
#include "support/AssertCapture.h"

namespace {

// The numbers are written out as literals, so a code inserted in the middle of the enumeration,
// which would shift those after it, fails here.
TEST(CompileErrorTableTest, NumbersAndNames) {
  EXPECT_EQ(1, kSyntaxError);
  EXPECT_EQ(2, kTypeMismatchError);
  EXPECT_EQ(22, kDuplicateLocalName);
  EXPECT_EQ(104, kNoMatchingBlockForJump);
  EXPECT_STREQ("kUnknownPragma", CompileErrorName(static_cast<CompileErrorCode>(87)));
  EXPECT_STREQ("kStackOffsetOutOfRange", CompileErrorName(static_cast<CompileErrorCode>(137)));
  // 0 lies just below kSyntaxError and 138 just past the last name checked above; both give the
  // text "?" and not a null pointer.
  EXPECT_STREQ("?", CompileErrorName(static_cast<CompileErrorCode>(0)));
  EXPECT_STREQ("?", CompileErrorName(static_cast<CompileErrorCode>(138)));
}

// A plain TEST without the compile fixture, so no context is open; AssertCapture makes the failed
// assertion arrive as an AssertionFired exception.
TEST(CompileErrorFunnelTest, OutsideACompileIsABrokenInvariant) {
  AssertCapture capture;
  EXPECT_THROW(Error(kSyntaxError), AssertionFired);
}

class ErrorFunnelTest : public CompileContextTest {};

// The delegate must see the compile already failed when it is called.
struct FlagCheckingDelegate : CompilerDelegate {
  // The flag is sampled during the call itself: a funnel that set it after calling the delegate
  // would leave flagSeen false.
  void CompilerError(CompileError) override { flagSeen = gContext->mErrorFlag; }
  bool flagSeen = false;
};

TEST_F(ErrorFunnelTest, FlagIsSetBeforeTheDelegateHearsOfIt) {
  FlagCheckingDelegate checking;
  context->mDelegate = &checking;
  Error(kSyntaxError, SourceLocation(4));
  EXPECT_TRUE(checking.flagSeen);
}

TEST_F(ErrorFunnelTest, WithoutADelegateOnlyTheFlagIsSet) {
  // A null delegate is a legal state; the check before the call shows that it is Error which
  // raises the flag.
  context->mDelegate = nullptr;
  EXPECT_FALSE(context->mErrorFlag);
  Error(kSyntaxError, SourceLocation(2));
  EXPECT_TRUE(context->mErrorFlag);
}

TEST_F(ErrorFunnelTest, ErrorAtTheCurrentLineAndEachCallReportsOnce) {
  // The line position is a global that outlives this test, so it is put back before the ASSERT,
  // which returns early on failure.
  unsigned int saved = gSourceLinePosition.mCurrentLine;
  gSourceLinePosition.mCurrentLine = 17;
  // Two identical errors on the same line must give two reports; nothing is merged.
  Error(kUnknownPragma);
  Error(kUnknownPragma);
  gSourceLinePosition.mCurrentLine = saved;
  ASSERT_EQ(2u, delegate.errors.size());
  EXPECT_EQ(87, delegate.errors[0].code);
  EXPECT_EQ(17u, delegate.errors[0].startLine);
  EXPECT_EQ(17u, delegate.errors[0].endLine);
  // An error placed by the current line alone carries column -1, with 17 as both its start and its
  // end line.
  EXPECT_EQ(-1, delegate.errors[0].startColumn);
}

TEST_F(ErrorFunnelTest, TypeMismatchNamesBothTypesInOrder) {
  // The array suffix has one comma fewer than the rank: AsArray(1) prints "()" and AsArray(2)
  // prints "(,)".
  TypeMismatchError(SourceLocation(3), IRDataType(kStringType),
                    IRDataType(kSInt32Type).AsArray(1));
  // This overload takes the code from the caller, so 11 is reported in place of 2, with the types
  // in the same order.
  TypeMismatchError(static_cast<CompileErrorCode>(11), SourceLocation(3),
                    IRDataType(kDoubleType).AsArray(2), IRDataType(kBooleanType));
  ASSERT_EQ(2u, delegate.errors.size());
  EXPECT_EQ(2, delegate.errors[0].code);
  EXPECT_EQ((std::vector<std::string>{"String", "Int32()"}), delegate.errors[0].parameters);
  EXPECT_EQ(11, delegate.errors[1].code);
  EXPECT_EQ((std::vector<std::string>{"Double(,)", "Boolean"}), delegate.errors[1].parameters);
}

TEST_F(ErrorFunnelTest, TypeWithoutLinkNameYetPrintsBySymbolName) {
  // Mismatches can be found before the resolver named every class.
  ClassSymbol widget("Widget");
  // The type keeps a pointer to widget, so the link name assigned later changes what the same type
  // prints. AsReference leaves no trace in the text.
  IRDataType type(kObjectType, &widget);
  TypeMismatchError(SourceLocation(1), type, type.AsArray(1).AsReference());
  ASSERT_EQ(1u, delegate.errors.size());
  EXPECT_EQ((std::vector<std::string>{"Widget", "Widget()"}), delegate.errors[0].parameters);
  widget.mLinkName = "App.Widget";
  TypeMismatchError(SourceLocation(1), type, IRDataType(kStringType));
  EXPECT_EQ("App.Widget", delegate.errors[1].parameters[0]);
}

TEST_F(ErrorFunnelTest, ParametersAreConvertedInACopy) {
  SimpleVector<string> parameters;
  // A character outside ASCII, so the bytes can differ between encodings.
  string text = string("caf") + UnicodeChar(0xE9, kEncodingUTF8);
  parameters.push_back(text);
  Error(kSyntaxError, SourceLocation(0), parameters);
  EXPECT_EQ(kEncodingUTF8, parameters[0].Encoding());  // the caller's vector is untouched
  ASSERT_EQ(1u, delegate.errors.size());
  // The expected bytes come from the same conversion, which keeps the test independent of the
  // system's encoding.
  string expected = ConvertEncoding(text, GetSystemEncoding());
  EXPECT_EQ(std::string(expected.CString()), delegate.errors[0].parameters[0]);
}

}  // namespace
