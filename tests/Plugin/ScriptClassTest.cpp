// The host script class in the substitute host, in process: the class
// records, State through runs, errors, Reset and Precompile, Source and
// Context refused while a run is in progress, the context object's members
// (public ones registered and callable, private ones not), the events and
// the built-in functions. Programs that must run are hand-built and linked
// into the object's engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Plugin/QXInterpreter.h"
#include "Plugin/QXScript.h"
#include "TacProgram.h"
#include "host/HostObjects.h"
#include "host/HostResolver.h"
#include "host/HostStrings.h"
#include "host/StaticEngineRuntime.h"
#include "Universal/YieldPacer.h"
#include "support/AddressSpaceLimit.h"

namespace {

// What the events of the object under test delivered.
struct Events {
  std::vector<std::string> printed;
  std::vector<std::string> compileErrors;  // "line:number:text"
  std::vector<std::string> runtimeErrors;  // "line:class[:message]"
  std::vector<int32_t> statesSeen;         // State inside each Print
  std::string answer;
  std::function<void()> onPrint;
};
Events* sEvents = nullptr;

void OnPrint(HostObject* owner, HostString* text) {
  sEvents->printed.push_back(stringStorage::CString(text));
  sEvents->statesSeen.push_back(ScriptData(reinterpret_cast<ZORVobjectStruct*>(owner))->mState);
  if (sEvents->onPrint) sEvents->onPrint();
}
HostString* OnInput(HostObject*, HostString*) {
  return HostBuildString(sEvents->answer.c_str(), int32_t(sEvents->answer.size()));
}
std::function<void()>* sCompileErrorHook = nullptr;
void OnCompilerError(HostObject*, int32_t line, int32_t number, HostString* text) {
  sEvents->compileErrors.push_back(std::to_string(line) + ":" + std::to_string(number) + ":" +
                                   stringStorage::CString(text));
  if (sCompileErrorHook) (*sCompileErrorHook)();
}
void OnRuntimeError(HostObject*, int32_t line, HostObject* error) {
  std::string report = std::to_string(line) + ":" + (error ? HostClassName(error->cls) : "nil");
  uint32_t message = 0;
  if (error && HostGetProperty(error, "Message", &message) && message) {
    report += std::string(":") + stringStorage::CString(reinterpret_cast<HostString*>(message));
    HostUnlockString(reinterpret_cast<HostString*>(message));
  }
  sEvents->runtimeErrors.push_back(report);
}

// A context class of the host: public, private and protected members (the
// host adds the leading object parameter when it describes them).
int sBeeps = 0;
HostObject* sBeepedBy = nullptr;
void GadgetBeep(HostObject* self, int32_t times) {
  sBeeps += times;
  sBeepedBy = self;
}
int32_t GadgetGetLevel(HostObject*, long parameter) { return int32_t(parameter) * 10; }
int32_t sNoted = 0;
void GadgetNote(HostObject*, int32_t value) { sNoted = value; }

HostMethodRecord sGadgetMethods[] = {
    {reinterpret_cast<void*>(&GadgetBeep), 0, "Sub Beep(times As Integer)", 0},
    {reinterpret_cast<void*>(&GadgetBeep), 0, "Private Sub Secret(times As Integer)", 0},
    {reinterpret_cast<void*>(&GadgetBeep), 0, "private Sub Quiet(times As Integer)", 0},
    {reinterpret_cast<void*>(&GadgetBeep), 0, "Protected Sub Guarded(times As Integer)", 0},
    {nullptr, 0, "Sub NoEntry()", 0},
    {reinterpret_cast<void*>(&GadgetNote), 0, "Sub Note(value As Integer)", 0},
};
HostPropertyRecord sGadgetProperties[] = {
    {0, "Level", "Integer", 0, reinterpret_cast<void*>(&GadgetGetLevel), nullptr, 4, {0, 0, 0}},
    {0, "Private Hidden", "Integer", 0, reinterpret_cast<void*>(&GadgetGetLevel), nullptr, 5, {0, 0, 0}},
};
HostClassDefinition sGadget = [] {
  HostClassDefinition d{};
  d.version = 9;
  d.name = "Gadget";
  d.methods = sGadgetMethods;
  d.methodCount = 6;
  d.properties = sGadgetProperties;
  d.propertyCount = 2;
  return d;
}();

// A context class whose properties are fields the host reads and writes
// itself (accessor -1), one of them with a setter of its own.
int32_t sHeight = 0;
void PanelSetHeight(HostObject*, long, int32_t value) { sHeight = value; }
HostPropertyRecord sPanelProperties[] = {
    {0, "Width", "Integer", 0, kDirectField, kDirectField, 0, {0, 0, 0}},
    {0, "Height", "Integer", 0, kDirectField, reinterpret_cast<void*>(&PanelSetHeight), 4, {0, 0, 0}},
};
HostClassDefinition sPanel = [] {
  HostClassDefinition d{};
  d.version = 9;
  d.name = "Panel";
  d.dataSize = 8;
  d.properties = sPanelProperties;
  d.propertyCount = 2;
  return d;
}();

class ScriptClassTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    BindStaticEngineRuntime();
    ZORVPluginMain(&HostResolve);
    HostRegisterClass(&sGadget);
    HostRegisterClass(&sPanel);
  }
  void SetUp() override {
    sEvents = &events;
    script = HostNewInstance("QxScript");
    ASSERT_TRUE(script);
    HostSetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
    HostSetEventHandler(script, "Input", reinterpret_cast<void*>(&OnInput));
    HostSetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    HostSetEventHandler(script, "RuntimeError", reinterpret_cast<void*>(&OnRuntimeError));
  }
  void TearDown() override {
    HostUnlockObject(script);
    sEvents = nullptr;
    HostObject* pending = HostTakeException();
    EXPECT_EQ(pending, nullptr) << HostClassName(pending->cls);
  }

  ZORVobjectStruct* Object() { return reinterpret_cast<ZORVobjectStruct*>(script); }
  QxScriptData* Data() { return ScriptData(Object()); }
  QXInterpreter* Engine() { return Data()->mInterpreter; }
  int32_t State() {
    uint32_t value = 0;
    HostGetProperty(script, "State", &value);
    return int32_t(value);
  }
  void SetSource(char const* text, uint32_t encoding = kEncodingUTF8) {
    HostString* s = HostBuildStringWithEncoding(text, int32_t(std::strlen(text)), encoding);
    HostSetProperty(script, "Source", uint32_t(uintptr_t(s)));
    HostUnlockString(s);
  }
  // The class name of the exception the last call left pending ("" for none).
  std::string Raised() {
    HostObject* e = HostTakeException();
    std::string name = e ? HostClassName(e->cls) : "";
    if (e) {
      EXPECT_TRUE(HostObjectIsA(e, "QxScriptException"));
      EXPECT_TRUE(HostObjectIsA(e, "RuntimeException"));
      HostUnlockObject(e);
    }
    return name;
  }
  // Links what build writes into the object's engine.
  void LinkProgram(std::function<void(TacProgram&, TacBuilder&)> const& build) {
    std::unique_ptr<QxScriptFunctionTable> table(MakeQxScriptRuntimeFunctionTable());
    {
      GlobalSymbolTable declarations;
      Engine()->EncodeHostCallbacks(&declarations, table.get());
    }
    SrcContext context;
    TacBuilder b;
    TacProgram program(b, Engine());
    build(program, b);
    Ref<CodeModule> module = b.Generate();
    ASSERT_TRUE(module);
    ASSERT_TRUE(Engine()->LinkProgram(module, table.get()));
  }
  void LinkPrinting(std::vector<char const*> texts) {
    LinkProgram([&](TacProgram& p, TacBuilder&) {
      p.MainStart();
      for (char const* t : texts) p.Print(t);
      p.MainEnd();
    });
  }

  Events events;
  HostObject* script = nullptr;
};

}  // namespace

