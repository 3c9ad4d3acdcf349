// Link-and-run: hand-built modules linked against a test function table and
// run natively: calls, globals, literals, list callers, runtime state around
// a run, failures, and that nothing stays behind after many cycles.
#include "Compiler/BackEnds/Minilinker/minilinker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Common/ObjectModel/ScriptCodeRegistry.h"
#include "Compiler/Linker/LinkTestModules.h"

namespace {

std::vector<int> sRecord;
std::vector<std::string> sTexts;
int32_t sFunctionsDuringRun = -1;
uintptr_t sStackTopDuringRun = 0;
QxScriptCorrespondent* sCorrespondentDuringRun = nullptr;

extern "C" void TestRecord(int value) { sRecord.push_back(value); }
extern "C" void TestText(stringStorage* s) { sTexts.push_back(stringStorage::CString(s)); }
extern "C" void TestProbe() {
  sFunctionsDuringRun = CountScriptFunctions();
  sStackTopDuringRun = GetScriptStackTop();
  sCorrespondentDuringRun = GetRuntimeCorrespondent();
}
// A script object of a class made during the run, as class start-up code would.
extern "C" RuntimeObject* TestNewObject() {
  RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
  cls->instanceSize = 24;
  return RuntimeNewObject(cls);
}

class Correspondent : public QxScriptCorrespondent {
 public:
  void ScriptError(RuntimeErrorCode code, unsigned long) override { mErrors.push_back(code); }
  std::vector<int> mErrors;
};

// What the entries of the shutdown and nested-run programs saw.
struct Seen {
  int exitsWithClass = 0;     // exit functions that ran while their class existed
  int exitsWithoutClass = 0;
  bool nilClassAfterExit = true;  // the nil-object class was cleared by RuntimeExit
  std::vector<bool> alive;    // CheckAlive: the object and its class still there
  QxScriptCorrespondent* correspondentAfterNested = nullptr;
  int32_t vtablesAfterNested = -1;
  RuntimeClass* nilClassAfterNested = nullptr;
};
Seen sSeen;
std::vector<RuntimeClass*> sRunExceptionClasses;  // one per run, in order

bool IsLive(RuntimeObject* obj) {
  for (RuntimeObject* o = GetActiveObjectListHead(); o; o = o->nextObject)
    if (o == obj) return true;
  return false;
}

// The instance finalizer of a class whose field at 24 holds an object.
void ReleaseField(RuntimeObject* obj) {
  (IsOnClassList(obj->objectClass) ? sSeen.exitsWithClass : sSeen.exitsWithoutClass)++;
  RuntimeObject*& field = *reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(obj) + 24);
  RuntimeObject* held = field;
  field = nullptr;
  RuntimeUnlockObject(held);
}

// Me.self = Me: an object only its own field keeps alive.
extern "C" void TestNewCycle() {
  RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
  cls->instanceSize = 28;
  cls->exitFunction = ReleaseField;
  RuntimeObject* obj = RuntimeNewObject(cls);
  RuntimeLockObject(obj);
  *reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(obj) + 24) = obj;
  RuntimeUnlockObject(obj);
}
// What class start-up code does for an interface, and RuntimeInit for the
// runtime's exception classes.
extern "C" void TestNewVtable() { RuntimeNewVtable(3); }
extern "C" void TestSetExceptionClass() {
  RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
  cls->instanceSize = 24;
  SetNilObjectExceptionClass(cls);
  sRunExceptionClasses.push_back(cls);
}
extern "C" void TestAfterExit() { sSeen.nilClassAfterExit = GetNilObjectExceptionClass() == nullptr; }
extern "C" void TestCheckAlive(RuntimeObject* obj) {
  sSeen.alive.push_back(IsLive(obj) && IsOnClassList(obj->objectClass));
}

RunReadyCode* sOuter = nullptr;
RunReadyCode* sInner = nullptr;
Correspondent sInnerCorrespondent;
extern "C" void TestRunInner() { sInner->Run(&sInnerCorrespondent); }
extern "C" void TestAfterNested() {
  sSeen.correspondentAfterNested = GetRuntimeCorrespondent();
  sSeen.vtablesAfterNested = CountRuntimeVtables();
  sSeen.nilClassAfterNested = GetNilObjectExceptionClass();
}

void AddRecordCall(FunctionWriter& f, uint32_t value) {
  f.PushImm(value).Call("Record").DropArgs(4);
}

Ref<CodeModule> ProgramModule() {
  Ref<CodeModule> m = NewIA32Module();
  {
    FunctionWriter f(m, "% main");
    f.Prolog().Call("% initialize");
    AddRecordCall(f, 100);
    f.LoadGlobal("G").PushEax().Call("Record").DropArgs(4).IncGlobal("G");
    f.PushLiteral("hello, world").Call("Text").DropArgs(4);
    f.Call("Probe").Call("Helper");
    f.Call("NewObject").StoreGlobal("Obj");
    f.Call("% finalize").Epilog();
  }
  {
    FunctionWriter f(m, "Helper");
    f.Prolog();
    AddRecordCall(f, 7);
    f.Epilog();
  }
  char const* lists[][2] = {{"A.init", nullptr}, {"B.init", nullptr}, {"A.fin", nullptr}};
  int value = 1;
  for (auto& l : lists) {
    FunctionWriter f(m, l[0]);
    f.Prolog();
    AddRecordCall(f, uint32_t(value++));
    f.Epilog();
  }
  m->mInitializers.AddEntry(string("A"), string("A.init"));
  m->mInitializers.AddEntry(string("B"), string("B.init"));
  m->mFinalizers.AddEntry(string("A"), string("A.fin"));
  m->mGlobals.AddEntry(string("G"), 4);
  m->mGlobals.AddEntry(string("Obj"), 4);
  return m;
}

