-- Microsecond wall clock shared by the Lua benchmarks, so that every peer is
-- timed the same way (os.clock is CPU time). LuaJIT reads the clock through
-- its FFI; Lua 5.4 through the small C module bench/run builds (benchclock).
if jit then
  local ffi = require("ffi")
  ffi.cdef[[
    struct bench_timespec { long tv_sec; long tv_nsec; };
    int clock_gettime(int clk, struct bench_timespec *t);
  ]]
  local t = ffi.new("struct bench_timespec")
  return function()
    ffi.C.clock_gettime(1, t) -- CLOCK_MONOTONIC
    return tonumber(t.tv_sec) * 1e6 + tonumber(t.tv_nsec) / 1e3
  end
end
return require("benchclock").now_us
