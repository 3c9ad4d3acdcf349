// Objects and class records (see header). Relies on the exception module
// for the nil-object and illegal-cast exceptions and on stringStorage for
// the names the records own. Memory comes from malloc so that a failure is a
// script exception rather than a C++ one escaping into generated code.
#include "Common/ObjectModel/RuntimeObjectFoundation.h"

#include <cstdlib>
#include <cstring>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Universal/assertToDebugStr.h"

#define OBJECT_FOUNDATION_SOURCE "RuntimeObjectFoundation"

// Calls fn(obj) and puts ESP back from the frame afterwards, so a callee
// built to remove its own argument (stdcall) leaves the stack as it found it.
extern "C" void QxCallObjectFunctionThunk(RuntimeObjectFunction fn, RuntimeObject* obj);
asm(".text\n"
    ".globl QxCallObjectFunctionThunk\n"
    ".type QxCallObjectFunctionThunk, @function\n"
    "QxCallObjectFunctionThunk:\n"
    "  push %ebp\n"
    "  mov %esp, %ebp\n"
    "  push 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  mov %ebp, %esp\n"
    "  pop %ebp\n"
    "  ret\n"
    ".size QxCallObjectFunctionThunk, .-QxCallObjectFunctionThunk\n");

namespace {

RuntimeClass* sActiveClassList = nullptr;
RuntimeObject* sActiveObjectList = nullptr;
RuntimeWeakRef* sWeakRefList = nullptr;
int32_t sCurrentObjectCount = 0;
RuntimeObjectFunction sObjectDestructionMonitor = nullptr;
// The records RuntimeRegisterClass linked in: a code module's static data,
// never freed here.
RuntimeClass** sRegisteredClasses = nullptr;
int32_t sRegisteredCount = 0;
int32_t sRegisteredRoom = 0;

bool IsRegisteredClass(RuntimeClass const* record) {
  for (int32_t k = 0; k < sRegisteredCount; ++k)
    if (sRegisteredClasses[k] == record) return true;
  return false;
}

// The single destroyer: teardowns never nest; objects that die while one
// runs wait here, the most recently condemned torn down first.
bool sDestroyerBusy = false;
// Set for the last release of a run's globals: objects that die then are
// torn down without their destructors.
bool sDestructorsOff = false;
RuntimeObject** sCondemned = nullptr;
int32_t sCondemnedCount = 0;
int32_t sCondemnedCapacity = 0;

bool Condemn(RuntimeObject* obj) {
  if (sCondemnedCount == sCondemnedCapacity) {
    int32_t grown = sCondemnedCapacity ? sCondemnedCapacity * 2 : 64;
    void* fresh = std::realloc(sCondemned, sizeof(RuntimeObject*) * (size_t)grown);
    if (!fresh) return false;
    sCondemned = static_cast<RuntimeObject**>(fresh);
    sCondemnedCapacity = grown;
  }
  sCondemned[sCondemnedCount++] = obj;
  return true;
}

// Raising the nil-object exception allocates its instance; when that fails
// too, the inner failure must not raise again.
bool sInFailedAllocation = false;

void RaiseForFailedAllocation() {
  if (sInFailedAllocation) return;
  sInFailedAllocation = true;
  RaiseNilObjectException();
  sInFailedAllocation = false;
}

void RunInitializers(RuntimeObject* obj, RuntimeClass* c) {
  if (!c) return;
  RunInitializers(obj, c->base);
  if (c->initFunction) CallObjectFunction(c->initFunction, obj);
}

void CheckInherited(bool ok, int line, char const* text) {
  QX_ASSERT_AT(ok, OBJECT_FOUNDATION_SOURCE, line, text);
}

RuntimeClass sArrayClass;

// Every table RuntimeNewVtable hands out is linked through a hidden word
// in front of it, so shutdown can free them all: class records cannot,
// because a derived class copies its base's interface entries.
struct VtableLink {
  VtableLink* next;
  uint32_t unused;  // keeps the entries 8-byte aligned
};
VtableLink* sVtables = nullptr;

// Teardown of an object at count 0 through the single destroyer.
void TearDown(RuntimeObject* obj) {
  if (sDestroyerBusy) {
    if (Condemn(obj)) return;
    // No room to wait: tear it down now, nested, rather than leak it.
    Destroy1Instance(obj);
    return;
  }
  sDestroyerBusy = true;
  Destroy1Instance(obj);
  while (sCondemnedCount > 0) Destroy1Instance(sCondemned[--sCondemnedCount]);
  sDestroyerBusy = false;
}

}  // namespace

