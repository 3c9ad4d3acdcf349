// Plug-in loading and QxScript objects seen from the host program.
#include "host/PluginSession.h"

#include <dlfcn.h>

#include <map>

#include "host/EngineRuntime.h"
#include "host/HostObjects.h"
#include "host/HostResolver.h"
#include "host/HostStrings.h"

namespace {

// Null until a plug-in with the entry point has been opened. PluginSymbol looks names up through
// it, and LoadPlugin takes a non-null value as already loaded.
void* sPlugin = nullptr;

void* PluginSymbol(char const* name) { return dlsym(sPlugin, name); }

// The engine hands its event handlers only the script object, so this map leads from that object
// back to its session. It holds plain pointers and owns neither side.
std::map<HostObject*, ScriptSession*>& Sessions() {
  static std::map<HostObject*, ScriptSession*> sessions;
  return sessions;
}

}  // namespace

bool LoadPlugin(char const* path, std::string* error) {
  if (sPlugin) return true;
  // RTLD_NOW makes an unresolved function fail here, with a reason, instead of at its first call.
  // RTLD_LOCAL keeps the plug-in's symbols out of the lookup for libraries loaded later.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return false;
  }
  using Entry = void (*)(void* (*)(char const*));
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "ZORVPluginMain"));
  if (!entry) {
    if (error) *error = std::string(path) + " has no ZORVPluginMain";
    // sPlugin is still null here, so a later call can try another path.
    dlclose(handle);
    return false;
  }
  // Must come before the binding, because PluginSymbol searches this handle. The entry call
  // follows, and only after it can the class check find what the plug-in registered.
  sPlugin = handle;
  BindEngineRuntime(PluginSymbol);
  entry(HostResolve);
  if (!HostFindClass("QxScript")) {
    if (error) *error = std::string(path) + " registered no QxScript class";
    return false;
  }
  return true;
}

ScriptSession::ScriptSession(ScriptEvents events) : mEvents(std::move(events)) {
  mScript = HostNewInstance("QxScript");
  if (!mScript) return;
  // Entered before the handlers are attached, so that any event finds its session. The map keeps
  // this address, which is why a session cannot be copied.
  Sessions()[mScript] = this;
  HostSetEventHandler(mScript, "Print", reinterpret_cast<void*>(&OnPrint));
  HostSetEventHandler(mScript, "Input", reinterpret_cast<void*>(&OnInput));
  HostSetEventHandler(mScript, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
  HostSetEventHandler(mScript, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
}

ScriptSession::~ScriptSession() {
  if (!mScript) return;
  // Removed before the reference is dropped: an event arriving during or after the unlock gets
  // null from Of and is ignored, instead of reaching a dying session.
  Sessions().erase(mScript);
  HostUnlockObject(mScript);
}

ScriptSession* ScriptSession::Of(HostObject* owner) {
  auto it = Sessions().find(owner);
  return it == Sessions().end() ? nullptr : it->second;
}

// Takes the pending exception, if there is one, and turns it into false plus its class name. The
// name is copied before the unlock, since the object may go away with that reference.
bool ScriptSession::Finish(std::string* why) {
  HostObject* exception = HostTakeException();
  if (!exception) return true;
  if (why) *why = HostClassName(exception->cls);
  HostUnlockObject(exception);
  return false;
}

bool ScriptSession::SetSource(std::string const& source, std::string* why) {
  HostString* text = HostBuildStringWithEncoding(source.data(), (int32_t)source.size(), kEncodingUTF8);
  bool set = HostSetProperty(mScript, "Source", (uint32_t)(uintptr_t)text);
  HostUnlockString(text);
  // Finish stands first so that it runs even when set is false; the other order would skip it and
  // leave an exception pending for the next call. A false set without an exception leaves *why
  // untouched.
  return Finish(why) && set;
}

bool ScriptSession::SetContext(HostObject* context, std::string* why) {
  bool set = HostSetProperty(mScript, "Context", (uint32_t)(uintptr_t)context);
  return Finish(why) && set;
}

int ScriptSession::Run() {
  HostCallMethod(mScript, "Run");
  // Clears a pending exception without reporting its class; the caller learns the outcome from the
  // State value.
  Finish(nullptr);
  return State();
}

int ScriptSession::Precompile() {
  HostCallMethod(mScript, "Precompile");
  Finish(nullptr);
  return State();
}

int ScriptSession::State() const {
  uint32_t state = 0;
  HostGetProperty(mScript, "State", &state);
  return (int)state;
}

void ScriptSession::OnPrint(HostObject* owner, HostString* text) {
  // Called from compiled code: nothing may escape.
  try {
    ScriptSession* session = Of(owner);
    if (session && session->mEvents.print) session->mEvents.print(HostText(text));
  } catch (...) {
  }
}

HostString* ScriptSession::OnInput(HostObject* owner, HostString* prompt) {
  // Called from compiled code: nothing may escape.
  try {
    ScriptSession* session = Of(owner);
    std::string answer;
    // An absent session, an absent callback and a callback returning false all end as null. A
    // callback that returns true with an empty answer still yields a string object.
    if (!session || !session->mEvents.input || !session->mEvents.input(HostText(prompt), &answer)) return nullptr;
    return HostBuildStringWithEncoding(answer.data(), (int32_t)answer.size(), kEncodingUTF8);
  } catch (...) {
    return nullptr;
  }
}

void ScriptSession::OnCompilerError(HostObject* owner, int32_t line, int32_t number, HostString* text) {
  // Called from compiled code: nothing may escape.
  try {
    ScriptSession* session = Of(owner);
    if (session && session->mEvents.compileError) session->mEvents.compileError((unsigned)line, number, HostText(text));
  } catch (...) {
  }
}

void ScriptSession::OnRuntimeError(HostObject* owner, int32_t line, HostObject* exception) {
  // Called from compiled code: nothing may escape.
  try {
    ScriptSession* session = Of(owner);
    if (!session || !session->mEvents.runtimeError) return;
    uint32_t message = 0;
    if (exception) HostGetProperty(exception, "Message", &message);
    std::string text = HostText(reinterpret_cast<HostString*>(message));
    // The text was copied above, so the reference obtained with Message can go before the callback
    // runs, and a throwing callback cannot leak it.
    HostUnlockString(reinterpret_cast<HostString*>(message));
    session->mEvents.runtimeError((unsigned)line, exception ? HostClassName(exception->cls) : "RuntimeException",
                                  text);
  } catch (...) {
  }
}
