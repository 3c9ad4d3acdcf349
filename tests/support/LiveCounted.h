// LiveCounted: a value that counts its live copies, for tests that check a
// container releases every value it held exactly once.
#pragma once

struct LiveCounted {
  static inline int sLive = 0;
  LiveCounted() { ++sLive; }
  LiveCounted(LiveCounted const& o) : v(o.v) { ++sLive; }
  LiveCounted& operator=(LiveCounted const&) = default;
  ~LiveCounted() { --sLive; }
  int v = 0;
};
