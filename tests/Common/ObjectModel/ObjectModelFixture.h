// Shared fixture for the object-model tests: the runtime's exception classes
// as static records (their setters refuse nil, so they live for the whole
// binary), an unhandled-exception hook that records what reached it, class
// records made per test and freed after it, and a check that every object
// made during a test is gone at its end.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"

namespace object_model_test {

// The word after the header of a function-not-found exception.
inline stringStorage*& MessageWord(RuntimeObject* obj) {
  return *reinterpret_cast<stringStorage**>(reinterpret_cast<char*>(obj) + 28);
}

inline void ReleaseMessage(RuntimeObject* obj) {
  stringStorage::RemoveReference(MessageWord(obj));
  MessageWord(obj) = nullptr;
}

inline RuntimeClass& NilObjectClass() {
  static RuntimeClass c = [] { RuntimeClass r{}; r.instanceSize = 24; return r; }();
  return c;
}
inline RuntimeClass& IllegalCastClass() {
  static RuntimeClass c = [] { RuntimeClass r{}; r.instanceSize = 24; return r; }();
  return c;
}
inline RuntimeClass& OutOfBoundsClass() {
  static RuntimeClass c = [] { RuntimeClass r{}; r.instanceSize = 24; return r; }();
  return c;
}
inline RuntimeClass& FunctionNotFoundClass() {
  static RuntimeClass c = [] {
    RuntimeClass r{};
    r.instanceSize = 32;
    r.exitFunction = ReleaseMessage;
    return r;
  }();
  return c;
}

// What reached the unhandled-exception hook: the class of each exception,
// and its message word when it had one.
struct Unhandled {
  RuntimeClass* cls;
  std::string message;
};
inline std::vector<Unhandled>& UnhandledLog() {
  static std::vector<Unhandled> log;
  return log;
}
inline void RecordUnhandled(RuntimeObject* exc) {
  std::string message;
  if (exc->objectClass->instanceSize >= 32) message = stringStorage::CString(MessageWord(exc));
  UnhandledLog().push_back({exc->objectClass, message});
}

class ObjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mStartCount = CountAllocatedObjects();
    mSavedClasses = GetClassListHead();
    SetClassListHead(nullptr);
    SetNilObjectExceptionClass(&NilObjectClass());
    SetIllegalCastExceptionClass(&IllegalCastClass());
    SetOutOfBoundsExceptionClass(&OutOfBoundsClass());
    mSavedFunctionNotFound = SetFunctionNotFoundClass(&FunctionNotFoundClass());
    mSavedHook = SetUnhandledExceptionHook(RecordUnhandled);
    mSavedMonitor = SetExceptionMonitor(nullptr);
    UnhandledLog().clear();
  }

  void TearDown() override {
    EXPECT_EQ(CountAllocatedObjects(), mStartCount) << "objects outlived the test";
    FreeClassList();
    FreeRuntimeVtables();
    SetClassListHead(mSavedClasses);
    SetFunctionNotFoundClass(mSavedFunctionNotFound);
    SetUnhandledExceptionHook(mSavedHook);
    SetExceptionMonitor(mSavedMonitor);
  }

  // A class with `fields` bytes of fields after the header.
  RuntimeClass* MakeClass(RuntimeClass* base, int32_t fields, int32_t methods = 0,
                          int32_t interfaces = 0, int32_t events = 0, int32_t properties = 0) {
    RuntimeClass* c = RuntimeNewClass(base, methods, interfaces, events, 0, properties);
    EXPECT_NE(c, nullptr);
    if (c) c->instanceSize = 24 + fields;
    return c;
  }

  RuntimeClass* MakeInterface(RuntimeClass* base, int32_t methods) {
    RuntimeClass* c = RuntimeNewClass(base, methods, 0, 0, 0, 0);
    c->isAnInterface = 1;
    return c;
  }

  // Classes of the exceptions that reached the hook, in order.
  static std::vector<RuntimeClass*> UnhandledClasses() {
    std::vector<RuntimeClass*> out;
    for (auto const& u : UnhandledLog()) out.push_back(u.cls);
    return out;
  }

 private:
  int32_t mStartCount = 0;
  RuntimeClass* mSavedClasses = nullptr;
  RuntimeClass* mSavedFunctionNotFound = nullptr;
  RuntimeExceptionFunction mSavedHook = nullptr;
  RuntimeExceptionFunction mSavedMonitor = nullptr;
};

}  // namespace object_model_test
