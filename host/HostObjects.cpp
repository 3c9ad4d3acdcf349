// Host classes, objects, events and exceptions.
#include "host/HostObjects.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Universal/utility.h"
#include "host/HostStrings.h"

// Keeps one process-wide list of classes, the host's own exceptions plus those plug-ins register,
// and makes objects from it by name. Properties, methods and events are found by following super
// links from an object's class, so a superclass must be registered before its subclasses and a
// class before its first object. Every object has a hidden prefix holding its event handlers, and
// its reference count decides when destructors run and the block is freed. One pending exception
// holds a reference until the host program takes it. The state is plain globals without locks.
struct HostClass {
  std::string name;
  HostClass* super = nullptr;
  // Kept by pointer, not copied, so the record and its arrays must stay in place as long as the
  // class is listed.
  HostClassDefinition* definition = nullptr;  // 0 for the host's own classes
};

namespace {

// Hidden in front of every object: its event handlers.
struct ObjectPrefix {
  // Pairs of event id and handler. An id appears at most once, because HostSetEventHandler
  // replaces an existing pair.
  std::vector<std::pair<uint32_t, void*>> handlers;
};
// Rounded up to a multiple of 16 so that the object behind the prefix keeps the block's alignment:
// 12 bytes become 16, 24 become 32.
constexpr size_t kPrefixSize = (sizeof(ObjectPrefix) + 15) & ~size_t(15);

// Valid only for objects made by HostNewInstance, which puts the prefix exactly this far in front.
ObjectPrefix* PrefixOf(HostObject* object) {
  return reinterpret_cast<ObjectPrefix*>(reinterpret_cast<char*>(object) - kPrefixSize);
}

// The host's root exception class carries a Message, a direct String field.
void ReleaseMessage(HostObject* object) {
  // Message sits at the very start of the instance data, the offset 0 that its property record
  // gives as parameter.
  HostString*& message = *reinterpret_cast<HostString**>(object->data);
  HostUnlockString(message);
  message = nullptr;
}
HostPropertyRecord sExceptionProperties[] = {
    {0, "Message", "String", 0, kDirectField, kDirectField, 0, {0, 0, 0}},
};
// Filled in by hand, dataOffset included, because this record does not pass through
// HostRegisterClass.
HostClassDefinition sRuntimeException = [] {
  HostClassDefinition d{};
  d.version = 9;
  d.name = "RuntimeException";
  d.dataSize = sizeof(HostString*);
  d.dataOffset = kHostObjectDataOffset;
  d.destructor = ReleaseMessage;
  d.properties = sExceptionProperties;
  d.propertyCount = 1;
  return d;
}();

std::vector<std::unique_ptr<HostClass>>& Classes() {
  // Made on first use and not deleted, so the class pointers in objects stay valid until the
  // process ends. The unique_ptr elements keep each HostClass at its address when the vector
  // grows.
  static std::vector<std::unique_ptr<HostClass>>* classes = [] {
    auto* list = new std::vector<std::unique_ptr<HostClass>>;
    char const* const names[] = {"RuntimeException",     "OutOfBoundsException",      "StackOverflowException",
                                 "NilObjectException",   "IllegalCastException",      "FunctionNotFoundException"};
    for (char const* n : names) {
      auto cls = std::make_unique<HostClass>();
      cls->name = n;
      // The first name becomes the root and carries the definition. The others take it as
      // superclass and so inherit Message and its release, which is why "RuntimeException" must
      // stay first.
      if (list->empty())
        cls->definition = &sRuntimeException;
      else
        cls->super = list->front().get();
      list->push_back(std::move(cls));
    }
    return list;
  }();
  return *classes;
}

// Starts at 1 because HostGetEventInstance treats id 0 as no event.
uint32_t sNextEventId = 1;
// Owns one reference, which HostTakeException passes on to its caller.
HostObject* sPendingException = nullptr;
int32_t sPluginVersion = 0;
HostYieldHook sYieldHook = nullptr;
uint32_t sStackLimit = 0;
int32_t sLiveObjects = 0;

bool SameName(char const* a, char const* b) { return ustrcmpi(a, b) == 0; }

// The leading name of a declaration: "Print(msg As String)" -> "Print".
bool DeclarationNamed(char const* declaration, char const* name) {
  if (!declaration) return false;
  // The length test keeps a shorter name from matching a longer one: for "PrintAll(x As Integer)"
  // n is 8, so "Print" with 5 letters fails.
  size_t n = strcspn(declaration, "( ");
  return strlen(name) == n && ustrcmpi(declaration, (unsigned)n, name, (unsigned)n) == 0;
}

// The class chain from the root down.
std::vector<HostClass*> Chain(HostClass* cls) {
  std::vector<HostClass*> chain;
  // Inserting at the front turns the upward walk round, giving the root-first order that
  // constructors and record indexes need.
  for (HostClass* c = cls; c; c = c->super) chain.insert(chain.begin(), c);
  return chain;
}

template <typename Record>
Record* RecordAt(HostClass* cls, uint32_t index, Record* (*records)(HostClassDefinition*),
                 uint32_t (*count)(HostClassDefinition*)) {
  // The index runs on across the classes. With 1 record in the root and 2 in the subclass, index 2
  // becomes 1 after the root and picks the subclass's second record. An index past the last class
  // gives null.
  for (HostClass* c : Chain(cls)) {
    if (!c->definition) continue;
    uint32_t n = count(c->definition);
    if (index < n) return records(c->definition) + index;
    index -= n;
  }
  return nullptr;
}

HostMethodRecord* Methods(HostClassDefinition* d) { return d->methods; }
// A null array counts as empty whatever methodCount says, so it is not indexed.
uint32_t MethodCount(HostClassDefinition* d) { return d->methods ? d->methodCount : 0; }
HostPropertyRecord* Properties(HostClassDefinition* d) { return d->properties; }
uint32_t PropertyCount(HostClassDefinition* d) { return d->properties ? d->propertyCount : 0; }

// Records of a kind in the class and its superclasses.
int32_t CountRecords(HostClass* cls, uint32_t (*count)(HostClassDefinition*)) {
  // Covers the same classes as RecordAt, so indexes 0 to n - 1 all find a record. A sum needs no
  // particular order, hence no Chain.
  int32_t n = 0;
  for (HostClass* c = cls; c; c = c->super)
    if (c->definition) n += (int32_t)count(c->definition);
  return n;
}

HostPropertyRecord* FindProperty(HostClass* cls, char const* name) {
  // Starting at the object's own class lets a subclass property hide one of the same name further
  // up.
  for (HostClass* c = cls; c; c = c->super) {
    if (!c->definition) continue;
    for (uint32_t i = 0; i < PropertyCount(c->definition); ++i)
      if (c->definition->properties[i].name && SameName(c->definition->properties[i].name, name))
        return &c->definition->properties[i];
  }
  return nullptr;
}

bool IsType(HostPropertyRecord const* p, char const* type) { return p->type && SameName(p->type, type); }

HostString* NewText(char const* text) {
  return HostBuildStringWithEncoding(text, (int32_t)strlen(text), kEncodingUTF8);
}

}  // namespace

