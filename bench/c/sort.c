/*
 * Times filling, sorting and sampling a million doubles; the fixed seed makes the checksum
 * repeatable.
 */
#include "clock.h"
#include <math.h>
#include <stdlib.h>
static int cmp(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}
int main(void) {
  double t0 = now_us();
  enum { N = 1000000 };
  double *a = malloc(N * sizeof *a), x = 12345;
  for (int i = 0; i < N; i++) {
    /* The product stays below 2^46, so a double holds it exactly. */
    double p = x * 16807;
    x = p - floor(p / 2147483647) * 2147483647;
    a[i] = x / 2147483647;
  }
  qsort(a, N, sizeof *a, cmp);
  long c = 0;
  for (int i = 0; i < N; i += 1000) c += (long)floor(a[i] * 1000);
  REPORT(c, t0);
  free(a);
  return 0;
}
