// The host library (qxhost): the easiest way for a program of one's own to
// load the engine plug-in and run scripts. It is the reference host: every
// service the plug-in asks for by name is answered here (HostResolver,
// HostEntries.def), and the host side of every record and event is shown
// working. Include this header and link qxhost.
//
// What a host program uses:
// - LoadPlugin(path, &error): dlopen the plug-in (libqxscript.so), bind the
//   engine's runtime entries and call ZORVPluginMain with the host's
//   resolver; once per process.
// - ScriptSession(events): one QxScript object. SetSource, SetContext,
//   Run, Precompile, State; ScriptEvents turns the object's four events
//   (Print, Input, CompilerError, RuntimeError) into callbacks.
// - Context classes: a HostClassDefinition with HostMethodRecord and
//   HostPropertyRecord rows (HostClassRecords.h), registered with
//   HostRegisterClass; HostNewInstance makes an object (one reference,
//   HostUnlockObject drops it); HostObjectData is its instance data. Its
//   public methods and properties become the script's names.
// - Strings for context methods: HostText reads a script's String
//   argument (borrowed: do not unlock it); a String result is a new string
//   (HostBuildStringWithEncoding) whose reference passes to the script.
// - CompileErrorDescription(number): what a compile error number means.
//
// docs/EMBEDDING.md is the guide; examples/embed/ a small program using it.
#pragma once

#include "host/CompileErrorDescriptions.h"
#include "host/HostClassRecords.h"
#include "host/HostObjects.h"
#include "host/HostStrings.h"
#include "host/PluginSession.h"
