-- Plain concatenation, as the script does (strings are immutable).
local now = dofile(arg[0]:match("^(.*/)") .. "clock.lua")
local t0 = now()
local s = ""
for i = 1, 200000 do s = s .. "x" end
print(string.format("checksum %d\nus %.0f", #s, now() - t0))
