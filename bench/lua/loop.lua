local t0 = os.clock()
local s = 0
for i = 0, 2999 do
  for j = 0, 2999 do s = s + (i * j) % 7 end
end
print(string.format("checksum %d\nus %.0f", s, (os.clock() - t0) * 1e6))
