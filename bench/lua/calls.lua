local now = dofile(arg[0]:match("^(.*/)") .. "clock.lua")
local Counter = {}
Counter.__index = Counter
function Counter:bump() self.count = self.count + 1 end
local t0 = now()
local o = setmetatable({count = 0}, Counter)
for i = 1, 10000000 do o:bump() end
print(string.format("checksum %d\nus %.0f", o.count, now() - t0))
