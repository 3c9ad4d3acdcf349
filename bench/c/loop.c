/*
 * Times nine million inner steps of integer multiply, remainder and add.
 */
#include "clock.h"
int main(void) {
  double t0 = now_us();
  int s = 0;
  for (int i = 0; i < 3000; i++)
    for (int j = 0; j < 3000; j++) s += (i * j) % 7;
  REPORT(s, t0);
  return 0;
}
