local now = dofile(arg[0]:match("^(.*/)") .. "clock.lua")
local floor = math.floor
local t0 = now()
local a, x = {}, 12345.0
for i = 1, 1000000 do
  local p = x * 16807
  x = p - floor(p / 2147483647) * 2147483647
  a[i] = x / 2147483647
end
table.sort(a)
local c = 0
for i = 1, 1000000, 1000 do c = c + floor(a[i] * 1000) end
print(string.format("checksum %d\nus %.0f", c, now() - t0))
