// Overload resolution: the legality test and its reasons, the error slot's
// precedence, the two preferences (no conversion; a subclass's method over
// the ancestor's it shadows), ambiguity, duplicates and the candidate bound.
#include "CallFixture.h"
#include "Compiler/Frontend/FunctionCalls.h"

namespace {

// Each test builds method symbols by hand, puts them in a candidate list and checks two results:
// which symbol comes back, compared by pointer, and which reason is left in slot. A null result
// means that no candidate won.
class OverloadTest : public CallFixture {
 protected:
  // The list keeps the given order and any repeats. The tests rely on both: they permute the
  // candidates to show that position does not decide, and they pass one method several times.
  static MethodList Candidates(std::vector<MethodSymbol*> const& methods) {
    MethodList list;
    list.BindNewObject(new SimpleVector<MethodSymbol*>());
    for (MethodSymbol* m : methods) list->push_back(m);
    return list;
  }
  // slot is reset first, because the selection reads what it already holds and a reason from an
  // earlier call could survive. A test that needs a preset reason has to call
  // SelectAppropriateVariant itself.
  MethodSymbol* Select(std::vector<MethodSymbol*> const& methods, SemBase* receiver, SemBase* args,
                       FunctionResultMode mode = kRequireFunctionResult) {
    slot = kNoCompileError;
    return SelectAppropriateVariant(Candidates(methods), receiver, args, mode, &slot);
  }
  CompileErrorCode slot = kNoCompileError;
};

TEST_F(OverloadTest, NoConversionBeatsAConversionAndConversionsTie) {
  EnterMethod("body");
  SemBase* n = Variable("n", IRDataType(kSInt32Type));
  MethodSymbol* integer = Method("Function F(x As Integer) As Integer");
  MethodSymbol* real = Method("Function F(x As Double) As Integer");
  MethodSymbol* single = Method("Function F(x As Single) As Integer");
  // The exact match is tried in last and then in first place, so neither "first legal wins" nor
  // "last legal wins" would pass.
  EXPECT_EQ(integer, Select({real, integer}, nullptr, n));
  EXPECT_EQ(integer, Select({integer, real}, nullptr, n));
  // Both convert and neither shadows the other: ambiguous.
  EXPECT_EQ(nullptr, Select({real, single}, nullptr, n));
  EXPECT_EQ(kAmbiguousCall, slot);
  // One conversion and three conversions tie as well.
  MethodSymbol* one = Method("Function G(a As Double, b As Integer, c As Integer) As Integer");
  MethodSymbol* three = Method("Function G(a As Double, b As Double, c As Double) As Integer");
  // The three Integer arguments convert once for the first G (only a is a Double) and three times
  // for the second. The preference asks whether a candidate converts at all, not how often, so
  // neither wins.
  EXPECT_EQ(nullptr, Select({one, three}, nullptr, List({Int(1), Int(2), Int(3)})));
  EXPECT_EQ(kAmbiguousCall, slot);
  // Without a slot the ambiguity is reported.
  EXPECT_EQ(nullptr, SelectAppropriateVariant(Candidates({real, single}), nullptr, n,
                                              kRequireFunctionResult, nullptr));
  // Three calls were ambiguous by now, but only one code was reported: the two that had a slot
  // wrote their reason there and nowhere else.
  EXPECT_EQ(std::vector<int>({24}), Codes());
}

TEST_F(OverloadTest, ASubclassMethodShadowsTheAncestors) {
  ClassSymbol* base = Class("Base");
  ClassSymbol* child = Class("Child", base);
  ClassSymbol* other = Class("Other");
  MethodSymbol* inBase = Method("Sub F(x As Integer)", base);
  MethodSymbol* inChild = Method("Sub F(x As Integer)", child);
  MethodSymbol* inOther = Method("Sub F(x As Integer)", other);
  // Shadowing has a direction and needs related classes: the subclass's method shadows the
  // ancestor's, not the reverse. An equal signature in an unrelated class does not count, and no
  // method shadows itself.
  EXPECT_TRUE(MethodShadowsInherited(inChild, inBase));
  EXPECT_FALSE(MethodShadowsInherited(inBase, inChild));
  EXPECT_FALSE(MethodShadowsInherited(inChild, inOther));
  EXPECT_FALSE(MethodShadowsInherited(inChild, inChild));

  EnterMethod("body");
  SemBase* object = Variable("o", child->InstanceType());
  EXPECT_EQ(inChild, Select({inBase, inChild}, object, Int(1), kProhibitFunctionResult));
  EXPECT_EQ(inChild, Select({inChild, inBase}, object, Int(1), kProhibitFunctionResult));
  // The receiver's pairing with self is not counted as a conversion, so
  // the parameters alone decide between two methods of one class.
  MethodSymbol* exact = Method("Sub H(x As Integer, y As Integer = 0)", child);
  MethodSymbol* widening = Method("Sub H(x As Integer, y As Double = 0)", child);
  // Both arguments are given, so the default values play no part. The 2 fits y As Integer as it is
  // but must convert for y As Double, which alone decides the call.
  EXPECT_EQ(exact,
            Select({widening, exact}, object, List({Int(1), Int(2)}), kProhibitFunctionResult));
}

TEST_F(OverloadTest, ReductionFindsTheWinnerWhereverItStands) {
  ClassSymbol* base = Class("Base");
  ClassSymbol* child = Class("Child", base);
  ClassSymbol* grandchild = Class("Grandchild", child);
  // Declared in the most derived class but taking a Double, so the argument 1 must convert.
  // Standing low in the class chain does not save it from the Integer version beside it.
  MethodSymbol* converts = Method("Sub F(x As Double)", grandchild);
  MethodSymbol* inBase = Method("Sub F(x As Integer)", base);
  MethodSymbol* inChild = Method("Sub F(x As Integer)", child);
  MethodSymbol* inGrandchild = Method("Sub F(x As Integer)", grandchild);
  EnterMethod("body");
  SemBase* object = Variable("o", grandchild->InstanceType());
  // The winner stands last, first, third and second in these rows. It must therefore both displace
  // an earlier favourite and hold its place against later candidates. The last row also lists
  // inBase twice, and a repeated loser must not make the call ambiguous.
  std::vector<std::vector<MethodSymbol*>> orders = {{converts, inBase, inChild, inGrandchild},
                                                    {inGrandchild, inChild, converts, inBase},
                                                    {inChild, converts, inGrandchild, inBase},
                                                    {inBase, inGrandchild, inBase, inChild}};
  for (auto const& order : orders)
    EXPECT_EQ(inGrandchild, Select(order, object, Int(1), kProhibitFunctionResult));
  // The same method listed twice is no ambiguity.
  EXPECT_EQ(inBase, Select({inBase, inBase}, object, Int(1), kProhibitFunctionResult));
}

// These checks mostly ask about one candidate at a time, so the reason is the return value and no
// slot or preference is involved. Each call is wrong in one respect at most, which ties the
// expected reason to that respect.
TEST_F(OverloadTest, ResultUseReceiverCountAndTypes) {
  MethodSymbol* function = Method("Function F(x As Integer) As Integer");
  MethodSymbol* sub = Method("Sub F(x As Integer)");
  ClassSymbol* c = Class("C");
  MethodSymbol* instance = Method("Sub I(x As Integer)", c);
  MethodSymbol* strings = Method("Sub S(x As String)");
  MethodSymbol* pair = Method("Sub P(a As Integer, b As Integer)");
  MethodSymbol* rest = Method("Sub R(a As Integer, ParamArray r As String)");

  EXPECT_EQ(kFunctionCalledAsStatement,
            IsLegalMethodVariant(function, nullptr, Int(1), kProhibitFunctionResult));
  EXPECT_EQ(kValueRequired, IsLegalMethodVariant(sub, nullptr, Int(1), kRequireFunctionResult));
  EXPECT_EQ(kNoCompileError, IsLegalMethodVariant(sub, nullptr, Int(1), kAllowFunctionResult));
  // The argument fits, but an instance method cannot be called without a receiver. The reason is
  // the same as for a name that does not exist.
  EXPECT_EQ(kNameNotFound,
            IsLegalMethodVariant(instance, nullptr, Int(1), kProhibitFunctionResult));
  EXPECT_EQ(kArgumentNotAccepted,
            IsLegalMethodVariant(strings, nullptr, Int(1), kProhibitFunctionResult));
  EXPECT_EQ(kTooFewArguments, IsLegalMethodVariant(pair, nullptr, Int(1), kProhibitFunctionResult));
  EXPECT_EQ(kTooManyArguments, IsLegalMethodVariant(pair, nullptr, List({Int(1), Int(2), Int(3)}),
                                                 kProhibitFunctionResult));
  // A ParamArray may take no arguments at all: the 1 goes to a and r stays empty.
  EXPECT_EQ(kNoCompileError, IsLegalMethodVariant(rest, nullptr, Int(1), kProhibitFunctionResult));
  EXPECT_EQ(kNoCompileError, IsLegalMethodVariant(rest, nullptr, List({Int(1), Str("a"), Str("b")}),
                                                  kProhibitFunctionResult));
  // Each ParamArray argument must convert to the element type.
  EXPECT_EQ(kArgumentNotAccepted, IsLegalMethodVariant(rest, nullptr, List({Int(1), Str("a"), Int(2)}),
                                                 kProhibitFunctionResult));
  // With optional and ParamArray parameters, the optional ones take
  // arguments first; the ParamArray takes what is left over.
  MethodSymbol* mixed = Method("Sub H(a As Integer, b As String = \"\", ParamArray r As Integer)");
  EXPECT_EQ(kNoCompileError, IsLegalMethodVariant(mixed, nullptr, List({Int(1), Str("x")}),
                                                  kProhibitFunctionResult));
  // The arguments are dealt out in order: 1 to a, "x" to b and 3 to r.
  EXPECT_EQ(kNoCompileError, IsLegalMethodVariant(mixed, nullptr, List({Int(1), Str("x"), Int(3)}),
                                                  kProhibitFunctionResult));
  // The 3 would suit r, but b comes first and takes it, and an Integer is not accepted as a
  // String. The optional parameter is not skipped to make the call fit.
  EXPECT_EQ(kArgumentNotAccepted,
            IsLegalMethodVariant(mixed, nullptr, List({Int(1), Int(3)}), kProhibitFunctionResult));
  // A Function called as a statement gives way to a Sub of the same shape.
  EXPECT_EQ(sub, Select({function, sub}, nullptr, Int(1), kProhibitFunctionResult));
  // With no Sub to give way to, the Function's own reason reaches the slot.
  EXPECT_EQ(nullptr, Select({function}, nullptr, Int(1), kProhibitFunctionResult));
  EXPECT_EQ(kFunctionCalledAsStatement, slot);
}

// All candidates fail here, and the rows show which failure survives. kValueRequired and
// kNameNotFound are weak: a later reason replaces them, so {sub, instance} ends in kNameNotFound
// and {instance, sub} in kValueRequired. The first reason that is not weak stays:
// kArgumentNotAccepted from badType is not replaced by tooMany's kTooManyArguments.
TEST_F(OverloadTest, TheSlotKeepsTheMostTellingReason) {
  MethodSymbol* sub = Method("Sub F(x As Integer)");                     // 67 for a value
  MethodSymbol* tooMany = Method("Function F() As Integer");             // 6
  MethodSymbol* badType = Method("Function F(x As String) As Integer");  // 9
  ClassSymbol* c = Class("C");
  MethodSymbol* instance = Method("Function F(x As Integer) As Integer", c);  // 11
  struct Row {
    std::vector<MethodSymbol*> order;
    // What the slot holds before the call. A weak preset is replaced just like a weak reason from
    // a candidate.
    CompileErrorCode preset;
    CompileErrorCode expected;
  };
  std::vector<Row> rows = {
      {{sub, tooMany}, kNoCompileError, kTooManyArguments},
      {{tooMany, sub}, kNoCompileError, kTooManyArguments},
      {{instance, sub}, kNoCompileError, kValueRequired},
      {{sub, instance}, kNoCompileError, kNameNotFound},
      {{badType, tooMany}, kNoCompileError, kArgumentNotAccepted},
      {{sub}, kNameNotFound, kValueRequired},
      // A reason the caller put there first and that is no weak one stays.
      {{badType}, kMemberNotAccessible, kMemberNotAccessible},
  };
  for (Row const& row : rows) {
    slot = row.preset;
    EXPECT_EQ(nullptr, SelectAppropriateVariant(Candidates(row.order), nullptr, Int(1),
                                                kRequireFunctionResult, &slot));
    EXPECT_EQ(row.expected, slot);
  }
}

TEST_F(OverloadTest, MoreThanAThousandCandidatesAreRefused) {
  MethodSymbol* f = Method("Function F(x As Integer) As Integer");
  // All entries are the same legal method, and repeats alone are no ambiguity, so the refusal can
  // only come from the number of candidates. 1001 are refused; the 1000 left after pop_back are
  // accepted.
  std::vector<MethodSymbol*> many(1001, f);
  EXPECT_EQ(nullptr, Select(many, nullptr, Int(1)));
  EXPECT_EQ(kAmbiguousCall, slot);
  many.pop_back();
  EXPECT_EQ(f, Select(many, nullptr, Int(1)));
}

}  // namespace
