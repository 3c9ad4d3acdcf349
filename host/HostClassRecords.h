// The plug-in interface's class records, as a plug-in hands them to
// PluginRegisterClass: a 100-byte class definition with its property,
// method and event records. Little-endian 32-bit words, pointers to
// zero-terminated texts and to cdecl callbacks. Host objects and host
// strings as the plug-in sees them are here too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Universal/ZORVstring.h"

struct HostClass;

// A host string is a string body: the buffer (length byte, then the text) at
// offset 4 and the length at offset 12 are what plug-ins read.
using HostString = stringStorage;

// A host object: reference count, class reference, then the instance data.
struct HostObject {
  int32_t refCount;
  HostClass* cls;
  unsigned char data[];
};
constexpr uint32_t kHostObjectDataOffset = 8;

struct HostPropertyRecord {
  uint32_t reserved0;
  char const* name;
  char const* type;
  uint32_t flags;
  void* getter;  // (object, parameter) -> value; kDirectField reads the field
  void* setter;  // (object, parameter, value); kDirectField writes the field
  int32_t parameter;
  uint32_t reserved[3];
};

struct HostMethodRecord {
  void* callback;  // (object, arguments...)
  uint32_t reserved0;
  char const* declaration;
  uint32_t flags;
};

struct HostEventRecord {
  char const* declaration;
  uint32_t id;  // filled in at registration
};

struct HostClassDefinition {
  uint32_t version;
  char const* name;
  char const* superName;  // or 0
  uint32_t dataSize;
  uint32_t dataOffset;    // filled in at registration
  void (*constructor)(HostObject*);
  void (*destructor)(HostObject*);
  HostPropertyRecord* properties;
  uint32_t propertyCount;
  HostMethodRecord* methods;
  uint32_t methodCount;
  HostEventRecord* events;
  uint32_t eventCount;
  uint32_t reserved1[7];
  uint32_t flags;
  uint32_t reserved2[4];
};

// Accessor value meaning "the instance data field at the parameter's offset".
inline void* const kDirectField = reinterpret_cast<void*>(~uintptr_t(0));

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostClassDefinition) == 100 && offsetof(HostClassDefinition, dataOffset) == 16 &&
                  offsetof(HostClassDefinition, methods) == 36 &&
                  offsetof(HostClassDefinition, flags) == 80,
              "class definitions are shared with plug-ins");
static_assert(sizeof(HostPropertyRecord) == 40 && sizeof(HostMethodRecord) == 16 &&
                  sizeof(HostEventRecord) == 8,
              "class records are shared with plug-ins");
static_assert(offsetof(HostObject, cls) == 4 && offsetof(HostObject, data) == kHostObjectDataOffset,
              "host objects are read by plug-ins");
static_assert(offsetof(stringStorage, buffer) == 4 && offsetof(stringStorage, length) == 12,
              "host strings are read by plug-ins");
#endif