TEST(ScriptClassRecords, AreLaidOutAsTheHostReadsThem) {
  ZORVclassDefinition const& d = gQxScriptClass;
  EXPECT_EQ(d.version, 9u);
  EXPECT_STREQ(d.name, "QxScript");
  EXPECT_EQ(d.superName, nullptr);
  EXPECT_EQ(d.dataSize, 16u);
  EXPECT_EQ(reinterpret_cast<void*>(d.constructor), reinterpret_cast<void*>(&QxScriptInitializer));
  EXPECT_EQ(reinterpret_cast<void*>(d.destructor), reinterpret_cast<void*>(&QxScriptFinalizer));
  struct {
    char const* name;
    char const* type;
    uint32_t flags;
    void* setter;
    int32_t parameter;
  } const properties[] = {{"State", "Integer", 6, kDirectAccess, 0},
                          {"Source", "String", 4, reinterpret_cast<void*>(&QxScriptSetSource), 4},
                          {"Context", "Object", 6, reinterpret_cast<void*>(&QxScriptSetContext), 12}};
  ASSERT_EQ(d.propertyCount, 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(d.properties[i].name, properties[i].name);
    EXPECT_STREQ(d.properties[i].type, properties[i].type);
    EXPECT_EQ(d.properties[i].flags, properties[i].flags);
    EXPECT_EQ(d.properties[i].getter, kDirectAccess);
    EXPECT_EQ(d.properties[i].setter, properties[i].setter);
    EXPECT_EQ(d.properties[i].parameter, properties[i].parameter);
  }
  // The parameters of the direct fields are their offsets in the instance data.
  EXPECT_EQ(offsetof(QxScriptData, mSource), 4u);
  EXPECT_EQ(offsetof(QxScriptData, mContext), 12u);
  char const* const methods[] = {"Run()", "Reset()", "Precompile()"};
  ASSERT_EQ(d.methodCount, 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(d.methods[i].declaration, methods[i]);
    EXPECT_EQ(d.methods[i].flags, 4u);
  }
  char const* const events[] = {"Input(prompt As String) As String", "Print(msg As String)",
                                "CompilerError(line As Integer, errorNumber As Integer, errorMsg As String)",
                                "RuntimeError(line As Integer, error As RuntimeException)"};
  ASSERT_EQ(d.eventCount, 4u);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(d.events[i].declaration, events[i]);
  EXPECT_STREQ(gQxScriptExceptionClass.superName, "RuntimeException");
  EXPECT_STREQ(gQxScriptAlreadyRunningExceptionClass.superName, "QxScriptException");
  EXPECT_EQ(gQxScriptExceptionClass.dataSize, 0u);
}

