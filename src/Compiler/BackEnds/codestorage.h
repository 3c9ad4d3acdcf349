// The compiled-module format in one include: byte blocks (DataBlock.h),
// fix-up records (Import.h), function and static data blocks with their line
// tables and exception marks (FunctionBlock.h) and the module (CodeModule.h).
// This library depends only on the foundation library and Ref.
#pragma once

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/BackEnds/CodeOffsetToLineIndex.h"
#include "Compiler/BackEnds/DataBlock.h"
#include "Compiler/BackEnds/FunctionBlock.h"
#include "Compiler/BackEnds/Import.h"
