// The host's resolver: the one function a plug-in gets at load, mapping a
// service or runtime-entry name to its address from an explicit table
// (HostEntries.def, then the engine's own entries once bound), 0 for every
// other name. Names are matched exactly.
#pragma once

void* HostResolve(char const* name);
// How many names the table holds (host and engine rows).
int HostResolverRowCount();
