// LanguageOptions: the switches that #pragma lines set and translation reads
// while it emits code. A plain record copied by value; the compile starts from
// the driver's copy and each method saves and restores it around its body.
#pragma once

#include <cstdint>

struct LanguageOptions {
  // The defaults a compile starts with.
  LanguageOptions()
      : BoundsChecking(true),
        BackgroundTasks(true),
        NilObjectChecking(true),
        StackOverflowChecking(true),
        Debug(false),
        DisableAutoWaitCursor(false),
        LockRefCountedParameters(true),
        ProfileCode(false),
        X86CallingConvention(0) {}

  bool BoundsChecking;            // index checks on array element access
  bool BackgroundTasks;           // yield call at the end of every loop body
  bool NilObjectChecking;         // nil checks on member access
  bool StackOverflowChecking;     // stack check in method prologs
  bool Debug;                     // debugger hook before each statement
  bool DisableAutoWaitCursor;     // wait-cursor calls around methods
  bool LockRefCountedParameters;  // lock reference-counted parameters in prologs
  bool ProfileCode;               // read by nothing in translation
  uint16_t X86CallingConvention;  // 0 C convention, 1 stdcall
};
