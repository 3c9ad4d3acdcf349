local now = dofile(arg[0]:match("^(.*/)") .. "clock.lua")
local t0 = now()
local s = 0
for i = 0, 2999 do
  for j = 0, 2999 do s = s + (i * j) % 7 end
end
print(string.format("checksum %d\nus %.0f", s, now() - t0))
