-- Five bodies (the Sun and the four outer planets), 200,000 steps of 0.01.
local now = dofile(arg[0]:match("^(.*/)") .. "clock.lua")
local sqrt, floor = math.sqrt, math.floor
local PI, DAYS = 3.141592653589793, 365.24
local b = {
  {0, 0, 0, 0, 0, 0, 1},
  {4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
   1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04},
  {8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
   -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04},
  {1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
   2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05},
  {1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
   2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05}}
local N = 5
local t0 = now()
local x, y, z, vx, vy, vz, m = {}, {}, {}, {}, {}, {}, {}
for i = 1, N do
  x[i], y[i], z[i] = b[i][1], b[i][2], b[i][3]
  vx[i], vy[i], vz[i] = b[i][4] * DAYS, b[i][5] * DAYS, b[i][6] * DAYS
  m[i] = b[i][7] * 4 * PI * PI
end
local px, py, pz = 0, 0, 0
for i = 1, N do px = px + vx[i] * m[i]; py = py + vy[i] * m[i]; pz = pz + vz[i] * m[i] end
vx[1], vy[1], vz[1] = -px / m[1], -py / m[1], -pz / m[1]
local function advance(dt)
  for i = 1, N do
    for j = i + 1, N do
      local dx, dy, dz = x[i] - x[j], y[i] - y[j], z[i] - z[j]
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = dt / (d2 * sqrt(d2))
      local mi, mj = m[i] * mag, m[j] * mag
      vx[i] = vx[i] - dx * mj; vy[i] = vy[i] - dy * mj; vz[i] = vz[i] - dz * mj
      vx[j] = vx[j] + dx * mi; vy[j] = vy[j] + dy * mi; vz[j] = vz[j] + dz * mi
    end
  end
  for i = 1, N do x[i] = x[i] + dt * vx[i]; y[i] = y[i] + dt * vy[i]; z[i] = z[i] + dt * vz[i] end
end
local function energy()
  local e = 0
  for i = 1, N do
    e = e + 0.5 * m[i] * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i])
    for j = i + 1, N do
      local dx, dy, dz = x[i] - x[j], y[i] - y[j], z[i] - z[j]
      e = e - m[i] * m[j] / sqrt(dx * dx + dy * dy + dz * dz)
    end
  end
  return e
end
for _ = 1, 200000 do advance(0.01) end
print(string.format("checksum %d\nus %.0f", floor(-energy() * 1e9), now() - t0))
