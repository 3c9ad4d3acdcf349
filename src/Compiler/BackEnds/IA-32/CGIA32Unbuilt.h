// Stand-in for CGIA32 operations not written yet: each stops with a broken
// invariant naming itself. An operation leaves its list when its real
// version is added.
#pragma once

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Universal/assertToDebugStr.h"

#define QX_CGIA32_UNBUILT(name)                                                      \
  void CGIA32::tac_##name(TacLine const& line) {                                     \
    (void)line;                                                                      \
    xxxxxxx_printassertion(QX_ASSERT_MESSAGE, __FILE__, __LINE__, "tac_" #name " not built"); \
  }