void CallObjectFunction(RuntimeObjectFunction fn, RuntimeObject* obj) {
  QxCallObjectFunctionThunk(fn, obj);
}

extern "C" {

RuntimeClass* RuntimeNewClass(RuntimeClass* base, int32_t m, int32_t i, int32_t e, int32_t s,
                              int32_t p) {
  // Counts are constants of the generated start-up code.
  QX_ASSERT(m >= 0 && i >= 0 && e >= 0 && s >= 0 && p >= 0);
  // Checked before allocating so that a broken record leaves nothing behind.
  if (base) {
    CheckInherited(m >= base->methods.count, 177, "out->methods.count >= base->methods.count");
    CheckInherited(i >= base->interfaceCount, 179, "out->interfaceCount >= base->interfaceCount");
    CheckInherited(e >= base->events.count, 181, "out->events.count >= base->events.count");
    CheckInherited(p >= base->properties.count, 193,
                   "out->properties.count >= base->properties.count");
  }
  uint64_t size = sizeof(RuntimeClass) + 12ull * (uint64_t)i + 8ull * (uint64_t)m +
                  8ull * (uint64_t)e + 8ull * (uint64_t)s + 16ull * (uint64_t)p;
  RuntimeClass* out = size <= 0x7FFFFFFFu ? static_cast<RuntimeClass*>(std::calloc(1, (size_t)size))
                                          : nullptr;
  if (!out) {
    RaiseForFailedAllocation();
    return nullptr;
  }
  char* tables = reinterpret_cast<char*>(out) + sizeof(RuntimeClass) + 12 * i;
  out->methods = {m, reinterpret_cast<RuntimeMethodEntry*>(tables)};
  out->events = {e, reinterpret_cast<RuntimeEventEntry*>(tables + 8 * m)};
  out->sharedMethods = {s, reinterpret_cast<RuntimeMethodEntry*>(tables + 8 * m + 8 * e)};
  out->properties = {p, reinterpret_cast<RuntimePropertyEntry*>(tables + 8 * m + 8 * e + 8 * s)};
  out->interfaceCount = i;
  if (base) {
    std::memcpy(out->methods.entries, base->methods.entries, 8u * (size_t)base->methods.count);
    std::memcpy(ClassInterfaces(out), ClassInterfaces(base), 12u * (size_t)base->interfaceCount);
    std::memcpy(out->events.entries, base->events.entries, 8u * (size_t)base->events.count);
    int32_t shared = s < base->sharedMethods.count ? s : base->sharedMethods.count;
    if (shared > 0)
      std::memcpy(out->sharedMethods.entries, base->sharedMethods.entries, 8u * (size_t)shared);
    std::memcpy(out->properties.entries, base->properties.entries,
                16u * (size_t)base->properties.count);
  }
  out->base = base;
  out->nextClass = sActiveClassList;
  sActiveClassList = out;
  return out;
}

void RuntimeRegisterClass(RuntimeClass* record) {
  QX_ASSERT_AT(record != nullptr, OBJECT_FOUNDATION_SOURCE, 125, "record");
  if (sRegisteredCount == sRegisteredRoom) {
    int32_t room = sRegisteredRoom ? 2 * sRegisteredRoom : 16;
    void* grown = std::realloc(sRegisteredClasses, sizeof(RuntimeClass*) * (size_t)room);
    // Unremembered, the record would be freed at shutdown: left unlinked.
    if (!grown) {
      RaiseForFailedAllocation();
      return;
    }
    sRegisteredClasses = static_cast<RuntimeClass**>(grown);
    sRegisteredRoom = room;
  }
  sRegisteredClasses[sRegisteredCount++] = record;
  record->nextClass = sActiveClassList;
  sActiveClassList = record;
}

RuntimeMethodEntry* RuntimeNewVtable(int32_t count) {
  if (count < 1) return nullptr;
  uint64_t size = sizeof(VtableLink) + 8ull * (uint64_t)count;
  VtableLink* link = size <= 0x7FFFFFFFu ? static_cast<VtableLink*>(std::malloc((size_t)size)) : nullptr;
  if (!link) {
    RaiseForFailedAllocation();
    return nullptr;
  }
  link->next = sVtables;
  sVtables = link;
  return reinterpret_cast<RuntimeMethodEntry*>(link + 1);
}

RuntimeObject* RuntimeNewObject(RuntimeClass* cls) {
  if (!cls) {
    RaiseNilObjectException();
    return nullptr;
  }
  QX_ASSERT_AT(!cls->isAnInterface, OBJECT_FOUNDATION_SOURCE, 282, "!parent->isAnInterface");
  // A size below the header's (one that wrapped past 2 GiB, say) cannot be
  // had, like one the heap refuses.
  bool fits = cls->instanceSize >= (int32_t)sizeof(RuntimeObject);
  RuntimeObject* obj =
      fits ? static_cast<RuntimeObject*>(std::calloc(1, (size_t)cls->instanceSize)) : nullptr;
  if (!obj) {
    RaiseForFailedAllocation();
    return nullptr;
  }
  obj->objectClass = cls;
  obj->vtable = cls->methods.entries;
  obj->eventTable = cls->events.entries;
  obj->refCount = 1;
  RegisterNewArrayInstance(obj);
  InitNewObject(obj);
  // An initializer raised and a script handler took it: nothing would store
  // or release the object, which was never finished; no destructor runs.
  if (ReturnTakenByHandler(__builtin_frame_address(0))) {
    obj->refCount = 0;
    TearDown(obj);
    return nullptr;
  }
  return obj;
}

void RuntimeLockObject(RuntimeObject* obj) {
  if (obj && obj->refCount != 0) obj->refCount++;
}

void RuntimeUnlockObject(RuntimeObject* obj) {
  if (!obj || obj->refCount <= 0) return;
  if (--obj->refCount == 0) DestroyInstance(obj);
}

void RuntimeLockUnlockObjects(RuntimeObject* newObj, RuntimeObject* oldObj) {
  if (newObj == oldObj) return;
  RuntimeLockObject(newObj);
  RuntimeUnlockObject(oldObj);
}

int32_t RuntimeObjectIsa(RuntimeObject* obj, RuntimeClass* cls) {
  if (!obj) return 0;
  if (!cls) return 1;
  RuntimeClass* own = obj->objectClass;
  if (!own) return 0;
  if (cls->isAnInterface) {
    RuntimeInterfaceEntry* entries = ClassInterfaces(own);
    for (int32_t k = 0; k < own->interfaceCount; ++k)
      for (RuntimeClass* c = entries[k].interfaceClass; c; c = c->base)
        if (c == cls) return 1;
  }
  for (RuntimeClass* c = own; c; c = c->base)
    if (c == cls) return 1;
  return 0;
}

RuntimeObject* RuntimeCheckCast(RuntimeObject* obj, RuntimeClass* cls) {
  if (!obj) return nullptr;
  if (!RuntimeObjectIsa(obj, cls)) {
    RaiseIllegalCastException();
    return nullptr;
  }
  // Every success hands out a reference, also for a nil class, so the caller
  // can always release what it got.
  RuntimeLockObject(obj);
  return obj;
}

RuntimeClass* RuntimeClassOf(RuntimeObject* obj) { return obj ? obj->objectClass : nullptr; }

RuntimeMethodEntry* RuntimeLookupInterfaceVtable(RuntimeObject* obj, RuntimeClass* iface) {
  if (!obj || !iface) {
    RaiseNilObjectException();
    return nullptr;
  }
  RuntimeClass* own = obj->objectClass;
  if (iface->isAnInterface && own) {
    RuntimeInterfaceEntry* entries = ClassInterfaces(own);
    for (int32_t k = 0; k < own->interfaceCount; ++k)
      if (entries[k].interfaceClass == iface) return entries[k].methods;
  }
  RaiseIllegalCastException();
  return nullptr;
}

void RegisterWeakRef(RuntimeWeakRef* ref, RuntimeObject* target) {
  if (!ref) {
    RaiseNilObjectException();
    return;
  }
  // Linking a reference twice would corrupt the list.
  UnregisterWeakRef(ref);
  if (!target) return;
  ref->target = target;
  ref->prevWeakRef = nullptr;
  ref->nextWeakRef = sWeakRefList;
  if (sWeakRefList) sWeakRefList->prevWeakRef = ref;
  sWeakRefList = ref;
}

RuntimeObject* ResolveWeakRef(RuntimeWeakRef* ref) {
  if (!ref) {
    RaiseNilObjectException();
    return nullptr;
  }
  RuntimeObject* target = ref->target;
  // A target at 0 is inside its destructors or teardown: already gone.
  if (!target || target->refCount <= 0) return nullptr;
  RuntimeLockObject(target);
  return target;
}

void UnregisterWeakRef(RuntimeWeakRef* ref) {
  if (!ref || !ref->target) return;
  ref->target = nullptr;
  if (ref->prevWeakRef)
    ref->prevWeakRef->nextWeakRef = ref->nextWeakRef;
  else if (sWeakRefList == ref)
    sWeakRefList = ref->nextWeakRef;
  if (ref->nextWeakRef) ref->nextWeakRef->prevWeakRef = ref->prevWeakRef;
  ref->nextWeakRef = nullptr;
  ref->prevWeakRef = nullptr;
}

}  // extern "C"

