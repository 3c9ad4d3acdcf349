// The engine's whole view of the host's plug-in interface: the host's records
// (class definitions with their property, method and event records, host
// strings, host objects) and the forwarders through which the engine calls
// host services as ordinary functions (ZORVForwarders.def). Nothing here
// knows about scripts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Plugin/ZORVResolver.h"

// A host string: the buffer (length byte, then the text) at offset 4 and the
// length at offset 12 are all the engine reads.
struct ZORVstringStruct {
  uint32_t word0;
  unsigned char* buffer;
  uint32_t word2;
  uint32_t length;

  // Null-accepting: 0 and "" for nil.
  static uint32_t Length(ZORVstringStruct const* s) { return s ? s->length : 0; }
  static char const* CString(ZORVstringStruct const* s) {
    return s && s->buffer ? reinterpret_cast<char const*>(s->buffer + 1) : "";
  }
};

// A host object: its class reference is the second word.
struct ZORVobjectStruct {
  uint32_t word0;
  void* classRef;
};

struct ZORVpropertyDefinition {
  uint32_t word0;
  char const* name;
  char const* type;
  uint32_t flags;
  void* getter;  // kDirectAccess: the host reads the instance data field itself
  void* setter;
  int32_t parameter;
  uint32_t words[3];
};

struct ZORVmethodDefinition {
  void* callback;
  uint32_t word1;
  char const* declaration;
  uint32_t flags;
};

// The record older hosts read: the first three words of a method record.
struct ZORVoldMethodDefinition {
  void* callback;
  uint32_t word1;
  char const* declaration;
};

struct ZORVeventDefinition {
  char const* declaration;
  uint32_t eventWord;  // filled in by the host at registration
};

struct ZORVclassDefinition {
  uint32_t version;
  char const* name;
  char const* superName;
  uint32_t dataSize;
  uint32_t dataOffset;  // filled in by the host at registration
  void (*constructor)(ZORVobjectStruct*);
  void (*destructor)(ZORVobjectStruct*);
  ZORVpropertyDefinition* properties;
  uint32_t propertyCount;
  ZORVmethodDefinition* methods;
  uint32_t methodCount;
  ZORVeventDefinition* events;
  uint32_t eventCount;
  uint32_t words13to19[7];
  uint32_t flags;
  uint32_t words21to24[4];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ZORVclassDefinition) == 100 && offsetof(ZORVclassDefinition, dataOffset) == 16 &&
                  offsetof(ZORVclassDefinition, methods) == 36 &&
                  offsetof(ZORVclassDefinition, methodCount) == 40 &&
                  offsetof(ZORVclassDefinition, flags) == 80,
              "class definitions are read by the host");
static_assert(sizeof(ZORVpropertyDefinition) == 40 && sizeof(ZORVmethodDefinition) == 16 &&
                  sizeof(ZORVoldMethodDefinition) == 12 && sizeof(ZORVeventDefinition) == 8,
              "class records are read by the host");
static_assert(offsetof(ZORVstringStruct, buffer) == 4 && offsetof(ZORVstringStruct, length) == 12 &&
                  offsetof(ZORVobjectStruct, classRef) == 4,
              "host strings and objects are written by the host");
#endif

constexpr uint32_t kZORVClassConsoleSafe = 4;
inline void* const kDirectAccess = reinterpret_cast<void*>(~uintptr_t(0));

// The forwarder rule over one entry slot: while the slot is 0 the resolver is
// asked (again on every call); once the host answers, the slot keeps the
// address and the host is not asked again.
void* ResolveHostEntry(void*& slot, char const* name);

// Sets the console-safe bit of the definition's flags.
void SetClassConsoleSafe(ZORVclassDefinition* definition);
// The object's instance data for that class: object + the data offset.
void* ZORVGetClassData(ZORVobjectStruct* object, ZORVclassDefinition* definition);
// Registers a class with the host; a host older than 5.9 gets the short
// method records it reads.
void ZORVRegisterClass(ZORVclassDefinition* definition);

#define QX_FORWARDER(result, name, entry, params, args, fallback) result name params;
#include "Plugin/ZORVForwarders.def"
#undef QX_FORWARDER
