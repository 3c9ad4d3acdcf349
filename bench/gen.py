#!/usr/bin/env python3
"""Writes the compile-speed sources: FUNCTIONS five-line functions (default
10,000, i.e. 50,000 lines) and an empty main, in the script language, C and
Lua, as OUT/big.qxs, OUT/big.c and OUT/big.lua.

usage: gen.py OUT [FUNCTIONS]"""
import sys

out = sys.argv[1]
N = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
with open(out + "/big.qxs", "w") as f:
    for i in range(N):
        f.write(f"Function F{i}(a As Integer) As Integer\n"
                f"  Dim b As Integer = a * 3 + {i}\n"
                f"  b = b Mod 11 + a\n"
                f"  Return b + 1\n"
                f"End Function\n")
with open(out + "/big.c", "w") as f:
    for i in range(N):
        f.write(f"int f{i}(int a) {{\n"
                f"  int b = a * 3 + {i};\n"
                f"  b = b % 11 + a;\n"
                f"  return b + 1;\n"
                f"}}\n")
    f.write("int main(void) { return 0; }\n")
with open(out + "/big.lua", "w") as f:
    for i in range(N):
        f.write(f"function f{i}(a)\n"
                f"  local b = a * 3 + {i}\n"
                f"  b = b % 11 + a\n"
                f"  return b + 1\n"
                f"end\n")
