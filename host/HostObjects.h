// Host classes and objects: class registration from plug-in class
// definitions, objects with reference counts, constructors and
// destructors, properties and methods called by name, events (a handler per
// object and event), exceptions raised by plug-ins (kept as the pending
// exception of the host program), the descriptions of a class's methods and
// properties that a plug-in asks for, and the plug-in interface's small
// services (versions, yield, stack limit). The host knows exception classes
// of its own: "RuntimeException", with a String property Message, and its
// subclasses "OutOfBoundsException", "StackOverflowException",
// "NilObjectException", "IllegalCastException" and
// "FunctionNotFoundException". One thread; nothing here throws or ends the
// process.
#pragma once

#include <cstdint>

#include "host/HostClassRecords.h"

// Services a plug-in calls (cdecl).
void HostRegisterClass(HostClassDefinition* definition);
// A new object of the named class (names ignore case) with one reference,
// its constructors run from the root class down; nil for an unknown class.
HostObject* HostNewInstance(char const* className);
void HostLockObject(HostObject* object);
// At 0 the destructors run from the object's class up, then it is freed.
void HostUnlockObject(HostObject* object);
// The handler registered for that event id, or 0.
void* HostGetEventInstance(HostObject* object, uint32_t eventId);
// Makes object the pending exception (the host holds a reference).
void HostRaiseException(HostObject* object);
// Sets a String property by name (the object holds its own reference);
// false when the object has no String property of that name.
bool HostSetPropValueString(HostObject* object, char const* name, HostString* value);
// Methods and properties of a class and its superclasses, root class first.
// Declarations are new host strings; a method's declaration gains a first
// parameter "hostObject As Object", the object compiled code passes first.
// Direct-field accessors are given as kDirectField (-1), as recorded.
int32_t HostCountClassMethods(HostClass* cls);
bool HostGetClassMethod(HostClass* cls, uint32_t index, void** entry, HostString** declaration);
int32_t HostCountClassProperties(HostClass* cls);
bool HostGetClassProperty(HostClass* cls, uint32_t index, void** getter, void** setter,
                          long* parameter, HostString** declaration);
void HostRegisterPluginVersion(int32_t version);
double HostGetVersion();
bool HostInRuntime();
void HostYield();
uint32_t HostGetStackLimit();
void HostSetStackLimit(uint32_t limit);
void HostInitStackChecker(uint32_t limit);

// What the host program uses.

// The class of that name, or null.
HostClass* HostFindClass(char const* name);
char const* HostClassName(HostClass const* cls);
// True when obj's class is cls or inherits from it.
bool HostObjectIsA(HostObject const* object, char const* className);
void* HostObjectData(HostObject* object);
// Installs handler (cdecl, object first) for the event whose declaration
// begins with eventName; false when the class has no such event.
bool HostSetEventHandler(HostObject* object, char const* eventName, void* handler);
// Property values are 32-bit words (Integer, Boolean, String, Object). A
// direct String or Object field takes its own reference on a new value and
// drops the old one. HostGetProperty gives String and Object values with a
// reference for the caller. Both are false for an unknown property.
bool HostSetProperty(HostObject* object, char const* name, uint32_t value);
bool HostGetProperty(HostObject* object, char const* name, uint32_t* value);
// Calls the method named `name` (declaration text up to "("); false when none.
bool HostCallMethod(HostObject* object, char const* name);
// The pending exception with its reference, cleared; nil when none.
HostObject* HostTakeException();
// The plug-in interface version a plug-in reported, 0 before.
int32_t HostPluginVersion();
// Called by every yield (nil for none); returns the previous hook.
using HostYieldHook = void (*)();
HostYieldHook HostSetYieldHook(HostYieldHook hook);
// Objects alive (made and not yet freed).
int32_t HostLiveObjectCount();
