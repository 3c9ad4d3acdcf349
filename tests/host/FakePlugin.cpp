// A stand-in plug-in for qxrun's tests: it registers a QxScript class the
// way the engine does and "runs" a tiny line language instead of compiling,
// so the runner's output, input, error reports, exit status and context
// calls can be checked without the engine. Each source line is a command:
//   print TEXT      Print event with TEXT
//   input PROMPT    Input event, then Print "got:" and the answer
//   error LINE NUM  CompilerError event (the engine counts lines from 0);
//                   any such line stops the run, as compile errors do
//   raise [LINE [CLASS [MESSAGE]]]  RuntimeError event at LINE (default 0)
//                   with a new object of CLASS (default "RuntimeException")
//                   whose Message is MESSAGE
//   args            Print the context's ScriptName, ArgumentCount and each Argument
//   count           Counter = Counter + 1 through the context (the tests' context
//                   has it), then Print it
// Only the host's services are used, fetched by name from its resolver.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

using Resolver = void* (*)(char const*);
Resolver sResolve;

template <typename F>
F Service(char const* name) {
  return reinterpret_cast<F>(sResolve(name));
}

struct Str {  // host string: +4 buffer (length byte, text), +12 length
  uint32_t refs;
  unsigned char* buffer;
  uint32_t capacity, length;
};
struct Obj {
  int32_t refs;
  void* cls;
};
struct Data {
  int32_t state;
  Str* source;
  void* unused;
  Obj* context;
};

struct Event {
  char const* declaration;
  uint32_t id;
};
Event sEvents[] = {{"Input(prompt As String) As String", 0},
                   {"Print(msg As String)", 0},
                   {"CompilerError(line As Integer, errorNumber As Integer, errorMsg As String)", 0},
                   {"RuntimeError(line As Integer, error As RuntimeException)", 0}};

struct Definition {
  uint32_t words[25];
};
Definition sClass;

std::string Text(Str* s) { return s ? std::string(reinterpret_cast<char*>(s->buffer + 1), s->length) : ""; }

Data* DataOf(Obj* o) { return reinterpret_cast<Data*>(reinterpret_cast<char*>(o) + sClass.words[4]); }

void* Handler(Obj* o, int index) {
  return Service<void* (*)(Obj*, uint32_t)>("GetEventInstance")(o, sEvents[index].id);
}

Str* NewStr(std::string const& text) {
  return Service<Str* (*)(char const*, int)>("ZORVBuildString")(text.data(), (int)text.size());
}

void Print(Obj* o, std::string const& text) {
  auto handler = reinterpret_cast<void (*)(Obj*, Str*)>(Handler(o, 1));
  if (!handler) return;
  Str* s = NewStr(text);
  handler(o, s);
  Service<void (*)(Str*)>("ZORVUnlockString")(s);
}

// The context's method or property accessor whose declaration starts with name.
void* ContextEntry(Obj* context, char const* name, bool property, bool setter) {
  if (!context) return nullptr;
  int n = property ? Service<int (*)(void*)>("ZORVCountClassProperties")(context->cls)
                   : Service<int (*)(void*)>("ZORVCountClassMethods")(context->cls);
  for (int i = 0; i < n; ++i) {
    void *entry = nullptr, *set = nullptr;
    long parameter = 0;
    Str* declaration = nullptr;
    bool found = property ? Service<bool (*)(void*, unsigned, void**, void**, long*, Str**)>(
                                "ZORVGetClassProperty")(context->cls, i, &entry, &set, &parameter, &declaration)
                          : Service<bool (*)(void*, unsigned, void**, Str**)>("ZORVGetClassMethod")(
                                context->cls, i, &entry, &declaration);
    std::string text = Text(declaration);
    Service<void (*)(Str*)>("ZORVUnlockString")(declaration);
    if (found && text.find(name) != std::string::npos) return setter ? set : entry;
  }
  return nullptr;
}

// Script strings from the host are string bodies: same layout as host strings.
std::string TakeScriptString(Str* s) {
  std::string text = Text(s);
  Service<void (*)(Str*)>("ZORVUnlockString")(s);
  return text;
}

