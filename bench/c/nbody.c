/*
 * Integrates the motion of five bodies that attract one another and times the run. The state lives
 * in file-level arrays with one slot per body, index 0 being the heavy central one. init must fill
 * them before advance or energy reads them; main then steps the system and reports the final
 * energy, scaled to a whole number, as the checksum.
 */
#include <math.h>
#include "clock.h"
/* Five bodies (the Sun and the four outer planets), 200,000 steps of 0.01. */
#define N 5
static const double PI = 3.141592653589793, DAYS = 365.24;
static double x[N], y[N], z[N], vx[N], vy[N], vz[N], m[N];
static void init(void) {
  static const double b[N][7] = {
      {0, 0, 0, 0, 0, 0, 1},
      {4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
       1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05,
       9.54791938424326609e-04},
      {8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
       -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05,
       2.85885980666130812e-04},
      {1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
       2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05,
       4.36624404335156298e-05},
      {1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
       2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05,
       5.15138902046611451e-05}};
  for (int i = 0; i < N; i++) {
    x[i] = b[i][0]; y[i] = b[i][1]; z[i] = b[i][2];
    vx[i] = b[i][3] * DAYS; vy[i] = b[i][4] * DAYS; vz[i] = b[i][5] * DAYS;
    /* With lengths in astronomical units, times in years and masses in solar masses, the
       gravitational constant is 4 pi squared; folding it into m spares advance a factor. */
    m[i] = b[i][6] * 4 * PI * PI;
  }
  double px = 0, py = 0, pz = 0;
  for (int i = 0; i < N; i++) { px += vx[i] * m[i]; py += vy[i] * m[i]; pz += vz[i] * m[i]; }
  /* Body 0 takes the momentum opposite to the others' sum, so the system as a whole does not
     drift. Its own velocity is still zero in the sums above. */
  vx[0] = -px / m[0]; vy[0] = -py / m[0]; vz[0] = -pz / m[0];
}
static double energy(void) {
  double e = 0;
  for (int i = 0; i < N; i++) {
    e += 0.5 * m[i] * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
    /* Starting at i + 1 counts each pair once. */
    for (int j = i + 1; j < N; j++) {
      double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
      e -= m[i] * m[j] / sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  return e;
}
static void advance(double dt) {
  for (int i = 0; i < N; i++)
    for (int j = i + 1; j < N; j++) {
      double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
      double d2 = dx * dx + dy * dy + dz * dz;
      double mag = dt / (d2 * sqrt(d2));
      double mi = m[i] * mag, mj = m[j] * mag;
      /* Each body is pulled by the other's mass, with opposite signs, so a pair's total momentum
         is unchanged. */
      vx[i] -= dx * mj; vy[i] -= dy * mj; vz[i] -= dz * mj;
      vx[j] += dx * mi; vy[j] += dy * mi; vz[j] += dz * mi;
    }
  /* Positions move only after every pair has been handled; moving them earlier would let later
     pairs see a mix of old and new places. */
  for (int i = 0; i < N; i++) { x[i] += dt * vx[i]; y[i] += dt * vy[i]; z[i] += dt * vz[i]; }
}
int main(void) {
  double t0 = now_us();
  init();
  for (int k = 0; k < 200000; k++) advance(0.01);
  /* The energy to 1e-9: other orders of rounding stay well below that. */
  REPORT(floor(-energy() * 1e9), t0);
  return 0;
}
