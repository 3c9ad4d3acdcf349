// CGPPC operands: constants into registers, the base and displacement of a
// variable by storage class, loads and stores by type (narrow integers
// re-extended on every read), 64-bit pairs, variable addresses and
// structure copies.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Universal/assertToDebugStr.h"