struct Table {
  QxScriptFunctionTable map;
  Table() {
    map.AddEntry(string("record"), (void*)&TestRecord);  // matched regardless of case
    map.AddEntry(string("Text"), (void*)&TestText);
    map.AddEntry(string("Probe"), (void*)&TestProbe);
    map.AddEntry(string("NewObject"), (void*)&TestNewObject);
  }
};

// The shutdown and nested-run programs, with the entries they call.
struct RunTable : Table {
  RunTable() {
    map.AddEntry(string("RuntimeExit"), (void*)&ExitQxScriptRuntime);
    map.AddEntry(string("NewCycle"), (void*)&TestNewCycle);
    map.AddEntry(string("NewVtable"), (void*)&TestNewVtable);
    map.AddEntry(string("SetExceptionClass"), (void*)&TestSetExceptionClass);
    map.AddEntry(string("AfterExit"), (void*)&TestAfterExit);
    map.AddEntry(string("CheckAlive"), (void*)&TestCheckAlive);
    map.AddEntry(string("RunInner"), (void*)&TestRunInner);
    map.AddEntry(string("AfterNested"), (void*)&TestAfterNested);
  }
};

// A main body as compiled scripts have it: it ends with "% finalize" and
// RuntimeExit, with objects left alive by a global and by a cycle. With
// `nested`, it runs the inner program halfway and then looks at its own state.
Ref<CodeModule> ShutdownModule(bool nested) {
  Ref<CodeModule> m = NewIA32Module();
  FunctionWriter f(m, "% main");
  f.Prolog().Call("% initialize");
  f.Call("NewObject").StoreGlobal("Obj");
  f.Call("NewCycle").Call("NewVtable").Call("SetExceptionClass");
  if (nested) {
    f.Call("RunInner");
    f.LoadGlobal("Obj").PushEax().Call("CheckAlive").DropArgs(4);
    f.Call("AfterNested");
  }
  f.Call("% finalize").Call("RuntimeExit").Call("AfterExit").Epilog();
  m->mGlobals.AddEntry(string("Obj"), 4);
  return m;
}

}  // namespace

TEST(MiniLink, RunsCallsGlobalsLiteralsAndListCallersInOrder) {
  Table table;
  string failure;
  RunReadyCode* program = MiniLink(ProgramModule(), &table.map, &failure);
  ASSERT_TRUE(program) << failure.CString();
  Correspondent correspondent;
  for (int run = 0; run < 3; ++run) {
    sRecord.clear();
    sTexts.clear();
    program->Run(&correspondent);
    // Each run starts from the globals as the link left them.
    EXPECT_EQ(sRecord, (std::vector<int>{1, 2, 100, 0, 7, 3})) << "run " << run;
    EXPECT_EQ(sTexts, std::vector<std::string>{"hello, world"});
    EXPECT_EQ(sFunctionsDuringRun, 7);  // main, Helper, three list entries, two list callers
    EXPECT_NE(sStackTopDuringRun, 0u);
    EXPECT_EQ(sCorrespondentDuringRun, &correspondent);
    // Nothing of the run stays registered, alive or set.
    EXPECT_EQ(CountScriptFunctions(), 0);
    EXPECT_EQ(GetScriptStackTop(), 0u);
    EXPECT_EQ(CountAllocatedObjects(), 0);
    EXPECT_EQ(GetClassListHead(), nullptr);
    EXPECT_EQ(GetRuntimeCorrespondent(), nullptr);
  }
  delete program;
}

TEST(MiniLink, MissingOrUnsuppliedRuntimeNamesFailWithTheName) {
  {
    QxScriptFunctionTable table;  // no "Record" at all
    table.AddEntry(string("Text"), (void*)&TestText);
    table.AddEntry(string("Probe"), (void*)&TestProbe);
    table.AddEntry(string("NewObject"), (void*)&TestNewObject);
    string failure;
    EXPECT_EQ(MiniLink(ProgramModule(), &table, &failure), nullptr);
    EXPECT_STREQ(failure.CString(), "Linker failed with error #2 Record");
  }
  {
    Table table;
    table.map.AddEntry(string("Record"), nullptr);  // the host did not supply it
    string failure;
    EXPECT_EQ(MiniLink(ProgramModule(), &table.map, &failure), nullptr);
    EXPECT_STREQ(failure.CString(), "Linker failed with error #2 Record");
  }
  {
    Table table;  // a script function takes a runtime entry's name
    Ref<CodeModule> m = ProgramModule();
    { FunctionWriter f(m, "PROBE"); f.Ret(); }
    string failure;
    EXPECT_EQ(MiniLink(m, &table.map, &failure), nullptr);
    EXPECT_NE(std::string(failure.CString()).find("PROBE"), std::string::npos);
  }
  EXPECT_EQ(ExecutableDataBlock::LiveMappings(), 0);
}

