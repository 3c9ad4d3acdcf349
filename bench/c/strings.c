#include "clock.h"
#include <stdlib.h>
#include <string.h>
/* Appends into a growing buffer, as an idiomatic C program would. */
int main(void) {
  double t0 = now_us();
  size_t len = 0, cap = 16;
  char *s = malloc(cap);
  for (int i = 0; i < 200000; i++) {
    if (len + 2 > cap) { cap *= 2; s = realloc(s, cap); }
    s[len++] = 'x';
    s[len] = 0;
  }
  long n = (long)strlen(s);
  REPORT(n, t0);
  free(s);
  return 0;
}
