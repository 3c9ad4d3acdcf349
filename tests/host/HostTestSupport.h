// Test helpers for the host: texts in and out of built-ins, and the engine's
// runtime bound in-process with the nil-object exception counted instead of
// raised.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/EngineRuntime.h"
#include "host/StaticEngineRuntime.h"

// A UTF-8 body the test owns; "" is the empty string (null body).
class Arg {
 public:
  Arg(char const* text, unsigned long encoding = kEncodingUTF8) {
    string s;
    s.ConstructFromBuffer(text, (unsigned)strlen(text));
    s.SetEncoding(encoding);
    mBody = s.ExtractStringStorage();
  }
  Arg(std::string const& text) : Arg(text.c_str()) {}
  ~Arg() { stringStorage::RemoveReference(mBody); }
  Arg(Arg const&) = delete;
  Arg& operator=(Arg const&) = delete;
  operator stringStorage*() const { return mBody; }

 private:
  stringStorage* mBody = nullptr;
};

// The bytes of a result body, which is released.
inline std::string Take(stringStorage* s) {
  std::string text = s ? std::string(s->CString(), s->length) : std::string();
  stringStorage::RemoveReference(s);
  return text;
}

inline int& NilRaises() {
  static int count = 0;
  return count;
}

// Binds the linked runtime; RaiseNilObjectException only counts.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BindEngineRuntime([](char const* name) -> void* {
      if (strcmp(name, "RaiseNilObjectException") == 0)
        return reinterpret_cast<void*>(+[] { ++NilRaises(); });
      return StaticEngineLookup(name);
    });
    NilRaises() = 0;
  }
};