HostClass* HostFindClass(char const* name) {
  if (!name) return nullptr;
  for (auto& c : Classes())
    if (SameName(c->name.c_str(), name)) return c.get();
  return nullptr;
}

// The pointer is into the class's own copy of the name and stays valid, since classes are not
// removed from the list.
char const* HostClassName(HostClass const* cls) { return cls ? cls->name.c_str() : ""; }

void HostRegisterClass(HostClassDefinition* definition) {
  // A name already taken, in any letter case, is ignored: the first definition stays, and the
  // host's exception classes cannot be replaced.
  if (!definition || !definition->name || HostFindClass(definition->name)) return;
  HostClass* super = nullptr;
  if (definition->superName) {
    super = HostFindClass(definition->superName);
    if (!super) return;  // a class whose superclass is unknown cannot be made
  }
  // A failed allocation leaves before the definition is changed or any event id is used up.
  try {
    auto cls = std::make_unique<HostClass>();
    cls->name = definition->name;
    cls->super = super;
    cls->definition = definition;
    Classes().push_back(std::move(cls));
  } catch (...) {
    return;
  }
  definition->dataOffset = kHostObjectDataOffset;
  // One counter serves all classes, so an id alone identifies an event in an object's handler
  // list.
  if (definition->events)
    for (uint32_t i = 0; i < definition->eventCount; ++i) definition->events[i].id = sNextEventId++;
}