TEST(MiniLink, ProgramWithoutGlobalsHasAnEmptyGlobalBlock) {
  Ref<CodeModule> m = NewIA32Module();
  { FunctionWriter f(m, "% main"); f.Prolog().Call("% initialize").Call("% finalize").Epilog(); }
  QxScriptFunctionTable table;
  RunReadyCode* program = MiniLink(m, &table);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->mGlobals->Length(), 0u);
  program->Run(nullptr);
  delete program;
}

TEST(MiniLink, ManyCyclesLeaveNoObjectsMappingsOrLiteralReferences) {
  Table table;
  Correspondent correspondent;
  stringStorage* seen = nullptr;
  for (int i = 0; i < 50; ++i) {
    RunReadyCode* program = MiniLink(ProgramModule(), &table.map);
    ASSERT_TRUE(program);
    program->Run(&correspondent);
    program->Run(&correspondent);
    // The program's literal copy plus the linker's and the one code site.
    seen = program->mLiterals[0].ExtractStringStorage();
    EXPECT_EQ(seen->refCount, 3u);
    seen->RemoveReference();
    delete program;
    EXPECT_EQ(CountAllocatedObjects(), 0);
    EXPECT_EQ(ExecutableDataBlock::LiveMappings(), 0);
  }
}

TEST(MiniLink, ShutdownReleasesTheRunsObjectsWhileTheirClassesExist) {
  RunTable table;
  RunReadyCode* program = MiniLink(ShutdownModule(false), &table.map);
  ASSERT_TRUE(program);
  Correspondent correspondent;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    sSeen = Seen();
    program->Run(&correspondent);
    EXPECT_EQ(sSeen.exitsWithClass, 1) << "the cycle is torn down by its class";
    EXPECT_EQ(sSeen.exitsWithoutClass, 0);
    EXPECT_TRUE(sSeen.nilClassAfterExit) << "no exception class outlives its record";
    EXPECT_EQ(CountAllocatedObjects(), 0);
    EXPECT_EQ(CountRuntimeVtables(), 0);
    EXPECT_EQ(GetClassListHead(), nullptr);
  }
  EXPECT_TRUE(correspondent.mErrors.empty());
  delete program;
}

TEST(MiniLink, NestedRunOfTheSameProgramIsRefused) {
  RunTable table;
  sOuter = MiniLink(ShutdownModule(true), &table.map);
  ASSERT_TRUE(sOuter);
  sInner = sOuter;
  Correspondent outer;
  sSeen = Seen();
  sInnerCorrespondent.mErrors.clear();
  sOuter->Run(&outer);
  EXPECT_EQ(sInnerCorrespondent.mErrors, std::vector<int>{kRuntimeErrorNestedRun});
  EXPECT_EQ(sSeen.alive, std::vector<bool>{true});
  EXPECT_EQ(sSeen.correspondentAfterNested, &outer);
  EXPECT_EQ(sSeen.exitsWithClass, 1);
  EXPECT_EQ(CountAllocatedObjects(), 0);
  // Refused only while it runs.
  sOuter->Run(&outer);
  EXPECT_EQ(sInnerCorrespondent.mErrors.size(), 2u);
  EXPECT_TRUE(outer.mErrors.empty());
  delete sOuter;
  sOuter = sInner = nullptr;
}

TEST(MiniLink, NestedRunOfAnotherProgramLeavesTheOuterRunAsItWas) {
  RunTable table;
  sOuter = MiniLink(ShutdownModule(true), &table.map);
  sInner = MiniLink(ShutdownModule(false), &table.map);
  ASSERT_TRUE(sOuter && sInner);
  Correspondent outer;
  sSeen = Seen();
  sRunExceptionClasses.clear();
  sInnerCorrespondent.mErrors.clear();
  sOuter->Run(&outer);
  EXPECT_TRUE(sInnerCorrespondent.mErrors.empty());
  ASSERT_EQ(sRunExceptionClasses.size(), 2u);
  EXPECT_EQ(sSeen.alive, std::vector<bool>{true}) << "the outer global's object and class";
  EXPECT_EQ(sSeen.correspondentAfterNested, &outer);
  EXPECT_EQ(sSeen.vtablesAfterNested, 1) << "the inner run freed only its own table";
  EXPECT_EQ(sSeen.nilClassAfterNested, sRunExceptionClasses[0]) << "the outer run's class is back";
  EXPECT_EQ(sSeen.exitsWithClass, 2) << "one cycle of each run";
  EXPECT_EQ(sSeen.exitsWithoutClass, 0);
  EXPECT_EQ(CountAllocatedObjects(), 0);
  EXPECT_EQ(CountRuntimeVtables(), 0);
  delete sOuter;
  delete sInner;
  sOuter = sInner = nullptr;
}
