// Signature matching of two methods (see MethodSignatures.h).
#include "Compiler/SymbolTable/MethodSignatures.h"

#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

char const kOperatorConvertName[] = "Operator_Convert";

}  // namespace

bool SignaturesMatchExactly(MethodSymbol* a, MethodSymbol* b) {
  QX_ASSERT(a);
  QX_ASSERT(b);
  if (a->GetReturnType().Null() != b->GetReturnType().Null()) return false;
  if (a->CountParameters() != b->CountParameters()) return false;
  // Only two implicit selves are left out; a shared method's first parameter
  // is its own, so overloads that differ there stay apart.
  unsigned int first = (a->IsInstanceMethod() && b->IsInstanceMethod()) ? 1 : 0;
  for (unsigned int i = first; i < a->CountParameters(); ++i) {
    ParameterSymbol* pa = a->GetParameter(i);
    ParameterSymbol* pb = b->GetParameter(i);
    if (pa->GetType() != pb->GetType() || pa->mRole != pb->mRole) return false;
  }
  if (a->Name() != kOperatorConvertName) return true;
  // Conversion operators differ by their result only.
  if (b->Name() != kOperatorConvertName) return false;
  return a->GetReturnType() == b->GetReturnType();
}
