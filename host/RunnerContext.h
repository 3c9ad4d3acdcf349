// The context object qxrun gives a script: the command-line arguments after
// the script's name ("Function ArgumentCount() As Integer", "Function
// Argument(index As Integer) As String", index from 1), the script's name as
// given ("ScriptName As String", read-only) and an Integer the script may
// keep in its host ("Counter As Integer").
#pragma once

#include <string>
#include <vector>

#include "host/HostClassRecords.h"

// A new context object with one reference (nil when the class cannot be
// registered). The arguments are process-wide: the last call sets them.
HostObject* NewRunnerContext(std::string const& scriptName, std::vector<std::string> const& arguments);
