/* Microsecond wall clock shared by the C benchmarks. */
#include <stdio.h>
#include <time.h>
static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}
#define REPORT(sum, t0) printf("checksum %ld\nus %.0f\n", (long)(sum), now_us() - (t0))
