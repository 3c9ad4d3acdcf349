// Delegates: creation and what they hold, signature tests and casts,
// equality, the target description and release at teardown.
#include "Common/ObjectModel/RuntimeDelegateFoundation.h"

#include <gtest/gtest.h>

#include "Common/CdeclCall.h"
#include "Common/ObjectModel/ObjectModelFixture.h"

using namespace object_model_test;

namespace {

// Builds delegates from four empty functions, which are never called here and serve only as
// distinct addresses, and checks what the runtime stores, compares and releases. The fixture makes
// one target object and one signature string, each starting with a single reference, so a count of
// 2 means that a delegate holds it too. Tests get their delegates from Make, except the creation
// test, which calls the entry the way generated code does. A test must unlock the delegates it
// made before teardown, because the base fixture compares the number of live objects with the
// number at the start.
void InvokerA() {}
void InvokerB() {}
void Method() {}
void OtherMethod() {}

class DelegateTest : public ObjectModelTest {
 protected:
  // The base goes first: it takes the starting object count and empties the class list, so the
  // target and its class made below belong to this test.
  void SetUp() override {
    ObjectModelTest::SetUp();
    mTargetClass = MakeClass(nullptr, 0);
    mTargetClass->name = string("Window").ExtractStringStorage();
    mTarget = RuntimeNewObject(mTargetClass);
    mSignature = string("(Int32)Boolean").ExtractStringStorage();
  }
  // The target is released before the base teardown, which expects the starting object count again
  // and then frees the class records, the target's among them.
  void TearDown() override {
    RuntimeUnlockObject(mTarget);
    stringStorage::RemoveReference(mSignature);
    ObjectModelTest::TearDown();
  }
  // The caller owns the one reference of the returned delegate. A null target makes an unbound
  // delegate; the signature is the fixture's in either case.
  RuntimeDelegate* Make(void (*invoker)(), void (*fn)(), RuntimeObject* target) {
    return RuntimeCreateDelegate(reinterpret_cast<void*>(invoker), reinterpret_cast<void*>(fn), target,
                                 mSignature);
  }
  RuntimeClass* mTargetClass = nullptr;
  RuntimeObject* mTarget = nullptr;
  stringStorage* mSignature = nullptr;
};

TEST_F(DelegateTest, CreationHoldsTargetAndSignatureUntilTeardown) {
  int32_t before = CountAllocatedObjects();
  void const* entry = reinterpret_cast<void const*>(&RuntimeCreateDelegate);
  // Pushes the four pointers as 32-bit words and reads the result from EAX, so the entry's calling
  // convention is tested along with its effect.
  auto* d = reinterpret_cast<RuntimeDelegate*>(cdecl_call::Eax(
      entry, reinterpret_cast<void*>(InvokerA), reinterpret_cast<void*>(Method), mTarget, mSignature));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(CountAllocatedObjects(), before + 1);
  EXPECT_EQ(d->header.vtable, nullptr);
  EXPECT_EQ(d->header.objectClass, DelegateClassRecord());
  EXPECT_EQ(d->header.eventTable, nullptr);
  EXPECT_EQ(d->header.refCount, 1);
  EXPECT_EQ(d->invoker, reinterpret_cast<void*>(InvokerA));
  EXPECT_EQ(d->function, reinterpret_cast<void*>(Method));
  EXPECT_EQ(d->targetObject, mTarget);
  // One reference is the fixture's and one the delegate's; the same holds for the signature.
  EXPECT_EQ(mTarget->refCount, 2);
  EXPECT_EQ(mSignature->refCount, 2u);
  EXPECT_STREQ(stringStorage::CString(DelegateClassRecord()->name), "Delegate");
  // Past the 24-byte header this leaves 16 bytes, four 32-bit words, with invoker, function and
  // targetObject taking three of them.
  EXPECT_EQ(DelegateClassRecord()->instanceSize, 40);
  // The delegate keeps the target alive when every other reference goes.
  RuntimeLockObject(mTarget);
  RuntimeUnlockObject(mTarget);
  // This was the delegate's last reference, so it gives back what it held: target and signature
  // both go from 2 to 1.
  RuntimeUnlockObject(&d->header);
  EXPECT_EQ(mTarget->refCount, 1);
  EXPECT_EQ(mSignature->refCount, 1u);
  EXPECT_EQ(CountAllocatedObjects(), before);
}

TEST_F(DelegateTest, MissingInvokerOrFunctionMakesNothing) {
  EXPECT_EQ(Make(nullptr, Method, mTarget), nullptr);
  EXPECT_EQ(Make(InvokerA, nullptr, nullptr), nullptr);
  // The first call did pass the target, so a count of 1 shows that a refused creation keeps no
  // reference.
  EXPECT_EQ(mTarget->refCount, 1);
  EXPECT_TRUE(UnhandledLog().empty());
}

TEST_F(DelegateTest, SignatureTestsAndCasts) {
  RuntimeDelegate* d = Make(InvokerA, Method, nullptr);
  stringStorage* otherCase = string("(int32)BOOLEAN").ExtractStringStorage();
  stringStorage* other = string("(Int32)Int32").ExtractStringStorage();
  // The two signatures differ only in letter case, which the test ignores. An object that is no
  // delegate, and nil, answer 0 instead of raising.
  EXPECT_EQ(RuntimeDelegateIsA(&d->header, otherCase), 1);
  EXPECT_EQ(RuntimeDelegateIsA(&d->header, other), 0);
  EXPECT_EQ(RuntimeDelegateIsA(mTarget, mSignature), 0);
  EXPECT_EQ(RuntimeDelegateIsA(nullptr, mSignature), 0);

  // A successful cast returns the same delegate with one more reference, which the caller has to
  // unlock.
  EXPECT_EQ(RuntimeCheckDelegateCast(&d->header, otherCase), d);
  EXPECT_EQ(d->header.refCount, 2);
  RuntimeUnlockObject(&d->header);
  // Nil passes a cast to any signature: the result is nil and nothing is raised.
  EXPECT_EQ(RuntimeCheckDelegateCast(nullptr, other), nullptr);
  EXPECT_TRUE(UnhandledLog().empty());
  // A failed cast raises, and as no handler takes the exception the call returns, with null. The
  // count of 1 checked below shows that it added no reference.
  EXPECT_EQ(RuntimeCheckDelegateCast(&d->header, other), nullptr);
  EXPECT_EQ(RuntimeCheckDelegateCast(mTarget, mSignature), nullptr);
  EXPECT_EQ(UnhandledClasses(), (std::vector<RuntimeClass*>{&IllegalCastClass(), &IllegalCastClass()}));
  EXPECT_EQ(d->header.refCount, 1);
  stringStorage::RemoveReference(otherCase);
  stringStorage::RemoveReference(other);
  RuntimeUnlockObject(&d->header);
}

TEST_F(DelegateTest, EqualityIsFunctionAndTarget) {
  RuntimeDelegate* a = Make(InvokerA, Method, mTarget);
  RuntimeDelegate* b = Make(InvokerB, Method, mTarget);
  RuntimeDelegate* c = Make(InvokerA, Method, nullptr);
  RuntimeDelegate* d = Make(InvokerB, Method, nullptr);
  RuntimeDelegate* e = Make(InvokerA, OtherMethod, mTarget);
  EXPECT_EQ(RuntimeCompareDelegates(a, b), 1);  // invokers do not count
  EXPECT_EQ(RuntimeCompareDelegates(c, d), 1);
  EXPECT_EQ(RuntimeCompareDelegates(a, c), 0);
  EXPECT_EQ(RuntimeCompareDelegates(a, e), 0);
  // Two nils are equal, while nil and a delegate differ in either order.
  EXPECT_EQ(RuntimeCompareDelegates(nullptr, nullptr), 1);
  EXPECT_EQ(RuntimeCompareDelegates(a, nullptr), 0);
  EXPECT_EQ(RuntimeCompareDelegates(nullptr, a), 0);
  for (RuntimeDelegate* x : {a, b, c, d, e}) RuntimeUnlockObject(&x->header);
}

TEST_F(DelegateTest, TargetGetterDescribesTheTarget) {
  RuntimeDelegate* bound = Make(InvokerA, Method, mTarget);
  RuntimeDelegate* unbound = Make(InvokerA, Method, nullptr);
  struct Case {
    // A nil delegate and one without a target give the same text; a bound one gives the name that
    // SetUp put on the target's class.
    RuntimeDelegate* d;
    char const* text;
  } const cases[] = {{nullptr, "Nil"}, {bound, "Window"}, {unbound, "Nil"}};
  for (Case const& c : cases) {
    stringStorage* s = DelegateTargetGetter(c.d);
    EXPECT_STREQ(stringStorage::CString(s), c.text);
    // The getter hands its string to the caller, who releases it.
    stringStorage::RemoveReference(s);
  }
  RuntimeUnlockObject(&bound->header);
  RuntimeUnlockObject(&unbound->header);
}

}  // namespace
