// The process-wide resolver word.
#include "Plugin/ZORVResolver.h"

namespace {
// Holds the one resolver pointer both lookup functions go through; a null name yields null without
// calling it.
ZORVResolverFunction gResolver = nullptr;
}

void SetResolver(ZORVResolverFunction resolver) { gResolver = resolver; }

void* CallResolver(char const* name) { return gResolver && name ? gResolver(name) : nullptr; }

void* Resolver(char const* name) { return CallResolver(name); }
