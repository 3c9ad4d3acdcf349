// Calls a runtime entry the way generated code does: arguments pushed as
// whole 32-bit words (64-bit values low word first in memory), a plain call,
// ESP reloaded afterwards; results read from EDX:EAX or the x87 stack top.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
// Pushes words[count - 1] .. words[0], calls fn, returns EDX:EAX as it stands.
uint64_t QxCallWords(void const* fn, uint32_t const* words, int count);
// The same, returning the x87 stack top; *pushed is how many x87 registers
// the call left occupied (one for a well-behaved Double result).
double QxCallWordsX87(void const* fn, uint32_t const* words, int count, int* pushed);
}

namespace cdecl_call {

template <typename T>
void Push(std::vector<uint32_t>& w, T v) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "stack arguments are whole words");
  uint32_t parts[2] = {0, 0};
  std::memcpy(parts, &v, sizeof(T));
  w.push_back(parts[0]);
  if (sizeof(T) == 8) w.push_back(parts[1]);
}

template <typename... A>
std::vector<uint32_t> Words(A... args) {
  std::vector<uint32_t> w;
  (Push(w, args), ...);
  return w;
}

// EDX:EAX after the call.
template <typename... A>
uint64_t Pair(void const* fn, A... args) {
  std::vector<uint32_t> w = Words(args...);
  return QxCallWords(fn, w.data(), (int)w.size());
}

// EAX after the call (all 32 bits).
template <typename... A>
uint32_t Eax(void const* fn, A... args) {
  return (uint32_t)Pair(fn, args...);
}

// The x87 stack top, checking that exactly one value was left there.
template <typename... A>
double X87(void const* fn, A... args) {
  std::vector<uint32_t> w = Words(args...);
  int pushed = -1;
  double r = QxCallWordsX87(fn, w.data(), (int)w.size(), &pushed);
  EXPECT_EQ(pushed, 1) << "a Double result leaves exactly one x87 value";
  return r;
}

inline uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

}  // namespace cdecl_call
