// Which host declarations a source can refer to: the name a host method or
// property declaration declares, and whether a source text holds that name
// where the lexer could read it as an identifier. A compile declares only
// those, so a small script does not pay for every built-in function.
// Relies on nothing but the lexer's rules for identifiers, restated here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The name declared by a host declaration text ("Function Abs(val As
// Double) As Double" gives "Abs", "Counter As Integer" gives "Counter");
// empty when the text does not have the plain shape of one, or when the
// name holds bytes outside ASCII. `isMethod` selects Sub/Function texts.
std::string HostDeclarationName(char const* declaration, bool isMethod);

// Longer sources are not scanned: the scan would cost more than declaring
// every name does.
constexpr size_t kLongestSourceScannedForNames = 128 * 1024;

// For each name, whether `source` (zero-terminated) may refer to it: true
// unless no identifier the lexer could read from the source equals the name
// regardless of ASCII case. Comments and strings count, so this errs only
// towards true; an empty name is always true, and so is every name of a
// source longer than kLongestSourceScannedForNames.
std::vector<bool> NamesMentioned(char const* source, std::vector<std::string> const& names);
