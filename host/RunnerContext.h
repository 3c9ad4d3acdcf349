// The context object qxrun gives a script: what a script needs from the
// command line. The arguments after the script's name ("Function
// ArgumentCount() As Integer", "Function Argument(index As Integer) As
// String", index from 1, "" outside) and the script's name as given
// ("ScriptName As String", read-only). Nothing else, so that every other
// name stays the script's own.
#pragma once

#include <string>
#include <vector>

#include "host/HostClassRecords.h"

// The context's class name, the superclass of a context that offers more.
constexpr char kRunnerContextClass[] = "QxRunner";

// Registers the class on the first call; false when it is not registered.
bool RegisterRunnerContextClass();
// A new object of className (the runner's class, or a registered subclass
// of it) with one reference, nil when none can be made. The arguments are
// process-wide: the last call sets them.
HostObject* NewRunnerContext(std::string const& scriptName, std::vector<std::string> const& arguments,
                             char const* className = kRunnerContextClass);
