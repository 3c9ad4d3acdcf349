// Member symbols: method shape predicates and filters, parameter defaults,
// external flags, and the method list of a member table.
#include <gtest/gtest.h>

#include <vector>

#include "support/AssertCapture.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

namespace {

using Role = ParameterSymbol::Role;

// Gives every parameter the name "p", since these tests depend on roles and their order. The
// result belongs to the caller until it is deleted or added to a table.
MethodSymbol* NewMethod(char const* name, std::vector<Role> roles) {
  MethodSymbol* m = new MethodSymbol(string(name));
  for (Role r : roles) {
    ParameterSymbol* p = new ParameterSymbol(string("p"));
    p->mRole = r;
    m->AddParameter(p);
  }
  return m;
}

// One row of the table below: parameter roles in order, then the expected predicates. The filters
// vector is indexed by the numeric value of MethodFilter, so its order has to follow that enum.
struct ShapeCase {
  char const* what;
  std::vector<Role> roles;
  bool instance, extension, setter, paramArray;
  std::vector<bool> filters;  // kAllMethods .. kExtensionAssignsMethods
};

TEST(MethodShape, PredicatesAndFiltersFollowParameterRoles) {
  using P = ParameterSymbol;
  // Position decides the param array flag. In {self, array, assigns} the array sits at index 1 of
  // 3, just before the assigned value, and counts; in {array, plain, plain} it sits at index 0 of
  // 3 and does not. Each row matches kAllMethods and exactly one of the other four filters.
  const ShapeCase cases[] = {
      {"no parameters", {}, false, false, false, false, {true, true, false, false, false}},
      {"instance", {P::kImplicitSelf, P::kPlain}, true, false, false, false,
       {true, true, false, false, false}},
      {"extension", {P::kExtends, P::kPlain}, false, true, false, false,
       {true, false, true, false, false}},
      {"setter with param array", {P::kImplicitSelf, P::kParamArray, P::kAssigns}, true, false,
       true, true, {true, false, false, true, false}},
      {"extension setter", {P::kExtends, P::kAssigns}, false, true, true, false,
       {true, false, false, false, true}},
      {"param array last", {P::kPlain, P::kParamArray}, false, false, false, true,
       {true, true, false, false, false}},
      {"param array two before last", {P::kParamArray, P::kPlain, P::kPlain}, false, false, false,
       false, {true, true, false, false, false}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    MethodSymbol* m = NewMethod("M", c.roles);
    EXPECT_EQ(m->IsInstanceMethod(), c.instance);
    EXPECT_EQ(m->IsExtensionMethod(), c.extension);
    EXPECT_EQ(m->IsSetterMethod(), c.setter);
    EXPECT_EQ(m->IsParamArrayMethod(), c.paramArray);
    for (unsigned f = 0; f < 5; ++f)
      EXPECT_EQ(m->MatchesFilter(static_cast<MethodFilter>(f)), c.filters[f]) << "filter " << f;
    // 5 is one past the last filter tested above; such a value has to match nothing rather than
    // fall through to a match.
    EXPECT_FALSE(m->MatchesFilter(static_cast<MethodFilter>(5)));
    // No table took the method, so the test frees it.
    delete m;
  }
}

TEST(MethodParameters, InsertKeepsOrderAndMethodOwnsThem) {
  MethodSymbol m(string("M"));
  m.AddParameter(new ParameterSymbol(string("b")));
  // Inserting at 0 moves "b" to index 1, and the next insert at 1 moves it to 2, which gives self,
  // a, b.
  m.InsertParameter(0, ParameterSymbol::NewImplicitSelf());
  m.InsertParameter(1, new ParameterSymbol(string("a")));
  ASSERT_EQ(m.CountParameters(), 3u);
  EXPECT_TRUE(m.GetParameter(0)->Name() == "self");
  EXPECT_EQ(m.GetParameter(0)->mRole, ParameterSymbol::kImplicitSelf);
  EXPECT_EQ(m.GetParameter(0)->GetType().GetMainType(), kNamedType);
  EXPECT_TRUE(m.GetParameter(1)->Name() == "a");
  EXPECT_TRUE(m.GetParameter(2)->Name() == "b");
  EXPECT_TRUE(m.IsInstanceMethod());

  // While the capture is alive, a failed assertion arrives as an AssertionFired exception, which
  // EXPECT_THROW can check.
  AssertCapture capture;
  // With three parameters the valid indexes are 0 to 2, so 3 tests the exact upper bound.
  EXPECT_THROW(m.GetParameter(3), AssertionFired);
  EXPECT_THROW(m.AddParameter(nullptr), AssertionFired);
}

TEST(ParameterDefault, ModeAndValueFollowTheRules) {
  ParameterSymbol p(string("n"));
  p.SetType(IRDataType(kSInt32Type));
  ParameterDefaultValue d(IRValue::SInt32(5), IRDataType(kSInt32Type));
  // Writing the field directly leaves the mode at required. GetDefaultValue then answers with a
  // zero value that carries the parameter's own type, not the stored 5.
  p.mDefaultValue = d;  // ignored while required
  ParameterDefaultValue got = p.GetDefaultValue();
  EXPECT_EQ(got.value.uSInt32, 0);
  EXPECT_EQ(got.value.uString.Length(), 0);
  EXPECT_EQ(got.type, IRDataType(kSInt32Type));

  // Unlike the field write, the setter also moves a required parameter to optional, so the 5
  // becomes visible.
  p.SetDefaultValue(d);
  EXPECT_EQ(p.GetMode(), ParameterSymbol::kOptional);
  EXPECT_EQ(p.GetDefaultValue().value.uSInt32, 5);

  ParameterSymbol selector(string("__Selector"));
  // The mode is set first to show that SetDefaultValue leaves kDefaultOnly alone instead of
  // turning it into kOptional.
  selector.SetMode(ParameterSymbol::kDefaultOnly);
  selector.SetDefaultValue(d);
  EXPECT_EQ(selector.GetMode(), ParameterSymbol::kDefaultOnly);
  EXPECT_EQ(selector.GetDefaultValue().value.uSInt32, 5);
}

TEST(MethodExternal, LibraryMakesExternalAndCannotBeUndone) {
  MethodSymbol m(string("getpid"));
  EXPECT_FALSE(m.External());
  m.SetSourceLibrary(string("libc"));
  EXPECT_TRUE(m.External());
  // Repeating true is accepted once a library is named; false is refused below because the library
  // already implies external.
  m.SetExternal(true);

  AssertCapture capture;
  EXPECT_THROW(m.SetExternal(false), AssertionFired);
  EXPECT_THROW(m.SetLinkID(string()), AssertionFired);
  EXPECT_THROW(HandledEvent(string("E"), nullptr), AssertionFired);
}

TEST(MethodList, LookupMethodsNewestFirstFilteredAndNullWhenNone) {
  ModuleSymbol mod(string("M"));
  MethodSymbol* a = NewMethod("F", {});
  // The lower-case name folds to the same chain as "F", so one look-up yields both.
  MethodSymbol* b = NewMethod("f", {ParameterSymbol::kPlain});
  MethodSymbol* setter = NewMethod("F", {ParameterSymbol::kAssigns});
  mod.AddMethod(a);
  mod.AddMethod(b);
  mod.AddMethod(setter);
  mod.AddProperty(new PropertySymbol(string("P")));

  MethodList all = mod.LookupMethods(string("F"), kAllMethods);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0], setter);
  EXPECT_EQ((*all)[1], b);
  EXPECT_EQ((*all)[2], a);

  // The setter fails the normal filter, which leaves b and a.
  MethodList normal = mod.LookupMethods(string("F"), kNormalMethods);
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->size(), 2u);
  // When nothing matches, the result is a null list, not an empty one, so callers must test it
  // before they dereference it.
  EXPECT_FALSE(mod.LookupMethods(string("P"), kAllMethods));  // a property only
  EXPECT_FALSE(mod.LookupMethods(string("F"), kExtensionMethods));

}

}  // namespace
