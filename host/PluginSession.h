// Driving the script engine as a host program does: load the plug-in
// (dlopen, bind the engine's runtime entries, ZORVPluginMain with the host's
// resolver), then make QxScript objects, give them source and a context,
// and run or precompile them with their events turned into callbacks.
#pragma once

#include <functional>
#include <string>

#include "host/HostClassRecords.h"

// Loads the plug-in once per process; false (with the reason) when it cannot
// be opened, lacks ZORVPluginMain, or registers no QxScript class. A second
// call after success does nothing.
bool LoadPlugin(char const* path, std::string* error);

struct ScriptEvents {
  // Each Print, without a line end.
  std::function<void(std::string const& text)> print;
  // The answer to Input; false for no answer (the script gets "").
  std::function<bool(std::string const& prompt, std::string* answer)> input;
  // Line as the engine reports it (from 0), the error number, its text.
  std::function<void(unsigned line, int number, std::string const& text)> compileError;
  // The line of the statement that raised it (from 1; 0 when not known),
  // the class name of the exception object the engine made and its Message
  // (the class the script raised, when it is not that one; else "").
  std::function<void(unsigned line, std::string const& exceptionClass, std::string const& message)> runtimeError;
};

// One QxScript object. The plug-in must be loaded.
class ScriptSession {
 public:
  explicit ScriptSession(ScriptEvents events);
  ~ScriptSession();
  ScriptSession(ScriptSession const&) = delete;
  ScriptSession& operator=(ScriptSession const&) = delete;

  // False when no QxScript object could be made.
  bool Valid() const { return mScript != nullptr; }
  // Source (UTF-8) and context; false when the engine refused (an exception
  // such as QxScriptAlreadyRunningException, whose class name goes to *why).
  bool SetSource(std::string const& source, std::string* why = nullptr);
  bool SetContext(HostObject* context, std::string* why = nullptr);
  // The script's State afterwards: 2 done, 3 error.
  int Run();
  int Precompile();
  int State() const;

 private:
  bool Finish(std::string* why);
  static void OnPrint(HostObject* owner, HostString* text);
  static HostString* OnInput(HostObject* owner, HostString* prompt);
  static void OnCompilerError(HostObject* owner, int32_t line, int32_t number, HostString* text);
  static void OnRuntimeError(HostObject* owner, int32_t line, HostObject* exception);
  static ScriptSession* Of(HostObject* owner);

  ScriptEvents mEvents;
  HostObject* mScript = nullptr;
};
