// The host script class QxScript and its two exception classes: their class
// records, the instance data (QxScriptData), the callbacks the host calls,
// the built-in functions installed into every script, and the plug-in's
// entry point, which registers the classes when the host is new enough.
#pragma once

#include <cstdint>

#include "Plugin/ZORVPluginInterface.h"
#include "Universal/ZORVstring.h"

class QXInterpreter;

enum : int32_t { kStateIdle = 0, kStateRunning = 1, kStateDone = 2, kStateError = 3 };

// The 16 bytes of instance data; the host reads State, Source and Context
// at these offsets itself.
struct QxScriptData {
  int32_t mState;
  ZORVstringStruct* mSource;     // UTF-8, one reference
  QXInterpreter* mInterpreter;   // owned
  ZORVobjectStruct* mContext;    // one lock
};
static_assert(sizeof(void*) != 4 || sizeof(QxScriptData) == 16, "instance data is read by the host");

// The records the host registers, in registration order.
extern ZORVclassDefinition gQxScriptClass;
extern ZORVclassDefinition gQxScriptExceptionClass;
extern ZORVclassDefinition gQxScriptAlreadyRunningExceptionClass;
// Indexes of the script class's events.
enum QxScriptEvent : int { kInputEvent = 0, kPrintEvent = 1, kCompilerErrorEvent = 2, kRuntimeErrorEvent = 3 };

QxScriptData* ScriptData(ZORVobjectStruct* object);

// Callbacks (host object first).
void QxScriptInitializer(ZORVobjectStruct* object);
void QxScriptFinalizer(ZORVobjectStruct* object);
void QxScriptReset(ZORVobjectStruct* object);
// Both hold a lock on object for the call, so an event handler that drops
// the host's last reference leaves the object and its engine alive until
// the call returns; the object is finalised then.
void QxScriptRun(ZORVobjectStruct* object);
void QxScriptPrecompile(ZORVobjectStruct* object);
void QxScriptSetSource(ZORVobjectStruct* object, long parameter, ZORVstringStruct* value);
void QxScriptSetContext(ZORVobjectStruct* object, long parameter, ZORVobjectStruct* value);

// Registers the built-in functions whose entry the host answers.
void QxScriptInstallRuntime(QxScriptData* data);
// Raises QxScriptAlreadyRunningException when the host can make one.
void ThrowScriptRunningException();
// An engine string with the host string's bytes and encoding; empty for nil.
string ZORVstringToString(ZORVstringStruct* hostString);

// The version gate and class registration.
void PluginEntry();

extern "C" __attribute__((visibility("default"))) void ZORVPluginMain(ZORVResolverFunction resolver);
