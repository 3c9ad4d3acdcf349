// Colors: the built-in members of Color values.
#pragma once

#include "Universal/ZORVstring.h"

class SemBase;

// Whether name is one of the Color members.
bool IsPotentialColorMethodName(string name);
// The member's value of the Color expr.
SemBase* HandleColorMethodCall(SemBase* expr, SemBase* ident);
