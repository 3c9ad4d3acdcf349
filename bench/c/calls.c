#include "clock.h"
/* A method call through a function pointer, as a virtual call would be. */
typedef struct Counter { int count; void (*bump)(struct Counter *); } Counter;
static void bump(Counter *c) { c->count++; }
int main(void) {
  double t0 = now_us();
  static Counter o = {0, bump};
  Counter *volatile p = &o;
  for (int i = 0; i < 10000000; i++) p->bump(p);
  REPORT(o.count, t0);
  return 0;
}
