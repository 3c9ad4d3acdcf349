local now = dofile(arg[0]:match("^(.*/)") .. "clock.lua")
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local t0 = now()
local r = fib(30)
print(string.format("checksum %d\nus %.0f", r, now() - t0))
