// Hand-built programs for engine runs: the main body laid out as the
// program assembler lays it out (runtime start-up, the initializers, the
// statements, the finalizers, runtime exit, stop) and calls of the bridges
// with the engine as their hidden first argument.
#pragma once

#include "Compiler/Intrinsics.h"
#include "Plugin/QxScriptCorrespondent.h"
#include "harness/TacBuilder.h"

class TacProgram {
 public:
  TacProgram(TacBuilder& b, QxScriptCorrespondent* engine) : b(b), mEngine(engine) {}

  void MainStart() {
    b.Add(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeInit), nullptr, nullptr);
    Call("% initialize");
  }
  void MainEnd() {
    Call("% finalize");
    TacAddr const* status = b.Static(kSInt32Type, "%status");
    b.Add(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeExit), nullptr, status);
    b.Add(TacOpcode::Stop, status, nullptr, nullptr);
  }
  void Call(char const* name, TacAddr const* result = nullptr) {
    b.Add(TacOpcode::Call, b.Str(name), nullptr, result);
  }
  void Put(TacAddr const* argument) { b.Add(TacOpcode::PutParam, argument, nullptr, nullptr); }
  void Print(char const* text) { PrintValue(b.Str(text)); }
  void PrintValue(TacAddr const* text) {
    Put(EngineAddress());
    Put(text);
    Call("Print");
  }
  void InputInto(char const* prompt, TacAddr const* answer) {
    Put(EngineAddress());
    Put(b.Str(prompt));
    Call("Input", answer);
  }

 private:
  TacAddr const* EngineAddress() { return b.Int(long(uintptr_t(mEngine))); }

  TacBuilder& b;
  QxScriptCorrespondent* mEngine;
};