TEST_F(ScriptClassTest, ANewObjectRunsNothingAndEndsDone) {
  EXPECT_EQ(State(), 0);
  uint32_t source = 1, context = 1;
  HostGetProperty(script, "Source", &source);
  HostGetProperty(script, "Context", &context);
  EXPECT_EQ(source, 0u);
  EXPECT_EQ(context, 0u);
  HostCallMethod(script, "Run");
  EXPECT_EQ(State(), 2);
  EXPECT_TRUE(events.printed.empty() && events.compileErrors.empty() && events.runtimeErrors.empty());
}

TEST_F(ScriptClassTest, StateThroughErrorsResetAndRuns) {
  SetSource("Class\nEnd Class");
  HostCallMethod(script, "Precompile");
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(events.compileErrors, std::vector<std::string>{"0:1:Error found while compiling"});
  HostCallMethod(script, "Run");  // compiles again, reports again
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(events.compileErrors.size(), 2u);
  HostCallMethod(script, "Reset");
  EXPECT_EQ(State(), 0);
  LinkPrinting({"x"});
  HostSetProperty(script, "State", 3);  // a program may write it
  HostCallMethod(script, "Run");
  EXPECT_EQ(events.statesSeen, std::vector<int32_t>{1});
  EXPECT_EQ(State(), 2);
  HostCallMethod(script, "Reset");
  HostCallMethod(script, "Run");  // the program is kept: no compile
  EXPECT_EQ(events.printed, (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(events.compileErrors.size(), 2u);
}

TEST_F(ScriptClassTest, SourceInAnotherEncodingIsCompiledAsUTF8) {
  string text = string("Class\nEnd Class").GetUTF16String();
  HostString* s = HostBuildStringWithEncoding(text.CString(), int32_t(text.Length()), kEncodingUTF16);
  HostSetProperty(script, "Source", uint32_t(uintptr_t(s)));
  HostUnlockString(s);
  EXPECT_EQ(HostGetStringEncoding(reinterpret_cast<HostString*>(Data()->mSource)), kEncodingUTF8);
  HostCallMethod(script, "Run");
  EXPECT_EQ(events.compileErrors, std::vector<std::string>{"0:1:Error found while compiling"});
  EXPECT_EQ(State(), 3);
}

TEST_F(ScriptClassTest, SourceAndContextDuringARunRaiseAndChangeNothing) {
  SetSource("Dim kept As Integer");
  LinkPrinting({"one", "two"});
  HostObject* gadget = HostNewInstance("Gadget");
  std::vector<std::string> raised;
  events.onPrint = [&] {
    if (events.printed.size() != 1) return;
    SetSource("Dim other As Integer");
    raised.push_back(Raised());
    HostSetProperty(script, "Context", uint32_t(uintptr_t(gadget)));
    raised.push_back(Raised());
    HostCallMethod(script, "Run");
    raised.push_back(Raised());
  };
  HostCallMethod(script, "Run");
  EXPECT_EQ(raised, std::vector<std::string>(3, "QxScriptAlreadyRunningException"));
  EXPECT_EQ(events.printed, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(State(), 2);
  EXPECT_STREQ(ZORVstringStruct::CString(Data()->mSource), "Dim kept As Integer");
  EXPECT_EQ(Data()->mContext, nullptr);
  EXPECT_TRUE(Engine()->HasProgram());
  HostUnlockObject(gadget);
}

// A long compile lets the host run about once per millisecond; a yield that
// compiles or runs the same script again, or changes its source or context,
// is refused as already running, and the compile goes on to its end.
namespace {

std::function<void()> sOnHostYield;
void HostYieldCalled() {
  if (sOnHostYield) sOnHostYield();
}

}  // namespace

TEST_F(ScriptClassTest, ALongCompileYieldsAndRefusesToCompileOrRunTheScriptAgain) {
  std::string source;
  for (int i = 0; i < 400; ++i) {
    std::string n = std::to_string(i);
    source += "Function F" + n + "(a As Integer, b As Integer) As Integer\n  Dim c As Integer = a * " + n +
              " + b\n  If c > 1000 Then\n    c = c - 1000\n  End If\n  Return c\nEnd Function\n";
  }
  source += "Print(\"compiled\")\n";
  SetSource(source.c_str());
  HostObject* gadget = HostNewInstance("Gadget");
  HostObject* other = HostNewInstance("QxScript");
  int yields = 0;
  std::vector<std::string> raised;
  sOnHostYield = [&] {
    if (++yields != 1) return;
    HostCallMethod(script, "Precompile");
    raised.push_back(Raised());
    HostCallMethod(script, "Run");
    raised.push_back(Raised());
    SetSource("Print(\"other\")");
    raised.push_back(Raised());
    HostSetProperty(script, "Context", uint32_t(uintptr_t(gadget)));
    raised.push_back(Raised());
    // Another script cannot compile meanwhile: the compiler's state is the process's.
    HostCallMethod(other, "Run");
    raised.push_back(Raised());
  };
  HostYieldHook previous = HostSetYieldHook(&HostYieldCalled);
  uint64_t start = MonotonicNanoseconds();
  HostCallMethod(script, "Precompile");
  uint64_t ms = (MonotonicNanoseconds() - start) / 1000000;
  HostSetYieldHook(previous);
  sOnHostYield = nullptr;
  EXPECT_GE(yields, 1);
  EXPECT_LE(uint64_t(yields), ms + 1) << "at most once per millisecond";
  EXPECT_EQ(raised, std::vector<std::string>(5, "QxScriptAlreadyRunningException"));
  EXPECT_TRUE(events.compileErrors.empty());
  EXPECT_TRUE(Engine()->HasProgram());
  EXPECT_FALSE(Engine()->IsRunning());
  HostCallMethod(script, "Run");
  EXPECT_EQ(events.printed, std::vector<std::string>{"compiled"});
  EXPECT_EQ(State(), 2);
  HostUnlockObject(other);
  HostUnlockObject(gadget);
}

TEST_F(ScriptClassTest, ContextMembersPublicOnesRegisteredAndCallable) {
  size_t builtIns = Engine()->HostMethods().size();
  EXPECT_EQ(builtIns, 94u) << "the substitute host answers every built-in entry";
  HostObject* gadget = HostNewInstance("Gadget");
  int32_t locks = gadget->refCount;
  HostSetProperty(script, "Context", uint32_t(uintptr_t(gadget)));
  EXPECT_EQ(gadget->refCount, locks + 1);
  ASSERT_EQ(Engine()->HostMethods().size(), builtIns + 3) << "Beep, Guarded (refused by its scope when declared), Note";
  HostMethod const& beep = Engine()->HostMethods()[builtIns];
  // The host describes a context method with the object as its first parameter.
  EXPECT_STREQ(beep.declaration.CString(), "Sub Beep(hostObject As Object, times As Integer)");
  EXPECT_TRUE(beep.isContextMethod);
  ASSERT_EQ(Engine()->HostProperties().size(), 1u);
  EXPECT_STREQ(Engine()->HostProperties()[0].declaration.CString(), "Level As Integer");
  EXPECT_EQ(Engine()->HostProperties()[0].parameter, 4);
  // What a script may name: the public members only.
  {
    GlobalSymbolTable declarations;
    QxScriptFunctionTable table;
    Engine()->EncodeHostCallbacks(&declarations, &table);
    for (char const* name : {"Beep", "Note", "Level"})
      EXPECT_TRUE(declarations.LookupMethodsRecursive(string(name), kAllMethods)) << name;
    for (char const* name : {"Secret", "Quiet", "Guarded", "NoEntry", "Hidden"})
      EXPECT_FALSE(declarations.LookupMethodsRecursive(string(name), kAllMethods)) << name;
  }
  // The script's calls: the context object first, then the property's
  // parameter or the method's own argument. Beep(3); Note(Level).
  sBeeps = 0;
  sNoted = 0;
  auto row = [](void* entry) { return std::string("_") + ultohexa((unsigned long)uintptr_t(entry)).CString(); };
  std::string beepRow = row(beep.entry);
  std::string noteRow = row(reinterpret_cast<void*>(&GadgetNote));
  std::string levelRow = row(Engine()->HostProperties()[0].getter);
  LinkProgram([&](TacProgram& p, TacBuilder& b) {
    TacAddr const* level = b.Static(kSInt32Type, "level");
    p.MainStart();
    p.Put(b.Int(long(uintptr_t(gadget))));
    p.Put(b.Int(3));
    p.Call(beepRow.c_str());
    p.Put(b.Int(long(uintptr_t(gadget))));
    p.Put(b.Int(4));
    p.Call(levelRow.c_str(), level);
    p.Put(b.Int(long(uintptr_t(gadget))));
    p.Put(level);
    p.Call(noteRow.c_str());
    p.MainEnd();
  });
  HostCallMethod(script, "Run");
  EXPECT_EQ(sBeeps, 3);
  EXPECT_EQ(sBeepedBy, gadget);
  EXPECT_EQ(sNoted, 40);
  // The same object again: nothing happens.
  HostSetProperty(script, "Context", uint32_t(uintptr_t(gadget)));
  EXPECT_EQ(gadget->refCount, locks + 1);
  EXPECT_TRUE(Engine()->HasProgram());
  // Nil: the old object is let go and only the built-ins remain.
  HostSetProperty(script, "Context", 0);
  EXPECT_EQ(gadget->refCount, locks);
  EXPECT_EQ(Engine()->HostMethods().size(), builtIns);
  EXPECT_EQ(Engine()->HostProperties().size(), 0u);
  HostUnlockObject(gadget);
}

// An exception nobody catches reaches the host as its nearest built-in
// class, with the class the script raised as the Message when that is
// another one, and the line (from 1) of the statement that raised it:
// not the line of a Finally, a default handler or a destructor it passed.
TEST_F(ScriptClassTest, AnUnhandledExceptionNamesItsClassAndItsLine) {
  char const* const kMyError = "Class MyError\n  Inherits RuntimeException\nEnd Class\n";
  struct Case {
    char const* what;
    std::string source;
    char const* report;
  } const cases[] = {
      {"an index out of bounds", "Dim a(2) As Integer\nPrint \"x\"\na(5) = 1\n", "3:OutOfBoundsException"},
      {"a nil object", "Class Node\n  Dim v As Integer\nEnd Class\nDim n As Node\nn.v = 1\n",
       "5:NilObjectException"},
      {"an illegal cast",
       "Class Circle\nEnd Class\nClass Square\nEnd Class\nDim o As Object = New Circle\nDim s As Square = Square(o)\n",
       "6:IllegalCastException"},
      {"runaway recursion",
       "Function Down(n As Integer) As Integer\n  Return Down(n + 1) + 1\nEnd Function\nPrint Str(Down(0))\n",
       "1:StackOverflowException"},
      {"a built-in class raised by the script", "\nRaise New OutOfBoundsException\n", "2:OutOfBoundsException"},
      {"a declared class without a host class of its own", "Raise New TypeMismatchException\n",
       "1:RuntimeException:TypeMismatchException"},
      {"the script's own class", std::string(kMyError) + "Raise New MyError\n", "4:RuntimeException:MyError"},
      {"the script's subclass of a built-in class",
       "Class Gone\n  Inherits NilObjectException\nEnd Class\nRaise New Gone\n", "4:NilObjectException:Gone"},
      {"raised in a method, through the caller's Finally",
       std::string(kMyError) + "Sub Inner()\n  Raise New MyError\nEnd Sub\nTry\n  Inner\nFinally\n  Print \"f\"\n"
                               "End Try\n",
       "5:RuntimeException:MyError"},
      {"caught and raised again", std::string(kMyError) +
                                      "Try\n  Raise New MyError\nCatch e As MyError\n  Print \"c\"\n  Raise e\n"
                                      "End Try\n",
       "8:RuntimeException:MyError"},
      {"past a destructor that raises and catches its own",
       std::string(kMyError) +
           "Class Tidy\n  Sub Destructor()\n    Try\n      Raise New NilObjectException\n    Catch\n    End Try\n"
           "  End Sub\nEnd Class\nSub Inner()\n  Dim t As New Tidy\n  Raise New MyError\nEnd Sub\nInner\n",
       "14:RuntimeException:MyError"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    events = Events();
    SetSource(c.source.c_str());
    HostCallMethod(script, "Run");
    EXPECT_TRUE(events.compileErrors.empty()) << events.compileErrors[0];
    EXPECT_EQ(events.runtimeErrors, std::vector<std::string>{c.report});
    EXPECT_EQ(State(), 3);
  }
}

// A direct field of the context is the host's own: a script cannot read it
// (nothing calls the address -1), and a setter of its own is still offered.
TEST_F(ScriptClassTest, DirectFieldsOfTheContextAreNotCalled) {
  HostObject* panel = HostNewInstance("Panel");
  HostSetProperty(script, "Context", uint32_t(uintptr_t(panel)));
  ASSERT_EQ(Engine()->HostProperties().size(), 2u);
  for (unsigned long i = 0; i < Engine()->HostProperties().size(); ++i) {
    HostProperty const& p = Engine()->HostProperties()[i];
    EXPECT_NE(p.getter, kDirectAccess) << p.declaration.CString();
    EXPECT_NE(p.setter, kDirectAccess) << p.declaration.CString();
  }
  SetSource("Height = 7\n");
  HostCallMethod(script, "Run");
  EXPECT_TRUE(events.compileErrors.empty());
  EXPECT_EQ(sHeight, 7);
  EXPECT_EQ(State(), 2);
  SetSource("Print Str(Width)\nPrint Str(Height)\n");
  HostCallMethod(script, "Run");
  EXPECT_EQ(events.compileErrors, (std::vector<std::string>{"0:11:Error found while compiling",
                                                           "1:11:Error found while compiling"}));
  EXPECT_EQ(State(), 3);
  HostSetProperty(script, "Context", 0);
  HostUnlockObject(panel);
}

TEST_F(ScriptClassTest, EventsCarryPrintInputAndRunTimeErrors) {
  events.answer = "Ada";
  LinkProgram([&](TacProgram& p, TacBuilder& b) {
    TacAddr const* answer = b.Static(kStringType, "answer");
    p.MainStart();
    p.InputInto("Name?", answer);
    p.PrintValue(answer);
    p.Call("RaiseNilObjectException");
    p.MainEnd();
  });
  HostCallMethod(script, "Run");
  EXPECT_EQ(events.printed, std::vector<std::string>{"Ada"});
  EXPECT_EQ(events.runtimeErrors, std::vector<std::string>{"10:NilObjectException"});
  EXPECT_EQ(State(), 3);
  // The class the host makes per error code; Message names what the script
  // raised when that is another class.
  Engine()->ScriptError(kRuntimeErrorStackOverflow, 5);
  Engine()->ScriptError(kRuntimeErrorStackOverflow2, 6);
  Engine()->ScriptError(kRuntimeErrorOutOfBounds, 7);
  Engine()->ScriptException(kRuntimeErrorIllegalCast, 8, "IllegalCastException");
  Engine()->ScriptException(kRuntimeErrorUnhandledException, 9, "MyError");
  Engine()->ScriptException(kRuntimeErrorNoMemory, 0, "OutOfMemoryException");
  EXPECT_EQ(events.runtimeErrors,
            (std::vector<std::string>{"10:NilObjectException", "5:StackOverflowException", "6:StackOverflowException",
                                      "7:OutOfBoundsException", "8:IllegalCastException",
                                      "9:RuntimeException:MyError", "0:RuntimeException:OutOfMemoryException"}));
}

TEST_F(ScriptClassTest, ALinkFailureIsAnErrorEventNamingTheMissingFunction) {
  std::unique_ptr<QxScriptFunctionTable> table(MakeQxScriptRuntimeFunctionTable());
  SrcContext context;
  TacBuilder b;
  TacProgram p(b, Engine());
  p.MainStart();
  p.Call("NoSuchHostEntry");
  p.MainEnd();
  Ref<CodeModule> module = b.Generate();
  ASSERT_TRUE(module);
  EXPECT_FALSE(Engine()->LinkProgram(module, table.get()));
  EXPECT_EQ(events.compileErrors, std::vector<std::string>{"0:0:Linker failed with error #2 NoSuchHostEntry"});
  EXPECT_EQ(State(), 3);
}

// A handler that drops the host's last reference to the script object (the
// fixture's): the object and its engine stay until the call that raised the
// event returns, and are finalised then; nothing touches freed memory (the
// sanitizer build checks).
TEST_F(ScriptClassTest, ReleasedFromItsOwnHandlerLivesUntilTheCallReturns) {
  struct Case {
    char const* what;
    char const* source;
    char const* call;
    bool onPrint;  // release in the Print handler, else in CompilerError
  } const cases[] = {
      {"Print during Run", "Print \"one\"\nPrint \"two\"\n", "Run", true},
      {"CompilerError during Precompile", "Dim a As Nothing\nDim b As Nothing\n", "Precompile", false},
      {"CompilerError during the compile of Run", "Dim a As Nothing\nDim b As Nothing\n", "Run", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    if (!script) {
      script = HostNewInstance("QxScript");
      HostSetEventHandler(script, "Print", reinterpret_cast<void*>(&OnPrint));
      HostSetEventHandler(script, "CompilerError", reinterpret_cast<void*>(&OnCompilerError));
    }
    events = Events();
    SetSource(c.source);
    int32_t live = HostLiveObjectCount();
    bool released = false;
    std::function<void()> release = [&] {
      if (released) return;
      released = true;
      HostObject* last = script;
      script = nullptr;
      HostUnlockObject(last);
      // Still there: its events may still be raised and its data written.
      EXPECT_EQ(HostLiveObjectCount(), live);
    };
    if (c.onPrint) events.onPrint = release;
    else sCompileErrorHook = &release;
    HostCallMethod(script, c.call);
    sCompileErrorHook = nullptr;
    EXPECT_TRUE(released);
    EXPECT_EQ(HostLiveObjectCount(), live - 1);
    if (c.onPrint) EXPECT_EQ(events.printed, (std::vector<std::string>{"one", "two"}));
    else EXPECT_EQ(events.compileErrors.size(), 2u);
  }
}

// Globals too large to copy aside: the run's set-up fails, nothing runs, the
// host gets a run-time error and State 3, and the process lives. The child
// of the death test links first and then runs in an address space that
// has room for neither a second copy of the globals nor much else.
using ScriptClassMemoryDeathTest = ScriptClassTest;
TEST_F(ScriptClassMemoryDeathTest, GlobalsThatCannotBeCopiedRunNothing) {
  SetSource(
      "Module M\n  Structure Big\n    pad(16777215) As Integer\n  End Structure\nEnd Module\n"
      "Dim x As M.Big\nDim y As M.Big\nx.pad(5) = 7\ny.pad(6) = x.pad(5)\nPrint Str(y.pad(6))\n");
  HostCallMethod(script, "Precompile");
  ASSERT_TRUE(Engine()->HasProgram());
  ASSERT_TRUE(events.compileErrors.empty());
  EXPECT_EXIT(
      {
        if (!LimitAddressSpace(32u << 20)) _exit(2);
        HostCallMethod(script, "Run");
        bool ok = events.printed.empty() &&
                  events.runtimeErrors == std::vector<std::string>{"0:RuntimeException:OutOfMemoryException"} &&
                  State() == 3;
        for (std::string const& e : events.runtimeErrors) std::fprintf(stderr, "runtime error %s\n", e.c_str());
        std::fprintf(stderr, "State %d, %zu printed\n", State(), events.printed.size());
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
