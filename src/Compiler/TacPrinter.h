// A stable text form of three-address code, for tests and debug dumps: one
// line per instruction, "line: Opcode a, b -> result", the source line
// counted from 1 as compile errors count it. Constants print by
// type and value, storage by class and a number given in order of first
// appearance (no pointers, no process-wide counters), absent operands as "-".
// Label numbers are the compile's own, which restart at 1 every compile.
#pragma once

#include <string>

class TacBlock;

std::string PrintTac(TacBlock const& block);
