// The runner's context class.
#include "host/RunnerContext.h"

#include "host/HostObjects.h"
#include "host/HostStrings.h"

namespace {

std::string sScriptName;
std::vector<std::string> sArguments;

stringStorage* NewScriptText(std::string const& text) {
  return HostBuildStringWithEncoding(text.data(), (int32_t)text.size(), kEncodingUTF8);
}

// Called by compiled code with the context object first.
int32_t ArgumentCount(HostObject*) { return (int32_t)sArguments.size(); }

stringStorage* Argument(HostObject*, int32_t index) {
  if (index < 1 || (size_t)index > sArguments.size()) return nullptr;
  return NewScriptText(sArguments[(size_t)index - 1]);
}

stringStorage* GetScriptName(HostObject*, int32_t) { return NewScriptText(sScriptName); }

int32_t GetCounter(HostObject* self, int32_t) { return *static_cast<int32_t*>(HostObjectData(self)); }
void SetCounter(HostObject* self, int32_t, int32_t value) { *static_cast<int32_t*>(HostObjectData(self)) = value; }

HostMethodRecord sMethods[] = {
    {reinterpret_cast<void*>(&ArgumentCount), 0, "Function ArgumentCount() As Integer", 0},
    {reinterpret_cast<void*>(&Argument), 0, "Function Argument(index As Integer) As String", 0},
};
HostPropertyRecord sProperties[] = {
    {0, "ScriptName", "String", 0, reinterpret_cast<void*>(&GetScriptName), nullptr, 0, {}},
    {0, "Counter", "Integer", 0, reinterpret_cast<void*>(&GetCounter), reinterpret_cast<void*>(&SetCounter), 0, {}},
};
HostClassDefinition sRunner = {9, "QxRunner", nullptr, 4, 0, nullptr, nullptr, sProperties, 2, sMethods, 2,
                               nullptr, 0, {}, 0, {}};

}  // namespace

HostObject* NewRunnerContext(std::string const& scriptName, std::vector<std::string> const& arguments) {
  sScriptName = scriptName;
  sArguments = arguments;
  if (!HostFindClass("QxRunner")) HostRegisterClass(&sRunner);
  return HostNewInstance("QxRunner");
}