// Like a compile, the error lines are reported first and stop the run.
void Execute(Obj* o, bool compileOnly) {
  Data* d = DataOf(o);
  std::string source = Text(d->source);
  std::istringstream pass(source);
  std::string line;
  while (std::getline(pass, line)) {
    if (line.rfind("error ", 0) != 0) continue;
    int at = 0, number = 0;
    std::istringstream(line.substr(6)) >> at >> number;
    auto handler = reinterpret_cast<void (*)(Obj*, int, int, Str*)>(Handler(o, 2));
    Str* message = NewStr("Error found while compiling");
    if (handler) handler(o, at, number, message);
    Service<void (*)(Str*)>("ZORVUnlockString")(message);
    d->state = 3;
  }
  if (compileOnly || d->state == 3) return;
  std::istringstream lines(source);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command == "print") {
      Print(o, rest);
    } else if (command == "input") {
      auto handler = reinterpret_cast<Str* (*)(Obj*, Str*)>(Handler(o, 0));
      Str* prompt = NewStr(rest);
      Str* answer = handler ? handler(o, prompt) : nullptr;
      Service<void (*)(Str*)>("ZORVUnlockString")(prompt);
      Print(o, "got:" + TakeScriptString(answer));
    } else if (command == "raise") {
      int at = 0;
      std::string cls = "RuntimeException", message;
      std::istringstream(rest) >> at >> cls >> message;
      auto handler = reinterpret_cast<void (*)(Obj*, int, Obj*)>(Handler(o, 3));
      Obj* exception = Service<Obj* (*)(char const*)>("PluginNewInstance")(cls.c_str());
      if (exception && !message.empty()) {
        Str* text = NewStr(message);
        Service<bool (*)(Obj*, char const*, Str*)>("ZORVSetPropValueString")(exception, "Message", text);
        Service<void (*)(Str*)>("ZORVUnlockString")(text);
      }
      if (handler) handler(o, at, exception);
      Service<void (*)(Obj*)>("ZORVUnlockObject")(exception);
      d->state = 3;
    } else if (command == "args") {
      auto name = reinterpret_cast<Str* (*)(Obj*, long)>(ContextEntry(d->context, "ScriptName", true, false));
      auto count = reinterpret_cast<int (*)(Obj*)>(ContextEntry(d->context, "ArgumentCount", false, false));
      auto argument = reinterpret_cast<Str* (*)(Obj*, int)>(ContextEntry(d->context, "Argument(", false, false));
      if (!name || !count || !argument) continue;
      Print(o, TakeScriptString(name(d->context, 0)) + " " + std::to_string(count(d->context)));
      for (int i = 1; i <= count(d->context); ++i) Print(o, TakeScriptString(argument(d->context, i)));
    } else if (command == "count") {
      auto get = reinterpret_cast<int (*)(Obj*, long)>(ContextEntry(d->context, "Counter", true, false));
      auto set = reinterpret_cast<void (*)(Obj*, long, int)>(ContextEntry(d->context, "Counter", true, true));
      if (!get || !set) continue;
      set(d->context, 0, get(d->context, 0) + 1);
      Print(o, std::to_string(get(d->context, 0)));
    }
  }
}

void Run(Obj* o) {
  Data* d = DataOf(o);
  d->state = 1;
  Execute(o, false);
  if (d->state == 1) d->state = 2;
}

void Precompile(Obj* o) { Execute(o, true); }

void Reset(Obj* o) { DataOf(o)->state = 0; }

void SetSource(Obj* o, long, Str* value) {
  Data* d = DataOf(o);
  Service<void (*)(Str*)>("ZORVUnlockString")(d->source);
  d->source = Service<Str* (*)(Str*, uint32_t)>("ZORVConvertString")(value, 0x08000100);
}

void SetContext(Obj* o, long, Obj* value) {
  Data* d = DataOf(o);
  if (value == d->context) return;
  Service<void (*)(Obj*)>("ZORVLockObject")(value);
  Service<void (*)(Obj*)>("ZORVUnlockObject")(d->context);
  d->context = value;
}

void Finalize(Obj* o) {
  Data* d = DataOf(o);
  Service<void (*)(Str*)>("ZORVUnlockString")(d->source);
  Service<void (*)(Obj*)>("ZORVUnlockObject")(d->context);
}

struct Property {
  uint32_t zero;
  char const *name, *type;
  uint32_t flags;
  void *getter, *setter;
  int32_t parameter;
  uint32_t reserved[3];
};
Property sProperties[] = {
    {0, "State", "Integer", 6, (void*)-1, (void*)-1, 0, {}},
    {0, "Source", "String", 4, (void*)-1, reinterpret_cast<void*>(&SetSource), 4, {}},
    {0, "Context", "Object", 6, (void*)-1, reinterpret_cast<void*>(&SetContext), 12, {}},
};
struct Method {
  void* callback;
  uint32_t zero;
  char const* declaration;
  uint32_t flags;
};
Method sMethods[] = {{reinterpret_cast<void*>(&Run), 0, "Run()", 4},
                     {reinterpret_cast<void*>(&Reset), 0, "Reset()", 4},
                     {reinterpret_cast<void*>(&Precompile), 0, "Precompile()", 4}};

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZORVPluginMain(Resolver resolver) {
  sResolve = resolver;
  if (auto version = Service<void (*)(int)>("RegisterPluginVersion")) version(9);
  uint32_t* w = sClass.words;
  w[0] = 9;
  w[1] = (uint32_t)(uintptr_t) "QxScript";
  w[3] = sizeof(Data);
  w[6] = (uint32_t)(uintptr_t)&Finalize;
  w[7] = (uint32_t)(uintptr_t)sProperties;
  w[8] = 3;
  w[9] = (uint32_t)(uintptr_t)sMethods;
  w[10] = 3;
  w[11] = (uint32_t)(uintptr_t)sEvents;
  w[12] = 4;
  w[20] = 4;
  Service<void (*)(Definition*)>("PluginRegisterClass")(&sClass);
}
