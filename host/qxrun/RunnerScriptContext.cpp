// qxrun's script context: the runner's own.
#include "host/RunnerContext.h"
#include "host/qxrun/ScriptContext.h"

HostObject* NewScriptContext(std::string const& scriptName, std::vector<std::string> const& arguments) {
  return NewRunnerContext(scriptName, arguments);
}
