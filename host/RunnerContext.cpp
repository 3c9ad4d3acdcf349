// The runner's context class.
#include "host/RunnerContext.h"

#include "host/HostObjects.h"
#include "host/HostStrings.h"

namespace {

// Shared by every context object in the process: the methods below ignore the object they are
// called on and read these two.
std::string sScriptName;
std::vector<std::string> sArguments;

stringStorage* NewScriptText(std::string const& text) {
  return HostBuildStringWithEncoding(text.data(), (int32_t)text.size(), kEncodingUTF8);
}

// Called by compiled code with the context object first.
int32_t ArgumentCount(HostObject*) { return (int32_t)sArguments.size(); }

stringStorage* Argument(HostObject*, int32_t index) {
  // Valid indexes run from 1 to the count: with two arguments, 1 and 2 give elements 0 and 1,
  // while 0 and 3 give null. Without the first test, 0 would pass and wrap round in the
  // subtraction.
  if (index < 1 || (size_t)index > sArguments.size()) return nullptr;
  return NewScriptText(sArguments[(size_t)index - 1]);
}

stringStorage* GetScriptName(HostObject*, int32_t) { return NewScriptText(sScriptName); }

HostMethodRecord sMethods[] = {
    {reinterpret_cast<void*>(&ArgumentCount), 0, "Function ArgumentCount() As Integer", 0},
    {reinterpret_cast<void*>(&Argument), 0, "Function Argument(index As Integer) As String", 0},
};
HostPropertyRecord sProperties[] = {
    {0, "ScriptName", "String", 0, reinterpret_cast<void*>(&GetScriptName), nullptr, 0, {}},
};
// The 1 and the 2 are the row counts of sProperties and sMethods; change them together with the
// tables.
HostClassDefinition sRunner = {9, kRunnerContextClass, nullptr, 0, 0, nullptr, nullptr, sProperties, 1, sMethods, 2,
                               nullptr, 0, {}, 0, {}};

}  // namespace

bool RegisterRunnerContextClass() {
  if (!HostFindClass(kRunnerContextClass)) HostRegisterClass(&sRunner);
  return HostFindClass(kRunnerContextClass) != nullptr;
}

HostObject* NewRunnerContext(std::string const& scriptName, std::vector<std::string> const& arguments,
                             char const* className) {
  // Stored before anything can fail, so even a call that returns null changes what existing
  // contexts report.
  sScriptName = scriptName;
  sArguments = arguments;
  if (!RegisterRunnerContextClass()) return nullptr;
  return HostNewInstance(className);
}
