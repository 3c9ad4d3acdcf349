#!/usr/bin/env python3
"""Measures every benchmark cell several times and prints medians and ratios
to gcc -O0; writes the medians to results.tsv beside the built kernels.

Every peer is timed by the wall clock: kernels time themselves (the "us" line
they print, from a monotonic clock), compile rows are timed from outside as
whole processes. The cells run interleaved, round by round, so that a change
in the machine's load touches every peer alike. Every cell of a kernel row
must print the same checksum.

usage: table.py ROOT OUT RUNS [CPUS]   (CPUS: a taskset list such as 11-14)"""
import os, statistics, subprocess, sys, tempfile, threading, time

root, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
cpus = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None
bench = os.path.join(root, "bench")
qxrun = os.path.join(root, "build/release/host/qxrun")
KERNELS = [("fib", "fib(30)"), ("loop", "3000x3000 loop"), ("strings", "200,000 appends"),
           ("sort", "1e6 Doubles sort"), ("calls", "1e7 method calls"),
           ("nbody", "n-body 5 x 200,000")]
PEERS = ["engine", "gcc -O0", "gcc -O2", "tcc", "Lua 5.4", "LuaJIT"]
TSV_PEERS = ["engine", "gcc-O0", "gcc-O2", "tcc", "lua", "luajit"]
TIMEOUT = 300
# Lua 5.4 finds the clock module bench/run built.
ENV = dict(os.environ, LUA_CPATH=os.path.join(out, "?.so") + ";;")


def pinned(cmd):
    return (["taskset", "-c", cpus] + cmd) if cpus else cmd


def run(cmd):
    """Runs one process; returns (stdout, wall ms, peak resident MB)."""
    with tempfile.TemporaryFile(mode="w+") as so, tempfile.TemporaryFile(mode="w+") as se:
        t0 = time.perf_counter()
        p = subprocess.Popen(pinned(cmd), stdout=so, stderr=se, env=ENV)
        timer = threading.Timer(TIMEOUT, p.kill)
        timer.start()
        try:
            _, status, usage = os.wait4(p.pid, 0)
        except BaseException:
            p.kill()
            raise
        finally:
            timer.cancel()
        ms = (time.perf_counter() - t0) * 1e3
        p.returncode = os.waitstatus_to_exitcode(status)
        so.seek(0)
        se.seek(0)
        if p.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)}: exit {p.returncode}: {se.read().strip()[:200]}")
        return so.read(), ms, usage.ru_maxrss / 1024.0


def kernel_cmd(peer, name):
    return {
        "engine": [qxrun, f"{bench}/qx/{name}.qxs"],
        "gcc -O0": [f"{out}/{name}.gcc-O0"],
        "gcc -O2": [f"{out}/{name}.gcc-O2"],
        "tcc": [f"{out}/{name}.tcc"],
        "Lua 5.4": ["lua5.4", f"{bench}/lua/{name}.lua"],
        "LuaJIT": ["luajit", f"{bench}/lua/{name}.lua"],
    }[peer]


def kernel_cell(peer, name):
    def measure():
        text, _, _ = run(kernel_cmd(peer, name))
        fields = dict(line.split(" ", 1) for line in text.splitlines() if " " in line)
        if "checksum" not in fields or "us" not in fields:
            raise RuntimeError(f"{' '.join(kernel_cmd(peer, name))}: no checksum/us lines")
        return fields["checksum"].strip(), float(fields["us"]) / 1e3, None
    return measure


def compile_cmds(peer):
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


def compile_cell(peer, which):
    def measure():
        ms, peak = 0.0, 0.0
        for cmd in compile_cmds(peer)[which]:
            _, t, mb = run(cmd)
            ms += t
            peak = max(peak, mb)
        return None, ms, peak
    return measure


# (tsv name, table label, {peer: measure}); the peak-memory row reuses the
# engine's compile-only runs.
rows = [(name, label, {p: kernel_cell(p, name) for p in PEERS}) for name, label in KERNELS]
rows.append(("compile", "compile 50k lines", {p: compile_cell(p, 0) for p in PEERS}))
rows.append(("compile-run", "compile+link+run 50k", {p: compile_cell(p, 1) for p in PEERS}))

times = {(r[0], p): [] for r in rows for p in PEERS}
sums = {(r[0], p): set() for r in rows for p in PEERS}
peaks = []
errors = {}
for round_no in range(runs):
    for name, _, cells in rows:
        for peer, measure in cells.items():
            if (name, peer) in errors:
                continue
            try:
                checksum, ms, peak = measure()
            except Exception as e:  # a failing cell is reported, not fatal
                errors[(name, peer)] = str(e)
                continue
            times[(name, peer)].append(ms)
            if checksum is not None:
                sums[(name, peer)].add(checksum)
            if name == "compile" and peer == "engine":
                peaks.append(peak)
    print(f"round {round_no + 1} of {runs} done", flush=True)

for name, _, _ in rows[:len(KERNELS)]:
    seen = {p: sums[(name, p)] for p in PEERS if sums[(name, p)]}
    values = set().union(*seen.values()) if seen else set()
    if len(values) > 1:
        print(f"CHECKSUM MISMATCH in {name}: {seen}")
    else:
        print(f"{name}: checksum {next(iter(values), '?')} agrees")


def median(name, peer):
    v = times[(name, peer)]
    return statistics.median(v) if v and (name, peer) not in errors else None


def ratio(r):
    return f"{r:.0f}" if r >= 100 else f"{r:.2f}" if r >= 0.1 else f"{r:.3f}"


print(f"\nmedian of {runs} runs, ms (ratio to gcc -O0)" + (f", pinned to CPUs {cpus}" if cpus else "") + "\n")
width = 22
print("benchmark".ljust(width) + "".join(p.rjust(17) for p in PEERS))
for name, label, _ in rows:
    base = median(name, "gcc -O0")
    line = label.ljust(width)
    for peer in PEERS:
        v = median(name, peer)
        if v is None:
            line += "n/a".rjust(17)
        elif base:
            line += f"{v:9.1f} ({ratio(v / base)})".rjust(17)
        else:
            line += f"{v:9.1f}".rjust(17)
    print(line)
peak = statistics.median(peaks) if peaks else None
print("compile peak memory".ljust(width) + (f"{peak:9.1f} MB" if peak else "n/a").rjust(17))
for (name, peer), e in errors.items():
    print(f"left out: {name} / {peer}: {e}")

with open(os.path.join(out, "results.tsv"), "w") as f:
    f.write("benchmark\t" + "\t".join(TSV_PEERS) + "\n")
    for name, _, _ in rows:
        cells = [median(name, p) for p in PEERS]
        f.write(name + "\t" + "\t".join("-" if v is None else f"{v:.2f}" for v in cells) + "\n")
    f.write("compile-peak-mb\t" + ("-" if peak is None else f"{peak:.1f}") +
            "\t-" * (len(PEERS) - 1) + "\n")
print(f"\nwritten: {os.path.join(out, 'results.tsv')}")
