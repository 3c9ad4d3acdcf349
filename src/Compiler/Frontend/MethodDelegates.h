// Delegate types and values: the declaration action, the two signature texts
// (link signature names invoker stubs, type signature is the run-time
// identity), implicit delegate types of AddressOf targets, the invoker stubs
// gathered per compile, delegates made by AddressOf and by New D(pointer).
#pragma once

#include <cstdint>

#include "Compiler/SmartRef.h"
#include "Compiler/datatypes.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class DelegateSymbol;
class MethodSymbol;
class SemBase;
class SemCode;
struct SourceLocation;
enum FunctionResultMode : int32_t;

// Same return type, same parameter count and the same parameter types from
// the first declared parameter on (names, modes and roles do not count).
bool DelegateSignaturesMatch(DelegateSymbol* to, DelegateSymbol* from);

// Members reached through a delegate type's name, or through the word
// Delegate itself (delegate null): always error 11 at the member.
SemBase* StaticDelegateScopeLookup(DelegateSymbol* delegate, SemBase* member, SemBase* arguments,
                                   SemBase* value, FunctionResultMode mode);

// "%" return code "%" parameter codes: names the invoker stubs.
string DelegateLinkSignature(MethodSymbol* method);
// "( T1, T2 ) as R": the delegate's run-time identity. A ByRef parameter is
// written "ByRef T", so it never matches a ByVal one.
string DelegateTypeSignature(MethodSymbol* method);
// A new delegate type with the method's signature (kept by the context).
IRDataType MakeImplicitDelegateType(MethodSymbol* method);
// Reports the external-type errors of the delegate's signature at location.
void TestDelegateForExternalTypes(DelegateSymbol* delegate, SourceLocation const& location);

// The stub's function; signature gives parameter types and the result.
SemCode* MakeInvokerStub(MethodSymbol* signature, bool instance, string name);
// The stub's address (a Ptr value) fetched into code; made once per compile.
SemBase* LookupInvokerStub(MethodSymbol* signature, bool instance, SemBase* code);

// Appends to code the creation of a delegate of the type from its argument
// (a pointer, or a delegate of a matching signature) into code's result.
SemBase* CreateNewDelegateInstance(DelegateSymbol* delegate, SemBase* arguments, SemBase* code);
// The delegate type's signature string as a value node (its run-time identity).
SemBase* LookupDelegateSignature(DelegateSymbol* delegate);

// A delegate of the target (object: its receiver, or null).
SemBase* AddressOfFunction(MethodSymbol* target, SemBase* object);
// More than one distinct method; leading repeats of the first are dropped.
bool IsAmbiguousAddressOfOverload(Ref<SimpleVector<MethodSymbol*> > list);
