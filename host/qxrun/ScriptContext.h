// The context object the runner gives its script. Declared here and defined
// once per runner program: qxrun links the runner's context
// (RunnerScriptContext.cpp); the tests' runner, built from the same main,
// links a test context that offers more.
#pragma once

#include <string>
#include <vector>

#include "host/HostClassRecords.h"

// A new context object with one reference, nil when none can be made.
HostObject* NewScriptContext(std::string const& scriptName, std::vector<std::string> const& arguments);