RuntimeClass* GetClassListHead() { return sActiveClassList; }
void SetClassListHead(RuntimeClass* head) { sActiveClassList = head; }

void FreeClassList() {
  while (RuntimeClass* c = sActiveClassList) {
    sActiveClassList = c->nextClass;
    if (IsRegisteredClass(c)) continue;
    stringStorage::RemoveReference(c->name);
    std::free(c);
  }
  std::free(sRegisteredClasses);
  sRegisteredClasses = nullptr;
  sRegisteredCount = sRegisteredRoom = 0;
}

void* GetVtableListHead() { return sVtables; }
void SetVtableListHead(void* head) { sVtables = static_cast<VtableLink*>(head); }

void FreeRuntimeVtables() {
  while (VtableLink* link = sVtables) {
    sVtables = link->next;
    std::free(link);
  }
}

int32_t CountRuntimeVtables() {
  int32_t n = 0;
  for (VtableLink* link = sVtables; link; link = link->next) ++n;
  return n;
}

namespace {

bool ClassIsOnClassList(RuntimeClass* cls) {
  for (RuntimeClass* c = sActiveClassList; c; c = c->nextClass)
    if (c == cls) return true;
  return false;
}

bool UsesListedClass(RuntimeObject* obj) {
  for (RuntimeClass* c = obj->objectClass; c; c = c->base)
    if (ClassIsOnClassList(c)) return true;
  return false;
}

// What is left (a cycle, a leak) is torn down without its destructors. All
// of it is marked dead first and none is freed before every one has released
// its fields, so a release from one to another neither starts a destructor
// nor reads freed memory.
void TearDownLeftovers() {
  int32_t count = 0;
  for (RuntimeObject* o = sActiveObjectList; o; o = o->nextObject)
    if (o->refCount > 0 && UsesListedClass(o)) count++;
  if (count == 0) return;
  RuntimeObject** left = static_cast<RuntimeObject**>(std::malloc(sizeof(RuntimeObject*) * (size_t)count));
  if (!left) return;  // no room to do it safely: leak them
  int32_t n = 0;
  for (RuntimeObject* o = sActiveObjectList; o && n < count; o = o->nextObject)
    if (o->refCount > 0 && UsesListedClass(o)) {
      o->refCount = 0;
      left[n++] = o;
    }
  bool wasBusy = sDestroyerBusy;
  sDestroyerBusy = true;
  for (int32_t k = 0; k < n; ++k) ReleaseInstanceFields(left[k]);
  // Arrays and the like that those releases freed may still point at them.
  while (sCondemnedCount > 0) Destroy1Instance(sCondemned[--sCondemnedCount]);
  for (int32_t k = 0; k < n; ++k) FreeInstance(left[k]);
  sDestroyerBusy = wasBusy;
  std::free(left);
}

}  // namespace

