-- Plain concatenation, as the script does (strings are immutable).
local t0 = os.clock()
local s = ""
for i = 1, 200000 do s = s .. "x" end
print(string.format("checksum %d\nus %.0f", #s, (os.clock() - t0) * 1e6))
