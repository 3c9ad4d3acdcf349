#!/usr/bin/env python3
"""Measures every benchmark cell several times and prints medians and ratios
to gcc -O0. Kernels time themselves (the "us" line they print); compile rows
are timed from outside. Every cell of a row must print the same checksum."""
import os, statistics, subprocess, sys, time

root, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
bench = os.path.join(root, "bench")
qxrun = os.path.join(root, "build/release/host/qxrun")
KERNELS = ["fib", "loop", "strings", "sort", "calls"]
PEERS = ["engine", "gcc -O0", "gcc -O2", "tcc", "Lua 5.4", "LuaJIT"]


def kernel_cmd(peer, name):
    return {
        "engine": [qxrun, f"{bench}/qx/{name}.qxs"],
        "gcc -O0": [f"{out}/{name}.gcc-O0"],
        "gcc -O2": [f"{out}/{name}.gcc-O2"],
        "tcc": [f"{out}/{name}.tcc"],
        "Lua 5.4": ["lua5.4", f"{bench}/lua/{name}.lua"],
        "LuaJIT": ["luajit", f"{bench}/lua/{name}.lua"],
    }[peer]


def run_kernel(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    fields = dict(line.split(" ", 1) for line in p.stdout.splitlines() if " " in line)
    if p.returncode != 0 or "checksum" not in fields:
        raise RuntimeError(f"{' '.join(cmd)}: exit {p.returncode}: {p.stderr.strip()[:200]}")
    return fields["checksum"].strip(), float(fields["us"]) / 1e3


def timed(cmds):
    t0 = time.perf_counter()
    for cmd in cmds:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
        if p.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)}: exit {p.returncode}: {p.stderr.strip()[:200]}")
    return (time.perf_counter() - t0) * 1e3


def compile_cells(peer):
    """(compile only, compile+link+run) commands for the 50,000-line source."""
    big = f"{out}/big"
    lua_check = ["-e", f"assert(loadfile('{big}.lua'))"]
    if peer == "engine":
        return [[qxrun, "--check", f"{big}.qxs"]], [[qxrun, f"{big}.qxs"]]
    if peer.startswith("gcc"):
        opt = peer.split()[1]
        obj = f"{big}{opt}.o"
        comp = [["gcc", "-m32", opt, "-c", f"{big}.c", "-o", obj]]
        return comp, comp + [["gcc", "-m32", obj, "-o", f"{big}{opt}"], [f"{big}{opt}"]]
    if peer == "tcc":
        return [["tcc", "-c", f"{big}.c", "-o", f"{big}.tcc.o"]], [["tcc", "-run", f"{big}.c"]]
    exe = "lua5.4" if peer == "Lua 5.4" else "luajit"
    return [[exe] + lua_check], [[exe, f"{big}.lua"]]


def ratio(r):
    return f"{r:.0f}" if r >= 100 else f"{r:.2f}" if r >= 0.1 else f"{r:.3f}"


rows = []  # (name, {peer: median ms or error text})
for name in KERNELS:
    cells, sums = {}, {}
    for peer in PEERS:
        try:
            results = [run_kernel(kernel_cmd(peer, name)) for _ in range(runs)]
            sums[peer] = results[0][0]
            cells[peer] = statistics.median(r[1] for r in results)
        except Exception as e:  # a failing cell is reported, not fatal
            cells[peer] = str(e)
    if len(set(sums.values())) > 1:
        print(f"CHECKSUM MISMATCH in {name}: {sums}")
    else:
        print(f"{name}: checksum {next(iter(sums.values()), '?')} agrees")
    rows.append((name, cells))

for label, which in (("compile 50k lines", 0), ("compile+link+run 50k", 1)):
    cells = {}
    for peer in PEERS:
        cmds = compile_cells(peer)[which]
        try:
            cells[peer] = statistics.median(timed(cmds) for _ in range(runs))
        except Exception as e:
            cells[peer] = str(e)
    rows.append((label, cells))

print(f"\nmedian of {runs} runs, ms (ratio to gcc -O0)\n")
width = 22
print("benchmark".ljust(width) + "".join(p.rjust(17) for p in PEERS))
errors = []
for name, cells in rows:
    base = cells.get("gcc -O0")
    line = name.ljust(width)
    for peer in PEERS:
        v = cells[peer]
        if isinstance(v, str):
            line += "n/a".rjust(17)
            errors.append(f"{name} / {peer}: {v}")
        elif isinstance(base, float) and base > 0:
            line += f"{v:9.1f} ({ratio(v / base)})".rjust(17)
        else:
            line += f"{v:9.1f}".rjust(17)
    print(line)
for e in errors:
    print("left out:", e)
