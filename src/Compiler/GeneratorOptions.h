// Generator options: the option records of the code generators, kept in the
// core model so that the compile settings (compiler.h) can hold them without
// depending on a back end. Each generator reads its own record.
#pragma once

#include <cstdint>

// Options of the IA-32 generator. The engine's compiles leave the first
// 0. The others are improvements of the code, on unless a test turns them
// off (SetImprovements) to get the plain code, which must behave the same.
struct CGIA32Options {
  uint8_t mAlignStack16 = 0;  // keep ESP 16-byte aligned at calls
  // Single and Double in XMM registers: moves, arithmetic, negation,
  // comparisons, conversions between them and from narrow integers, array
  // elements and arguments, with constants read from the function's pool
  // (off: the x87 stack). Calls still return floats in ST0.
  uint8_t mUseSSE2FloatingPointMath = 1;
  // A loop's yield counts the run's countdown word down inline and calls
  // the entry only when it runs out (off: a call on every pass).
  uint8_t mInlineYield = 1;
  // The stack check compares ESP with the run's bound inline and calls the
  // entry only below it or when the countdown runs out (off: a call each time).
  uint8_t mInlineStackCheck = 1;
  // After a call whose result nobody takes, the x87 top is popped only when
  // the callee returns a Single or Double, and tested only when the callee is
  // not known (off: tested after every such call).
  uint8_t mX87CheckByCallee = 1;
  // Lock, Unlock and SwapLocks test for Nil (SwapLocks: for the same value
  // on both sides) inline and call their entry only for an object.
  uint8_t mInlineNilTests = 1;
  // A release, clear, lock or Nil store of a variable the code since the
  // last label already left Nil emits nothing.
  uint8_t mSkipKnownNil = 1;
  // Those facts survive a label that only the fall-through and branches
  // from before it reach, where all of them agree (off: a label ends them).
  uint8_t mKnownNilPastLabels = 1;
  // The register cache survives a forward label every way into which is
  // known: it keeps what every branch there and the fall-through agree on
  // (off: a label that is not a loop head forgets the registers).
  uint8_t mRegistersPastLabels = 1;
  // A comparison whose Boolean only the next line's branch reads is one
  // cmp and one conditional jump.
  uint8_t mFuseCompareBranch = 1;
  // A variable that no later line reads is not stored (dead clears and
  // results); one read later in the same straight-line code stays in its
  // register until then (written back before any call or region mark).
  uint8_t mSkipDeadStores = 1;
  // With it: a clear or store of a frame variable read across labels is
  // left out too where no path reads the value before the next write.
  uint8_t mDeadStoresAcrossLabels = 1;
  // Constant operands as immediates, static data by absolute address, and
  // division and remainder by a constant without the run-time tests.
  uint8_t mImmediateOperands = 1;
  // The register cache survives a loop's head, reached only by the fall-
  // through and the loop's own back-edges, which reload what it expects.
  uint8_t mLoopRegisters = 1;
  // The normal path of a default handler with nothing between its landing
  // point and its test jumps past the test (its variable is 0 there).
  uint8_t mBypassDefaultHandlers = 1;
  // A temporary that holds a method call's receiver borrows the receiver's
  // reference (no lock, no release) where nothing between can release it.
  uint8_t mBorrowReceivers = 1;
  // A temporary that holds an array taken from a variable for an element
  // access borrows the variable's reference where nothing up to its last
  // read can release or replace that array.
  uint8_t mBorrowArrays = 1;
  // Such a temporary is not cleared, and a release that only clears leaves
  // its slot alone: nothing reads either before it is written again.
  uint8_t mSkipBorrowedClears = 1;
  // A parameter that the body never writes is read where the caller pushed
  // it, without a copy into the frame (off when debugger data is asked for:
  // the debugger reads parameters in the frame).
  uint8_t mParametersInPlace = 1;
  // A jump to a handler block that the normal path jumps over goes to that
  // jump's target at once.
  uint8_t mThreadJumps = 1;
  // After a call ESP is computed from EBP (lea) instead of loaded from the
  // frame's saved-ESP slot, which the handler entries still read.
  uint8_t mComputedStackReload = 1;
  // The prolog's stack check waits for the first path that calls: a path
  // to the function's end without a call runs none.
  uint8_t mStackCheckWaits = 1;
  // An object's Lock and Unlock change its count inline; the entry runs
  // only for a last reference or an object being torn down.
  uint8_t mInlineCounts = 1;
  // An element of a one-dimensional Double or Integer array is read and
  // written inline behind a guard on the array's operation table.
  uint8_t mInlineElements = 1;
  // Such an access loads the element entry from the array's table only on
  // its call's path, not before the guard.
  uint8_t mLazyElementEntry = 1;
  // Frame variables whose values never cross a label share frame slots
  // with those never wanted at the same time, and the frame holds only the
  // variables the function names (off: each at the offset its table gave).
  uint8_t mReuseFrameSlots = 1;

  // Every improvement on or off at once.
  void SetImprovements(bool on) {
    uint8_t v = on ? 1 : 0;
    mInlineYield = v;
    mInlineStackCheck = v;
    mX87CheckByCallee = v;
    mInlineNilTests = v;
    mSkipKnownNil = v;
    mKnownNilPastLabels = v;
    mRegistersPastLabels = v;
    mFuseCompareBranch = v;
    mSkipDeadStores = v;
    mDeadStoresAcrossLabels = v;
    mImmediateOperands = v;
    mLoopRegisters = v;
    mBypassDefaultHandlers = v;
    mBorrowReceivers = v;
    mBorrowArrays = v;
    mSkipBorrowedClears = v;
    mParametersInPlace = v;
    mThreadJumps = v;
    mComputedStackReload = v;
    mStackCheckWaits = v;
    mInlineCounts = v;
    mInlineElements = v;
    mLazyElementEntry = v;
    mReuseFrameSlots = v;
    mUseSSE2FloatingPointMath = v;
  }
};

// Options of the PowerPC generator; the engine's compiles leave all 0.
struct CGPPCOptions {
  // 0: the caller supplies r2 and indirect calls go through a glue routine;
  // 1: each function computes r2 in its prolog and calls through CTR.
  uint32_t mLinkageModel = 0;
  uint8_t mLongFunctionPointerOffsets = 0;  // descriptor offsets from r2 in two halves
  uint8_t mLongStringOffsets = 0;           // literal offsets from r2 in two halves
  uint8_t mTracebackTables = 0;             // a traceback table after each function
};
