// A host program of its own: it loads the engine plug-in through the host
// library, gives the script a context object with one method (Greeting)
// and one property (Visits) of its own, runs a script that uses them, and
// prints every event the script object raises.
// usage: embed_example [LIBRARY]   (default: the plug-in built beside it)
#include <cstdio>
#include <string>

#include "host/QxHost.h"

namespace {

// The context class. Compiled code passes the context object first.
HostString* Greeting(HostObject*, HostString* name) {
  std::string text = "Hello, " + HostText(name) + "!";
  return HostBuildStringWithEncoding(text.data(), (int32_t)text.size(), kEncodingUTF8);
}
int32_t GetVisits(HostObject* self, int32_t) { return *static_cast<int32_t*>(HostObjectData(self)); }
void SetVisits(HostObject* self, int32_t, int32_t value) { *static_cast<int32_t*>(HostObjectData(self)) = value; }

template <typename F>
void* Entry(F* function) {
  return reinterpret_cast<void*>(function);
}

HostMethodRecord sMethods[] = {{Entry(Greeting), 0, "Function Greeting(name As String) As String", 0}};
HostPropertyRecord sProperties[] = {{0, "Visits", "Integer", 0, Entry(GetVisits), Entry(SetVisits), 0, {}}};
HostClassDefinition sGuide = {9, "Guide", nullptr, sizeof(int32_t), 0, nullptr, nullptr, sProperties, 1,
                              sMethods, 1, nullptr, 0, {}, 0, {}};

char const kScript[] =
    "Visits = Visits + 1\n"
    "Dim name As String = Input(\"Who is there?\")\n"
    "Print Greeting(name) + \" Visit \" + Str(Visits) + \".\"\n";

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!LoadPlugin(argc > 1 ? argv[1] : QX_DEFAULT_PLUGIN, &error)) {
    std::fprintf(stderr, "embed_example: %s\n", error.c_str());
    return 1;
  }
  ScriptEvents events;
  events.print = [](std::string const& text) { std::printf("Print: %s\n", text.c_str()); };
  events.input = [](std::string const& prompt, std::string* answer) {
    std::printf("Input: %s\n", prompt.c_str());
    *answer = "Ada";
    return true;
  };
  events.compileError = [](unsigned line, int number, std::string const& text) {
    char const* meaning = CompileErrorDescription(number);
    std::printf("CompilerError: line %u, error %d: %s\n", line + 1, number, meaning ? meaning : text.c_str());
  };
  events.runtimeError = [](unsigned line, std::string const& exceptionClass, std::string const&) {
    std::printf("RuntimeError: line %u, %s\n", line, exceptionClass.c_str());
  };

  HostRegisterClass(&sGuide);
  HostObject* guide = HostNewInstance("Guide");
  ScriptSession script(events);
  script.SetContext(guide);
  script.SetSource(kScript);
  for (int run = 1; run <= 2; ++run) std::printf("run %d ends with State %d\n", run, script.Run());
  script.SetSource("Dim n As Integer = Greeting(\"Bob\")\n");
  std::printf("a faulty script ends with State %d\n", script.Run());
  HostUnlockObject(guide);
  return 0;
}
