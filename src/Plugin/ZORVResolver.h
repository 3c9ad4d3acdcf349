// The host's resolver: the one function, handed to ZORVPluginMain, that maps
// a service or entry name to its address in the host (0 for a name the host
// does not serve). Everything the engine takes from the host goes through it.
#pragma once

extern "C" {
using ZORVResolverFunction = void* (*)(char const* name);
}

// Kept once by ZORVPluginMain; null before.
void SetResolver(ZORVResolverFunction resolver);
// The host's answer for name; 0 while no resolver is set. The forwarders use
// the first, the built-in installer and the runtime function table the second.
void* CallResolver(char const* name);
void* Resolver(char const* name);