bool IsOnClassList(RuntimeClass* cls) { return cls && ClassIsOnClassList(cls); }

namespace {

// Clears each listed global that holds a reference and releases it; true
// when any held one.
bool ReleaseGlobals(unsigned char* globals, uint32_t length, RunGlobalReference const* references,
                    uint32_t count) {
  bool released = false;
  for (uint32_t i = 0; globals && i < count; ++i) {
    RunGlobalReference const& r = references[i];
    if (r.offset > length || length - r.offset < 4) continue;
    uint32_t value = 0;
    std::memcpy(&value, globals + r.offset, 4);
    if (!value) continue;
    std::memset(globals + r.offset, 0, 4);
    released = true;
    if (r.isString)
      stringStorage::RemoveReference((stringStorage*)(uintptr_t)value);
    else
      RuntimeUnlockObject((RuntimeObject*)(uintptr_t)value);
  }
  return released;
}

}  // namespace

void ReleaseObjectsOfRun(unsigned char* globals, uint32_t length, RunGlobalReference const* references,
                         uint32_t count) {
  if (ReleaseGlobals(globals, length, references, count)) {
    // A destructor that ran may have stored a reference (itself, a delegate
    // or a Variant holding it) into a global already cleared: release what
    // is there once more, and let nothing store again.
    bool wasOff = sDestructorsOff;
    sDestructorsOff = true;
    ReleaseGlobals(globals, length, references, count);
    sDestructorsOff = wasOff;
  }
  TearDownLeftovers();
}

