// Stand-ins for the PowerPC operations not built yet: each reports one
// compile error naming the operation, so such a script fails to compile
// instead of producing wrong code. An operation leaves this file when it is
// built.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

void CGPPC::NotYet(char const* operation) {
  SimpleVector<string> parameters;
  parameters.push_back(string("PowerPC code for ") + string(operation));
  Error(kTypeMismatchError, parameters);
}

