// Delegates: objects of the static "Delegate" class binding a code address
// to an optional target object, with an invoker generated per signature;
// type tests compare signature texts (ignoring case), since every delegate
// shares one class. cdecl, C linkage.
#pragma once

#include <cstdint>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"

struct RuntimeDelegate {
  RuntimeObject header;
  void* invoker;               // called by generated code with the delegate and the arguments
  void* function;              // the bound method
  RuntimeObject* targetObject;  // held; 0 for a method without instance
  stringStorage* signature;    // held
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(RuntimeDelegate) == 40, "delegate layout is read by generated code");
#endif

extern "C" {

// A new delegate with one reference holding target and signature; 0 when
// invoker or function is 0 (nothing raised).
RuntimeDelegate* RuntimeCreateDelegate(void* invoker, void* function, RuntimeObject* target,
                                       stringStorage* signature);
// 1 when obj is a delegate whose signature equals the text (ignoring case).
int32_t RuntimeDelegateIsA(RuntimeObject* obj, stringStorage* signature);
// obj with a new reference when RuntimeDelegateIsA holds; nil gives 0;
// otherwise the illegal-cast exception.
RuntimeDelegate* RuntimeCheckDelegateCast(RuntimeObject* obj, stringStorage* signature);
// 1 when both are nil, or both bind the same function to the same target.
int32_t RuntimeCompareDelegates(RuntimeDelegate* a, RuntimeDelegate* b);
// A new string body: "Nil" for a nil delegate, else the target's class name
// (or "Nil" when there is no target).
stringStorage* DelegateTargetGetter(RuntimeDelegate* delegate);
// The class's exitFunction: releases the target and the signature.
void DisposeDelegate(RuntimeDelegate* delegate);
}

// The static "Delegate" class record (instanceSize 40).
RuntimeClass* DelegateClassRecord();