RuntimeObject* GetActiveObjectListHead() { return sActiveObjectList; }
int32_t CountAllocatedObjects() { return sCurrentObjectCount; }

RuntimeObjectFunction SetObjectDestructionMonitor(RuntimeObjectFunction monitor) {
  RuntimeObjectFunction previous = sObjectDestructionMonitor;
  sObjectDestructionMonitor = monitor;
  return previous;
}

void RegisterNewArrayInstance(RuntimeObject* obj) {
  AddObjectToList(obj);
  sCurrentObjectCount++;
}

void AddObjectToList(RuntimeObject* obj) {
  QX_ASSERT_AT(obj != nullptr, OBJECT_FOUNDATION_SOURCE, 632, "objToAdd");
  obj->prevObject = nullptr;
  obj->nextObject = sActiveObjectList;
  if (sActiveObjectList) sActiveObjectList->prevObject = obj;
  sActiveObjectList = obj;
}

void RemoveObjectFromList(RuntimeObject* obj) {
  QX_ASSERT_AT(obj != nullptr, OBJECT_FOUNDATION_SOURCE, 655, "objToRemove");
  if (obj->prevObject)
    obj->prevObject->nextObject = obj->nextObject;
  else if (sActiveObjectList == obj)
    sActiveObjectList = obj->nextObject;
  if (obj->nextObject) obj->nextObject->prevObject = obj->prevObject;
  obj->prevObject = nullptr;
  obj->nextObject = nullptr;
}

void InitNewObject(RuntimeObject* obj) { RunInitializers(obj, obj->objectClass); }

void DestroyInstance(RuntimeObject* obj) {
  obj->refCount = 1;
  for (RuntimeClass* c = sDestructorsOff ? nullptr : obj->objectClass; c; c = c->base) {
    if (!c->destructorFunction) continue;
    CallObjectFunction(c->destructorFunction, obj);
    if (obj->refCount > 1) {
      // Resurrected: the reference the destructor stored keeps it alive.
      obj->refCount--;
      return;
    }
  }
  obj->refCount = 0;
  TearDown(obj);
}

void Destroy1Instance(RuntimeObject* obj) {
  ReleaseInstanceFields(obj);
  FreeInstance(obj);
}

void ReleaseInstanceFields(RuntimeObject* obj) {
  for (RuntimeClass* c = obj->objectClass; c; c = c->base)
    if (c->exitFunction) CallObjectFunction(c->exitFunction, obj);
}

void FreeInstance(RuntimeObject* obj) {
  RuntimeClass* own = obj->objectClass;
  if (sObjectDestructionMonitor) sObjectDestructionMonitor(obj);
  // References to this object go dark; a dying weak reference leaves the list.
  RuntimeWeakRef* self = reinterpret_cast<RuntimeWeakRef*>(obj);
  for (RuntimeWeakRef* w = sWeakRefList; w;) {
    RuntimeWeakRef* next = w->nextWeakRef;
    if (w->target == obj || w == self) UnregisterWeakRef(w);
    w = next;
  }
  if (obj->eventTable && own && obj->eventTable != own->events.entries) {
    RuntimeEventEntry* events = static_cast<RuntimeEventEntry*>(obj->eventTable);
    for (int32_t k = 0; k < own->events.count; ++k) stringStorage::RemoveReference(events[k].name);
    std::free(obj->eventTable);
  }
  RemoveObjectFromList(obj);
  std::free(obj);
  sCurrentObjectCount--;
}

RuntimeClass* ArrayClassRecord() {
  if (!sArrayClass.name) sArrayClass.name = string("Array").ExtractStringStorage();
  return &sArrayClass;
}
