// QxScriptCorrespondent: how the running script reaches its engine: error
// reports, output, input and yields. The engine object implements it; the
// run wrapper makes it the runtime's correspondent for the time of a run.
// Also the run-time error numbers and the host class each stands for.
#pragma once

#include <cstring>

enum RuntimeErrorCode : int {
#define QX_RUNTIME_ERROR(name, number, hostClass) name = number,
#include "Plugin/RuntimeErrorCodes.def"
#undef QX_RUNTIME_ERROR
};

// The class of the host exception object for code.
inline char const* RuntimeErrorClassName(RuntimeErrorCode code) {
  switch (code) {
#define QX_RUNTIME_ERROR(name, number, hostClass) \
  case name:                                      \
    return hostClass;
#include "Plugin/RuntimeErrorCodes.def"
#undef QX_RUNTIME_ERROR
  }
  return "RuntimeException";
}

// The first code of a built-in exception class (spelled as declared); false
// for any other name.
inline bool RuntimeErrorOfClass(char const* className, RuntimeErrorCode* code) {
#define QX_RUNTIME_ERROR(name, number, hostClass) \
  if (std::strcmp(className, hostClass) == 0) {   \
    *code = name;                                 \
    return true;                                  \
  }
#include "Plugin/RuntimeErrorCodes.def"
#undef QX_RUNTIME_ERROR
  return false;
}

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
  // An error with what the script raised: code names the nearest built-in
  // class, line the statement (from 1; 0 when not known), raisedClass the
  // class of the exception itself (null when there is none). The default
  // drops the class.
  virtual void ScriptException(RuntimeErrorCode code, unsigned long line, char const* raisedClass) {
    (void)raisedClass;
    ScriptError(code, line);
  }

 protected:
  // Never deleted through this interface.
  ~QxScriptCorrespondent() = default;
};