HostObject* HostNewInstance(char const* className) {
  HostClass* cls = HostFindClass(className);
  if (!cls) return nullptr;
  uint32_t dataSize = 0;
  // The largest size in the chain is taken, not the sum, because all classes share one data area
  // starting at offset 8: sizes 4 and 12 give 12. A subclass's dataSize must therefore include its
  // superclass's fields.
  for (HostClass* c = cls; c; c = c->super)
    if (c->definition && c->definition->dataSize > dataSize) dataSize = c->definition->dataSize;
  // Zeroed memory makes direct String and Object fields start as nil, so the first HostSetProperty
  // has no old value to release.
  char* block = static_cast<char*>(calloc(1, kPrefixSize + sizeof(HostObject) + dataSize));
  if (!block) return nullptr;
  // The vector inside needs real construction; HostUnlockObject ends it by hand before freeing the
  // block.
  new (block) ObjectPrefix;
  HostObject* object = reinterpret_cast<HostObject*>(block + kPrefixSize);
  // Count and class are set before any constructor runs, so a constructor can already use the
  // object by name.
  object->refCount = 1;
  object->cls = cls;
  ++sLiveObjects;
  for (HostClass* c : Chain(cls))
    if (c->definition && c->definition->constructor) c->definition->constructor(object);
  return object;
}

void HostLockObject(HostObject* object) {
  // A count of 0 means the destructors are running, and a lock from one of them must not revive
  // the object.
  if (object && object->refCount > 0) ++object->refCount;
}

void HostUnlockObject(HostObject* object) {
  // The same test makes an unlock inside a destructor harmless: the count is already 0, so the
  // teardown does not start twice.
  if (!object || object->refCount <= 0 || --object->refCount > 0) return;
  for (HostClass* c = object->cls; c; c = c->super)
    if (c->definition && c->definition->destructor) c->definition->destructor(object);
  PrefixOf(object)->~ObjectPrefix();
  // The block begins at the prefix, so that address, not the object's, goes to free.
  free(PrefixOf(object));
  --sLiveObjects;
}

void* HostGetEventInstance(HostObject* object, uint32_t eventId) {
  if (!object || !eventId) return nullptr;
  // A handler installed as null looks the same to the caller as none at all.
  for (auto const& h : PrefixOf(object)->handlers)
    if (h.first == eventId) return h.second;
  return nullptr;
}

bool HostSetEventHandler(HostObject* object, char const* eventName, void* handler) {
  if (!object || !eventName) return false;
  for (HostClass* c = object->cls; c; c = c->super) {
    HostClassDefinition* d = c->definition;
    if (!d || !d->events) continue;
    for (uint32_t i = 0; i < d->eventCount; ++i) {
      if (!DeclarationNamed(d->events[i].declaration, eventName)) continue;
      auto& handlers = PrefixOf(object)->handlers;
      // Installing again for the same event replaces the handler instead of adding a second pair
      // that the lookup would not reach.
      for (auto& h : handlers)
        if (h.first == d->events[i].id) {
          h.second = handler;
          return true;
        }
      // If the list cannot grow, the handlers already installed stay as they were.
      try {
        handlers.emplace_back(d->events[i].id, handler);
      } catch (...) {
        return false;
      }
      return true;
    }
  }
  return false;
}

void HostRaiseException(HostObject* object) {
  if (!object) return;
  // Locked before the old exception is released: raising the pending object again with a count of
  // 1 goes to 2 and back to 1 instead of being freed.
  HostLockObject(object);
  HostUnlockObject(sPendingException);
  sPendingException = object;
}

HostObject* HostTakeException() {
  // The reference moves to the caller, who must unlock it, so the count does not change here.
  HostObject* pending = sPendingException;
  sPendingException = nullptr;
  return pending;
}

bool HostObjectIsA(HostObject const* object, char const* className) {
  if (!object) return false;
  for (HostClass* c = object->cls; c; c = c->super)
    if (SameName(c->name.c_str(), className)) return true;
  return false;
}

void* HostObjectData(HostObject* object) { return object ? object->data : nullptr; }

bool HostSetProperty(HostObject* object, char const* name, uint32_t value) {
  HostPropertyRecord* p = object ? FindProperty(object->cls, name) : nullptr;
  if (!p) return false;
  if (p->setter == kDirectField) {
    uint32_t* field = reinterpret_cast<uint32_t*>(object->data + p->parameter);
    if (IsType(p, "String")) {
      // The new value is locked before the old one is released, so assigning the string a field
      // already holds cannot free it.
      HostLockString(reinterpret_cast<HostString*>(value));
      HostUnlockString(reinterpret_cast<HostString*>(*field));
    } else if (IsType(p, "Object")) {
      HostLockObject(reinterpret_cast<HostObject*>(value));
      HostUnlockObject(reinterpret_cast<HostObject*>(*field));
    }
    *field = value;
  } else if (p->setter) {
    // With a setter callback, reference counting is left to the callback.
    reinterpret_cast<void (*)(HostObject*, int32_t, uint32_t)>(p->setter)(object, p->parameter, value);
  } else {
    return false;
  }
  return true;
}

