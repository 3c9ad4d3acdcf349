// Debug symbol factory: fills a module's debug data from the compiler's
// symbol tables when the compiler's debug switch is on: the visible variables
// of every method scope, and the classes, interfaces, structures, enums,
// delegates and modules of the declarations. Keeps no state between calls.
// Relies on the debug symbol tables, the local and global symbol tables and
// the compilation context.
#pragma once

#include "Universal/ZORVstring.h"

class DebuggerCodeModuleData;
class ModuleSymbol;
class SrcContext;

// One table per method scope of context's local-table list that has visible
// variables, appended to debug's method-scope tables; context and debug must
// not be null.
void CopyLocalSymbolsToDebugData(string const& unitName, SrcContext* context,
                                 DebuggerCodeModuleData* debug);

// The type declarations of decls and its nested modules, and the top-level
// modules of decls, into debug; class tables get their parents' symbols
// appended. decls and debug must not be null.
void CopyGlobalSymbolsToDebugData(ModuleSymbol* decls, DebuggerCodeModuleData* debug);
