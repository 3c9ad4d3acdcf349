// Delegates (see header). Relies on the object model for the live-object
// list and class tests, and on the exception module for the illegal cast.
#include "Common/ObjectModel/RuntimeDelegateFoundation.h"

#include <cstdlib>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Builds, tests, compares and tears down delegates, which share one class record, so only the
// signature text tells their types apart. Creation takes a reference on the target and the
// signature, and the record's exit function, reached through this adapter, gives both back. The
// checked cast relies on the type test and adds a reference of its own on success.
void DisposeDelegateObject(RuntimeObject* obj) { DisposeDelegate(reinterpret_cast<RuntimeDelegate*>(obj)); }

RuntimeClass& DelegateClass() {
  // Built on the first call and then kept, so its address can serve as the class identity in type
  // tests.
  static RuntimeClass sDelegateClass = [] {
    RuntimeClass c{};
    c.name = string("Delegate").ExtractStringStorage();
    c.instanceSize = (int32_t)sizeof(RuntimeDelegate);
    c.exitFunction = DisposeDelegateObject;
    return c;
  }();
  return sDelegateClass;
}

}  // namespace

RuntimeClass* DelegateClassRecord() { return &DelegateClass(); }

extern "C" {

RuntimeDelegate* RuntimeCreateDelegate(void* invoker, void* function, RuntimeObject* target,
                                       stringStorage* signature) {
  if (!invoker || !function) return nullptr;
  RuntimeDelegate* d = static_cast<RuntimeDelegate*>(std::calloc(1, sizeof(RuntimeDelegate)));
  if (!d) {
    RaiseNilObjectException();
    return nullptr;
  }
  d->header.objectClass = &DelegateClass();
  d->header.refCount = 1;
  d->invoker = invoker;
  d->function = function;
  d->targetObject = target;
  d->signature = signature;
  RuntimeLockObject(target);
  if (signature) signature->AddReference();
  RegisterNewArrayInstance(&d->header);
  return d;
}

int32_t RuntimeDelegateIsA(RuntimeObject* obj, stringStorage* signature) {
  // The class test must come first: signature is a valid field only in a delegate.
  if (!RuntimeObjectIsa(obj, &DelegateClass())) return 0;
  return string(reinterpret_cast<RuntimeDelegate*>(obj)->signature) == string(signature) ? 1 : 0;
}

RuntimeDelegate* RuntimeCheckDelegateCast(RuntimeObject* obj, stringStorage* signature) {
  if (!obj) return nullptr;
  if (!RuntimeDelegateIsA(obj, signature)) {
    // Raising redirects return addresses rather than unwinding, so control comes back here and the
    // function must still return.
    RaiseIllegalCastException();
    return nullptr;
  }
  RuntimeLockObject(obj);
  return reinterpret_cast<RuntimeDelegate*>(obj);
}

int32_t RuntimeCompareDelegates(RuntimeDelegate* a, RuntimeDelegate* b) {
  if (!a || !b) return a == b ? 1 : 0;
  // The same function bound to two different targets compares unequal; invoker and signature play
  // no part.
  return a->function == b->function && a->targetObject == b->targetObject ? 1 : 0;
}

stringStorage* DelegateTargetGetter(RuntimeDelegate* delegate) {
  RuntimeClass* cls = delegate && delegate->targetObject ? delegate->targetObject->objectClass : nullptr;
  if (cls && cls->name) {
    cls->name->AddReference();
    return cls->name;
  }
  return string("Nil").ExtractStringStorage();
}

void DisposeDelegate(RuntimeDelegate* delegate) {
  QX_ASSERT_AT(delegate != nullptr, "RuntimeObjectFoundation", 749, "delegate");
  RuntimeObject* target = delegate->targetObject;
  stringStorage* signature = delegate->signature;
  // Both fields are cleared before the releases, so code run by the target's release finds no
  // stale pointers here.
  delegate->targetObject = nullptr;
  delegate->signature = nullptr;
  RuntimeUnlockObject(target);
  stringStorage::RemoveReference(signature);
}

}  // extern "C"
