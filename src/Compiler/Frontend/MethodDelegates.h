// Delegate types: the comparison of their signatures.
#pragma once

#include <cstdint>

class DelegateSymbol;

// Same return type, same parameter count and the same parameter types from
// the first declared parameter on (names, modes and roles do not count).
bool DelegateSignaturesMatch(DelegateSymbol* to, DelegateSymbol* from);

// Members reached through a delegate type's name, or through the word
// Delegate itself (delegate null).
class SemBase;
enum FunctionResultMode : int32_t;
SemBase* StaticDelegateScopeLookup(DelegateSymbol* delegate, SemBase* member, SemBase* arguments,
                                   SemBase* value, FunctionResultMode mode);

// Appends to code the creation of a delegate of the type from its argument
// (an AddressOf or another delegate) into code's result (used by New).
SemBase* CreateNewDelegateInstance(DelegateSymbol* delegate, SemBase* arguments, SemBase* code);
// The delegate type's signature string as a value node (its run-time identity).
SemBase* LookupDelegateSignature(DelegateSymbol* delegate);
