/*
 * Times the doubly recursive fib(30), whose checksum is 832040.
 */
#include "clock.h"
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
int main(void) { double t0 = now_us(); int r = fib(30); REPORT(r, t0); return 0; }
