// Delegate types: signature comparison over the types' "Invoke" methods.
#include "Compiler/Frontend/MethodDelegates.h"

#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

bool DelegateSignaturesMatch(DelegateSymbol* to, DelegateSymbol* from) {
  QX_ASSERT(to);
  QX_ASSERT(from);
  MethodSymbol* a = to->Invoker();
  MethodSymbol* b = from->Invoker();
  if (a->GetReturnType() != b->GetReturnType()) return false;
  unsigned int count = a->CountParameters();
  if (count != b->CountParameters()) return false;
  // Index 0 is the implicit self of the invoker.
  for (unsigned int i = 1; i < count; ++i)
    if (a->GetParameter(i)->GetType() != b->GetParameter(i)->GetType()) return false;
  return true;
}