bool HostSetPropValueString(HostObject* object, char const* name, HostString* value) {
  HostPropertyRecord* p = object && name ? FindProperty(object->cls, name) : nullptr;
  // The type is checked first because HostSetProperty would store the pointer in an Integer field
  // without taking a reference.
  if (!p || !IsType(p, "String")) return false;
  return HostSetProperty(object, name, (uint32_t)(uintptr_t)value);
}

bool HostGetProperty(HostObject* object, char const* name, uint32_t* value) {
  HostPropertyRecord* p = object ? FindProperty(object->cls, name) : nullptr;
  if (!p || !value) return false;
  if (p->getter == kDirectField) {
    *value = *reinterpret_cast<uint32_t*>(object->data + p->parameter);
    if (IsType(p, "String")) HostLockString(reinterpret_cast<HostString*>(*value));
    if (IsType(p, "Object")) HostLockObject(reinterpret_cast<HostObject*>(*value));
  } else if (p->getter) {
    *value = reinterpret_cast<uint32_t (*)(HostObject*, int32_t)>(p->getter)(object, p->parameter);
  } else {
    return false;
  }
  return true;
}

bool HostCallMethod(HostObject* object, char const* name) {
  if (!object || !name) return false;
  for (HostClass* c = object->cls; c; c = c->super) {
    HostClassDefinition* d = c->definition;
    if (!d) continue;
    for (uint32_t i = 0; i < MethodCount(d); ++i) {
      HostMethodRecord const& m = d->methods[i];
      // A record without a callback is passed over, so a superclass method of the same name can
      // still be found.
      if (m.callback && DeclarationNamed(m.declaration, name)) {
        // Only the object is passed and no result is read, so this suits methods that declare
        // neither.
        reinterpret_cast<void (*)(HostObject*)>(m.callback)(object);
        return true;
      }
    }
  }
  return false;
}

int32_t HostCountClassMethods(HostClass* cls) { return CountRecords(cls, MethodCount); }

bool HostGetClassMethod(HostClass* cls, uint32_t index, void** entry, HostString** declaration) {
  HostMethodRecord* m = RecordAt(cls, index, Methods, MethodCount);
  // A record without a declaration still takes up an index, so false here does not mean the end of
  // the list.
  if (!m || !m->declaration) return false;
  if (entry) *entry = m->callback;
  if (declaration) {
    // Compiled code passes the object first, so the declaration names it.
    try {
      std::string text = m->declaration;
      size_t open = text.find('(');
      // A bare "Stop" becomes "Stop()" with open at 4, so the insertion below works for it too.
      if (open == std::string::npos) {
        open = text.size();
        text += "()";
      }
      // Decides on the comma. "Stop( )" has only spaces before ")" and becomes "Stop(hostObject As
      // Object )", while "Print(msg As String)" becomes "Print(hostObject As Object, msg As
      // String)".
      bool more = text.find_first_not_of(' ', open + 1) != text.find(')', open);
      text.insert(open + 1, more ? "hostObject As Object, " : "hostObject As Object");
      *declaration = NewText(text.c_str());
    } catch (...) {
      *declaration = nullptr;
    }
  }
  return true;
}

int32_t HostCountClassProperties(HostClass* cls) { return CountRecords(cls, PropertyCount); }

bool HostGetClassProperty(HostClass* cls, uint32_t index, void** getter, void** setter,
                          long* parameter, HostString** declaration) {
  HostPropertyRecord* p = RecordAt(cls, index, Properties, PropertyCount);
  if (!p || !p->name || !p->type) return false;
  if (getter) *getter = p->getter;
  if (setter) *setter = p->setter;
  if (parameter) *parameter = p->parameter;
  if (declaration) {
    // Failing to build the text still returns true, with a nil declaration beside the valid
    // accessors.
    try {
      *declaration = NewText((std::string(p->name) + " As " + p->type).c_str());
    } catch (...) {
      *declaration = nullptr;
    }
  }
  return true;
}

void HostRegisterPluginVersion(int32_t version) { sPluginVersion = version; }
int32_t HostPluginVersion() { return sPluginVersion; }
double HostGetVersion() { return 2009.0; }
bool HostInRuntime() { return true; }

void HostYield() {
  if (sYieldHook) sYieldHook();
}

HostYieldHook HostSetYieldHook(HostYieldHook hook) {
  HostYieldHook previous = sYieldHook;
  sYieldHook = hook;
  return previous;
}

uint32_t HostGetStackLimit() { return sStackLimit; }
void HostSetStackLimit(uint32_t limit) { sStackLimit = limit; }
void HostInitStackChecker(uint32_t limit) { sStackLimit = limit; }
int32_t HostLiveObjectCount() { return sLiveObjects; }
