/* Lua 5.4 module benchclock: now_us(), the monotonic wall clock in microseconds. */
#include <lauxlib.h>
#include <lua.h>
#include <time.h>

static int now_us(lua_State *L) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  lua_pushnumber(L, t.tv_sec * 1e6 + t.tv_nsec / 1e3);
  return 1;
}

int luaopen_benchclock(lua_State *L) {
  lua_newtable(L);
  lua_pushcfunction(L, now_us);
  lua_setfield(L, -2, "now_us");
  return 1;
}
