// The host's resolver: the one function a plug-in gets at load, mapping a
// service or runtime-entry name to its address from an explicit table
// (HostEntries.def, then the engine's own entries once bound), 0 for every
// other name. Names are matched exactly. The host's own entries are
// answered through guards that turn a C++ exception into an empty result.
#pragma once

void* HostResolve(char const* name);
// How many names the table holds (host and engine rows).
int HostResolverRowCount();
