// Script objects and their class records: the byte layouts generated code
// reads, class-record creation with inheritance of the tables, objects with
// reference counting, destructors (which may resurrect) and a single
// non-nesting destroyer with its condemned list, weak references, class tests,
// casts and interface method-table look-up. One runtime per process, used
// from the script's thread only. Entries in extern "C" are cdecl, exported
// under their plain names; failures raise script exceptions and yield 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Universal/ZORVstring.h"

struct RuntimeClass;

struct RuntimeObject {
  void* vtable;               // the class's method table
  RuntimeClass* objectClass;
  void* eventTable;           // the class's events, or a private copy
  int32_t refCount;           // 1 at creation; 0 while being torn down
  RuntimeObject* prevObject;  // live-object list
  RuntimeObject* nextObject;
};

using RuntimeObjectFunction = void (*)(RuntimeObject*);

struct RuntimeMethodEntry {
  void* code;
  stringStorage* name;  // mangled link name
};

struct RuntimeEventEntry {
  void* handler;
  stringStorage* name;
};

struct RuntimePropertyEntry {
  stringStorage* name;  // mangled: name then type code
  int32_t offset;       // field offset in the object (storage offset + 24)
  void* getter;         // code address, or 1 for a plain field
  void* setter;
};

struct RuntimeInterfaceEntry {
  RuntimeClass* interfaceClass;
  int32_t methodCount;
  RuntimeMethodEntry* methods;
};

template <typename Entry>
struct RuntimeTable {
  int32_t count;
  Entry* entries;
};

// The 68-byte header; the interface entries follow it in the same block,
// then the method, event, shared-method and property tables.
struct RuntimeClass {
  RuntimeClass* base;
  stringStorage* name;  // owned by the record
  RuntimeClass* nextClass;
  int32_t instanceSize;  // fields + 24-byte header
  int32_t isAnInterface;
  RuntimeObjectFunction initFunction;
  RuntimeObjectFunction destructorFunction;
  RuntimeObjectFunction exitFunction;
  RuntimeTable<RuntimeMethodEntry> methods;
  RuntimeTable<RuntimeEventEntry> events;
  RuntimeTable<RuntimeMethodEntry> sharedMethods;
  RuntimeTable<RuntimePropertyEntry> properties;
  int32_t interfaceCount;
};

// A weak reference is an object whose first fields are these.
struct RuntimeWeakRef {
  RuntimeObject header;
  RuntimeWeakRef* nextWeakRef;
  RuntimeWeakRef* prevWeakRef;
  RuntimeObject* target;  // 0 when none
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(RuntimeObject) == 24, "object header is read by generated code");
static_assert(sizeof(RuntimeClass) == 68, "class header is read by generated code");
static_assert(sizeof(RuntimeInterfaceEntry) == 12 && sizeof(RuntimePropertyEntry) == 16,
              "class tables are read by generated code");
static_assert(offsetof(RuntimeClass, interfaceCount) == 64, "class header layout");
static_assert(offsetof(RuntimeWeakRef, target) == 32, "weak reference layout");
#endif

// The interface entries that follow the header.
inline RuntimeInterfaceEntry* ClassInterfaces(RuntimeClass* c) {
  return reinterpret_cast<RuntimeInterfaceEntry*>(reinterpret_cast<char*>(c) + sizeof(RuntimeClass));
}

