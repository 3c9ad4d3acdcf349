// QXInterpreter: the engine object bound to one host QxScript object. It
// turns compile errors, link failures, run-time errors, Print and Input into
// that object's events and passes yields and stack queries to the host.
#pragma once

#include "Plugin/QXScriptInterface.h"
#include "Plugin/ZORVPluginInterface.h"

class QXInterpreter : public QXScriptInterface {
 public:
  using QXScriptInterface::CompilerError;

  // The host object whose events this raises; set once after construction.
  void SetOwner(ZORVobjectStruct* owner) { mOwner = owner; }
  ZORVobjectStruct* Owner() const { return mOwner; }

  void Print(char const* text, unsigned long length) override;
  unsigned char* Input(char const* prompt, unsigned long length, unsigned long* answerLength) override;
  void CompilerError(CompileErrorCode code, unsigned long line) override;
  // A new host object of the code's class; when the script raised another
  // class, that class's name is the object's Message. A host without the
  // code's class gets a RuntimeException whose Message names it.
  void RuntimeError(RuntimeErrorCode code, unsigned long line, string const& raisedClass) override;
  // A CompilerError event with line 0, number 0 and the linker's message.
  void LinkFailed(string const& message) override;
  // Raises QxScriptAlreadyRunningException in the host.
  void AlreadyRunning() override;
  void YieldToOtherThreads() override { ZORVYieldToQX(); }
  unsigned long GetStackLimit() override { return ZORVGetStackLimit(); }
  void SetStackLimit(unsigned long limit) override { ZORVSetStackLimit((uint32_t)limit); }
  void InitStackChecker(unsigned long limit) override { ZORVInitStackChecker((uint32_t)limit); }

 private:
  // The handler of the script class's event at index, or 0.
  void* Handler(int index);
  void SetErrorState();

  ZORVobjectStruct* mOwner = nullptr;
};
