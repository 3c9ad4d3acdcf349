// QxScriptCorrespondent: how the running script reaches its engine: error
// reports, output, input and yields. The engine object implements it; the
// run wrapper makes it the runtime's correspondent for the time of a run.
#pragma once

// Run-time error numbers passed to ScriptError.
enum RuntimeErrorCode : int {
  kRuntimeErrorUnhandledException = 2,
  kRuntimeErrorStackOverflow = 6,
  kRuntimeErrorStackOverflow2 = 7,
  kRuntimeErrorOutOfBounds = 9,
  kRuntimeErrorExceptionClass = 10,
  kRuntimeErrorNestedRun = 11,  // a program run again while it runs
  kRuntimeErrorNoMemory = 12,   // the run's set-up could not have its memory: nothing ran
};

class QxScriptCorrespondent {
 public:
  virtual void ScriptError(RuntimeErrorCode code, unsigned long line) {
    (void)code;
    (void)line;
  }
  virtual void Print(char const* text, unsigned long length) {
    (void)text;
    (void)length;
  }
  // The answer is a new[] array the caller deletes; null for none.
  virtual unsigned char* Input(char const* prompt, unsigned long length,
                               unsigned long* answerLength) {
    (void)prompt;
    (void)length;
    if (answerLength) *answerLength = 0;
    return nullptr;
  }
  virtual void ScriptYield() {}

 protected:
  // Never deleted through this interface.
  ~QxScriptCorrespondent() = default;
};
