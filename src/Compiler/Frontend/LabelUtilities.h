// Labels of the compile in progress: a label is an interned Int32 constant
// of the context's next label number; only its place in a line makes it a label.
#pragma once

#include "Compiler/InterRep.h"

// A new label of the compile in progress (only during a compile).
TacAddr const* NewLabel();
