// The tests' script context: the runner's (arguments, script name) and what
// the tests check context properties with, a read/write "Counter As
// Integer" kept in the object. Linked into qxrun_test in place of qxrun's
// own context.
#include "host/HostObjects.h"
#include "host/RunnerContext.h"
#include "host/qxrun/ScriptContext.h"

namespace {

constexpr char kTestContextClass[] = "QxTestContext";

int32_t GetCounter(HostObject* self, int32_t) { return *static_cast<int32_t*>(HostObjectData(self)); }
void SetCounter(HostObject* self, int32_t, int32_t value) { *static_cast<int32_t*>(HostObjectData(self)) = value; }

HostPropertyRecord sProperties[] = {
    {0, "Counter", "Integer", 0, reinterpret_cast<void*>(&GetCounter), reinterpret_cast<void*>(&SetCounter), 0, {}},
};
HostClassDefinition sTestContext = {9,       kTestContextClass, kRunnerContextClass, sizeof(int32_t), 0, nullptr,
                                    nullptr, sProperties,       1,                   nullptr,         0, nullptr,
                                    0,       {},                0,                   {}};

}  // namespace

HostObject* NewScriptContext(std::string const& scriptName, std::vector<std::string> const& arguments) {
  if (!RegisterRunnerContextClass()) return nullptr;
  if (!HostFindClass(kTestContextClass)) HostRegisterClass(&sTestContext);
  return NewRunnerContext(scriptName, arguments, kTestContextClass);
}
