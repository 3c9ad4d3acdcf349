// The runtime's 64-bit, Currency, conversion and power entries, given to a
// TestLinker under their link names so that generated calls reach them.
#pragma once

class TestLinker;

void AddRuntimeEntries(TestLinker& linker);