extern "C" {

// A zeroed record with tables sized by the counts, inheriting the base's
// entries, linked at the head of the class list; 0 after a failed allocation.
RuntimeClass* RuntimeNewClass(RuntimeClass* base, int32_t methodCount, int32_t interfaceCount,
                              int32_t eventCount, int32_t sharedMethodCount, int32_t propertyCount);
// Links a record built elsewhere at the head of the class list.
void RuntimeRegisterClass(RuntimeClass* record);
// An uncleared table of count 8-byte entries, owned by the runtime until
// FreeRuntimeVtables; 0 for a count below 1.
RuntimeMethodEntry* RuntimeNewVtable(int32_t count);
// A cleared instance with one reference, initializers run from the root down.
RuntimeObject* RuntimeNewObject(RuntimeClass* cls);
// Count + 1 / - 1 (destruction at 0); nil and objects at 0 or below are ignored.
void RuntimeLockObject(RuntimeObject* obj);
void RuntimeUnlockObject(RuntimeObject* obj);
// Lock newObj, then unlock oldObj; nothing when they are the same.
void RuntimeLockUnlockObjects(RuntimeObject* newObj, RuntimeObject* oldObj);
// 1 when obj's class or one of its interfaces (with their bases) is cls;
// nil object 0, nil class 1.
int32_t RuntimeObjectIsa(RuntimeObject* obj, RuntimeClass* cls);
// obj with a new reference when it is a cls (or cls is nil); nil gives 0; a
// failed test raises the illegal-cast exception.
RuntimeObject* RuntimeCheckCast(RuntimeObject* obj, RuntimeClass* cls);
// obj's class record; 0 for nil.
RuntimeClass* RuntimeClassOf(RuntimeObject* obj);
// The method table of exactly that interface in obj's class; raises nil
// object (nil argument) or illegal cast (not an interface / not implemented).
RuntimeMethodEntry* RuntimeLookupInterfaceVtable(RuntimeObject* obj, RuntimeClass* iface);
// Points ref at target (dropping any earlier target); a nil target leaves it empty.
void RegisterWeakRef(RuntimeWeakRef* ref, RuntimeObject* target);
// The target with a new reference, or 0 when gone or being torn down.
RuntimeObject* ResolveWeakRef(RuntimeWeakRef* ref);
// Clears the target and unlinks ref; a ref without target is left alone.
void UnregisterWeakRef(RuntimeWeakRef* ref);
}

// Services for the rest of the engine.
RuntimeClass* GetClassListHead();
void SetClassListHead(RuntimeClass* head);
// Takes every record off the class list and frees those RuntimeNewClass
// made, releasing their names; registered (static) records stay as they are.
void FreeClassList();
// Whether a record is on the class list.
bool IsOnClassList(RuntimeClass* cls);
// The tables RuntimeNewVtable made since the list was last emptied: freed
// at shutdown; the head is saved and restored around a nested run.
void FreeRuntimeVtables();
int32_t CountRuntimeVtables();
void* GetVtableListHead();
void SetVtableListHead(void* head);
// A global of a run that holds a reference: its offset in the global data
// and its kind (a string body, or an object, array or Variant).
struct RunGlobalReference {
  uint32_t offset;
  uint32_t isString;
};
// At shutdown, before the class records go: each listed global that holds
// a reference is cleared and the reference released by its kind (a word
// that merely looks like an object is never touched); what destructors
// stored into the globals meanwhile is released the same way, with no
// destructor run; then every object left whose class (or a base) is on the
// class list, a cycle or a leak, is torn down without its destructors.
void ReleaseObjectsOfRun(unsigned char* globals, uint32_t length, RunGlobalReference const* references,
                         uint32_t count);
RuntimeObject* GetActiveObjectListHead();
// Objects alive (made and not yet torn down), of every kind.
int32_t CountAllocatedObjects();
// Called with every object torn down; 0 for none. Returns the previous one.
RuntimeObjectFunction SetObjectDestructionMonitor(RuntimeObjectFunction monitor);
// Counts and lists an object made outside RuntimeNewObject (arrays, delegates).
void RegisterNewArrayInstance(RuntimeObject* obj);
// Push at the head of / unlink from the live-object list (no counting).
void AddObjectToList(RuntimeObject* obj);
void RemoveObjectFromList(RuntimeObject* obj);
// Runs the initializers of obj's class chain, root first.
void InitNewObject(RuntimeObject* obj);
// Destructors, then teardown through the single destroyer (count just hit 0).
void DestroyInstance(RuntimeObject* obj);
// Exit functions, monitor, weak references, private events; frees obj.
void Destroy1Instance(RuntimeObject* obj);
// The two halves of Destroy1Instance: the exit functions (field releases),
// then the rest and the free.
void ReleaseInstanceFields(RuntimeObject* obj);
void FreeInstance(RuntimeObject* obj);
// Calls a generated routine with one argument, keeping the stack right
// whether it returns cdecl or stdcall.
void CallObjectFunction(RuntimeObjectFunction fn, RuntimeObject* obj);

// The static class of arrays, named "Array"; its exitFunction is the array
// module's to set.
RuntimeClass* ArrayClassRecord();
