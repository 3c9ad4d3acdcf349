// Compile error descriptions: a few words for each error number the engine
// raises (CompileErrorDescriptions.def), for a host to show in place of the
// fixed text the CompilerError event carries.
#pragma once

// The description of number ("name not found" for 11); null for a number
// the engine does not raise.
char const* CompileErrorDescription(int number);
