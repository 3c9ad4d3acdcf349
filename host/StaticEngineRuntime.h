// Binds the host's engine entries to the runtime linked into the same
// program, for in-process tests that have no plug-in to load.
#pragma once

// The linked runtime's entry of that name, 0 for a name it lacks.
void* StaticEngineLookup(char const* name);
// Returns how many names stayed unbound (0 when the runtime is complete).
int BindStaticEngineRuntime();
