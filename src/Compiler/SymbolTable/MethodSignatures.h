// Comparison of method signatures, shared by the resolver (overrides,
// interface slots) and the translators (event handlers, implementations).
#pragma once

class MethodSymbol;

// Same return presence, parameter count, parameter types and roles (the
// implicit self only skipped when both have one); conversion operators also
// need equal return types. Neither may be null.
bool SignaturesMatchExactly(MethodSymbol* a, MethodSymbol* b);
