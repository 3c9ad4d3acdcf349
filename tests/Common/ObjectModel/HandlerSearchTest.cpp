// The handler search over real frames: small functions assembled by hand
// into executable memory, with the EBP frame and saved-ESP slot of generated
// code and the protected-region mark blocks in their bytes, registered in
// the script-code registry the way the link step registers a program.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Common/ObjectModel/ObjectModelFixture.h"
#include "Common/ObjectModel/RuntimeExceptionFoundation.h"
#include "Common/ObjectModel/ScriptCodeRegistry.h"
#include "Common/RuntimeArrayFoundation.h"

using namespace object_model_test;

namespace {

// Frame of every test function: exception variable at EBP-4, a counter of
// "code after the call ran" at EBP-8, the saved-ESP slot at EBP-12.
constexpr int8_t kExcVar = -4;
constexpr int8_t kCounter = -8;
constexpr uint8_t kEspSlot = 0xF4;  // -12

struct Caught {
  int id;
  RuntimeObject* exc;  // may be gone by the time the test looks: compare only
  RuntimeClass* cls;
  int32_t refCount;
};
std::vector<Caught> gCaught;
RuntimeObject* gToRaise = nullptr;

extern "C" void RecordCatch(int id, RuntimeObject* exc) {
  gCaught.push_back({id, exc, exc ? exc->objectClass : nullptr, exc ? exc->refCount : 0});
}
extern "C" __attribute__((noinline)) void RaiseHelper() { RuntimeRaiseException(gToRaise); }
// Destructors and initializers that raise an exception of gRaisedClass.
RuntimeClass* gRaisedClass = nullptr;
int gDestructorsRun = 0;
void RaiseInstead(RuntimeObject*) { RaiseExceptionClass(gRaisedClass); }
void CountDestructor(RuntimeObject*) { ++gDestructorsRun; }

// Machine code written byte by byte, with the marks recorded as it goes.
class ScriptFunction {
 public:
  ScriptFunction() {
    Bytes({0x55, 0x89, 0xE5, 0x81, 0xEC, 0x0C, 0x00, 0x00, 0x00});  // push ebp; mov ebp,esp; sub esp,12
    Bytes({0x89, 0xA5, kEspSlot, 0xFF, 0xFF, 0xFF});              // mov [ebp-12], esp
    Bytes({0xC7, 0x45, (uint8_t)kExcVar, 0, 0, 0, 0});
    Bytes({0xC7, 0x45, (uint8_t)kCounter, 0, 0, 0, 0});
  }
  ~ScriptFunction() {
    if (mHandle) UnregisterScriptFunction(mHandle);
    if (mCode) munmap(mCode, mSize);
  }

  void Bytes(std::initializer_list<uint8_t> b) { mBytes.insert(mBytes.end(), b); }
  void Word(uint32_t w) {
    for (int k = 0; k < 4; ++k) mBytes.push_back((uint8_t)(w >> (8 * k)));
  }
  void ReloadEsp() { Bytes({0x8B, 0xA5, kEspSlot, 0xFF, 0xFF, 0xFF}); }
  // mov eax, fn; call eax; then ESP back from the slot, as generated code does.
  void Call(void const* fn) {
    Bytes({0xB8});
    Word((uint32_t)(uintptr_t)fn);
    Bytes({0xFF, 0xD0});
    ReloadEsp();
  }
  void PushImm(uint32_t v) { Bytes({0x68}); Word(v); }
  void PushLocal(int8_t d) { Bytes({0xFF, 0x75, (uint8_t)d}); }
  void IncCounter() { Bytes({0xFF, 0x45, (uint8_t)kCounter}); }
  // Ordinary instructions whose bytes look like an epilogue and like marks:
  // mov eax, 50013 (B8 5D C3 00 00); mov eax, 0xE9; mov ecx, 0x412 puts the
  // word 0x412 five bytes after a stray E9; the same for a handler mark.
  void DecoyBytes() {
    Bytes({0xB8});
    Word(50013);
    Bytes({0xB8});
    Word(0xE9);
    Bytes({0xB9});
    Word(kTryBeginMark);
    Bytes({0xB8});
    Word(0xE9);
    Bytes({0xB9});
    Word(kHandlerMark);
    Bytes({0xEB, 0x02, 0x5D, 0xC3});  // jmp +2 over a pop-ret that never runs
  }

  void BeginTry() { Mark(kTryBeginMark); }
  void EndTry() { Mark(kTryEndMark); }
  // The 19-byte handler block. Returns the place of its jump for PlaceLabel;
  // without a label the normal path falls into the handler's code.
  size_t Handler(int16_t frameOffset) {
    size_t at = mBytes.size();
    mMarks.push_back({(uint32_t)at, kHandlerMark, frameOffset});
    Bytes({0xE9});
    Word(14);
    Word(kHandlerMark);
    Bytes({0, 0, (uint8_t)frameOffset, (uint8_t)((uint16_t)frameOffset >> 8)});
    ReloadEsp();
    return at;
  }
  // Points a handler block's jump at the current position.
  void PlaceLabel(size_t handlerAt) {
    uint32_t rel = (uint32_t)(mBytes.size() - (handlerAt + 5));
    std::memcpy(&mBytes[handlerAt + 1], &rel, 4);
  }
  // Catch code: record the catch, release the variable and, when asked,
  // pass the exception on (released first: control does not come back here
  // when another handler takes it).
  void CatchCode(int id, bool reraise) {
    PushLocal(kExcVar);
    PushImm((uint32_t)id);
    Call(reinterpret_cast<void const*>(&RecordCatch));
    Bytes({0x8B, 0x45, (uint8_t)kExcVar});              // mov eax, [ebp-4]
    Bytes({0xC7, 0x45, (uint8_t)kExcVar, 0, 0, 0, 0});  // mov dword [ebp-4], 0
    Bytes({0x50, 0x50});                                // push eax (twice)
    CallRaw(reinterpret_cast<void const*>(&RuntimeUnlockObject));
    Bytes({0x83, 0xC4, 0x04});  // add esp, 4: the other copy stays for the re-raise
    if (reraise) CallRaw(reinterpret_cast<void const*>(&RuntimeReraiseException));
    ReloadEsp();
  }
  // Opens a region around a call of fn and the counter step after it.
  void TryCall(void const* fn) {
    BeginTry();
    Call(fn);
    IncCounter();
  }
  // Closes the open region with one catch clause into kExcVar and returns;
  // the normal path jumps over the clause.
  void CatchAndReturn(int id, bool reraise) {
    size_t h = Handler(kExcVar);
    CatchCode(id, reraise);
    EndTry();
    PlaceLabel(h);
    Epilogue();
  }
  void CallRaw(void const* fn) {
    Bytes({0xB8});
    Word((uint32_t)(uintptr_t)fn);
    Bytes({0xFF, 0xD0});
  }
  // Returns the counter: mov eax,[ebp-8]; add esp,12; pop ebp; ret.
  void Epilogue() {
    Bytes({0x8B, 0x45, (uint8_t)kCounter, 0x81, 0xC4, 0x0C, 0x00, 0x00, 0x00, 0x5D, 0xC3});
  }

  // Copies the code into executable memory and registers it.
  void const* Install() {
    mSize = mBytes.size();
    void* p = mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    std::memcpy(p, mBytes.data(), mSize);
    EXPECT_EQ(mprotect(p, mSize, PROT_READ | PROT_EXEC), 0);
    mCode = p;
    mHandle = RegisterScriptFunction(p, (uint32_t)mSize, mMarks.data(), (int32_t)mMarks.size());
    EXPECT_NE(mHandle, 0);
    return p;
  }
  void const* Code() const { return mCode; }

 private:
  void Mark(uint32_t kind) {
    mMarks.push_back({(uint32_t)mBytes.size(), kind, 0});
    Bytes({0xE9});
    Word(4);
    Word(kind);
  }
  std::vector<uint8_t> mBytes;
  std::vector<ScriptCodeMark> mMarks;
  void* mCode = nullptr;
  size_t mSize = 0;
  int32_t mHandle = 0;
};

// Runs a script function the way the run wrapper does: with the stack top
// bound at its own frame.
__attribute__((noinline)) uint32_t RunScript(void const* fn) {
  ScriptStackTopScope scope(__builtin_frame_address(0));
  return reinterpret_cast<uint32_t (*)()>(const_cast<void*>(fn))();
}

class HandlerSearchTest : public ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    gCaught.clear();
    mExcClass = MakeClass(nullptr, 0);
    gToRaise = RuntimeNewObject(mExcClass);
  }
  void TearDown() override {
    RuntimeUnlockObject(gToRaise);
    gToRaise = nullptr;
    EXPECT_EQ(CountScriptFunctions(), 0);
    ObjectModelTest::TearDown();
  }
  static std::vector<int> CaughtIds() {
    std::vector<int> ids;
    for (auto const& c : gCaught) ids.push_back(c.id);
    return ids;
  }
  RuntimeClass* mExcClass = nullptr;
};

TEST_F(HandlerSearchTest, RaiseLandsInTheHandlerWithTheExceptionStoredAndLocked) {
  ScriptFunction f;
  f.TryCall(reinterpret_cast<void const*>(&RaiseHelper));
  f.DecoyBytes();  // a byte scan would stop at 5D C3 or count a false region
  f.CatchAndReturn(1, false);
  void const* code = f.Install();

  EXPECT_EQ(RunScript(code), 0u) << "the code after the raising call must not run";
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(gCaught[0].exc, gToRaise);
  EXPECT_EQ(gCaught[0].refCount, 2) << "the handler holds its own reference";
  EXPECT_EQ(gToRaise->refCount, 1);
  EXPECT_TRUE(UnhandledLog().empty());

  // Without an exception the normal path jumps over the handler.
  gCaught.clear();
  RuntimeObject* saved = gToRaise;
  gToRaise = nullptr;
  EXPECT_EQ(RunScript(code), 1u);
  EXPECT_TRUE(gCaught.empty());
  gToRaise = saved;
}

// Runtime entry that raises: the exception survives exactly by the handler's reference.
TEST_F(HandlerSearchTest, ExceptionRaisedInsideARuntimeEntryIsCaught) {
  RuntimeClass* unrelated = MakeClass(nullptr, 0);
  ScriptFunction f;
  f.BeginTry();
  f.PushImm((uint32_t)(uintptr_t)unrelated);
  f.PushImm((uint32_t)(uintptr_t)gToRaise);
  f.Call(reinterpret_cast<void const*>(&RuntimeCheckCast));
  f.IncCounter();
  f.CatchAndReturn(1, false);
  EXPECT_EQ(RunScript(f.Install()), 0u);
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(gCaught[0].cls, &IllegalCastClass());
  EXPECT_EQ(gCaught[0].refCount, 1);
  EXPECT_EQ(gToRaise->refCount, 1);
}

// Outer region { inner region { raise } clauses 1 and 2 } clause 3; each
// clause may pass the exception on.
TEST_F(HandlerSearchTest, NestedRegionsAndClausesPickTheNextHandler) {
  struct Case {
    bool reraise[3];
    std::vector<int> ids;
    size_t unhandled;
  } const cases[] = {
      {{false, false, false}, {1}, 0},
      {{true, false, false}, {1, 2}, 0},
      {{true, true, false}, {1, 2, 3}, 0},
      {{true, true, true}, {1, 2, 3}, 1},
  };
  for (Case const& c : cases) {
    gCaught.clear();
    UnhandledLog().clear();
    ScriptFunction f;
    f.BeginTry();
    f.TryCall(reinterpret_cast<void const*>(&RaiseHelper));
    size_t h1 = f.Handler(kExcVar);
    f.CatchCode(1, c.reraise[0]);
    size_t h2 = f.Handler(kExcVar);
    f.CatchCode(2, c.reraise[1]);
    f.EndTry();
    size_t h3 = f.Handler(kExcVar);
    f.CatchCode(3, c.reraise[2]);
    f.EndTry();
    f.PlaceLabel(h1);
    f.PlaceLabel(h2);
    f.PlaceLabel(h3);
    f.Epilogue();
    EXPECT_EQ(RunScript(f.Install()), 0u);
    EXPECT_EQ(CaughtIds(), c.ids);
    EXPECT_EQ(UnhandledLog().size(), c.unhandled);
    EXPECT_EQ(gToRaise->refCount, 1);
  }
}

TEST_F(HandlerSearchTest, ReraiseReachesTheCallersHandler) {
  ScriptFunction inner;
  inner.TryCall(reinterpret_cast<void const*>(&RaiseHelper));
  inner.CatchAndReturn(1, true);
  void const* innerCode = inner.Install();

  ScriptFunction outer;
  outer.TryCall(innerCode);
  outer.CatchAndReturn(2, false);

  EXPECT_EQ(RunScript(outer.Install()), 0u);
  EXPECT_EQ(CaughtIds(), (std::vector<int>{1, 2}));
  ASSERT_EQ(gCaught.size(), 2u);
  EXPECT_EQ(gCaught[1].exc, gToRaise);
  EXPECT_EQ(gCaught[1].refCount, 2) << "the raiser's and the outer variable's";
  EXPECT_TRUE(UnhandledLog().empty());
}

TEST_F(HandlerSearchTest, LaterSeparateTryDoesNotCatchAndTheHookRunsOnce) {
  ScriptFunction f;
  f.Call(reinterpret_cast<void const*>(&RaiseHelper));
  f.IncCounter();
  f.BeginTry();
  f.IncCounter();
  f.CatchAndReturn(9, false);
  EXPECT_EQ(RunScript(f.Install()), 2u) << "execution goes on after the raising call";
  EXPECT_TRUE(gCaught.empty());
  EXPECT_EQ(UnhandledClasses(), std::vector<RuntimeClass*>{mExcClass});
}

TEST_F(HandlerSearchTest, HandlerWithoutVariableGetsNoReference) {
  ScriptFunction f;
  f.TryCall(reinterpret_cast<void const*>(&RaiseHelper));
  f.Handler(0);  // default handler: the normal path falls into it too
  f.PushLocal(kExcVar);
  f.PushImm(7);
  f.Call(reinterpret_cast<void const*>(&RecordCatch));
  f.EndTry();
  f.Epilogue();
  EXPECT_EQ(RunScript(f.Install()), 0u);
  ASSERT_EQ(gCaught.size(), 1u);
  EXPECT_EQ(gCaught[0].exc, nullptr);
  EXPECT_EQ(gToRaise->refCount, 1);
}

// One runtime call that raises twice: releasing an array drops two objects
// whose destructors both raise. The second exception goes to the handler
// the first one took, in its place, however the regions around it lie.
TEST_F(HandlerSearchTest, SecondExceptionOfOneCallReachesTheSameHandler) {
  RuntimeClass* dying = MakeClass(nullptr, 0);
  dying->destructorFunction = RaiseInstead;
  gRaisedClass = mExcClass;
  enum Shape { kOneClause, kTwoClauses, kInsideAnotherTry };
  for (Shape shape : {kOneClause, kTwoClauses, kInsideAnotherTry}) {
    SCOPED_TRACE(shape);
    gCaught.clear();
    UnhandledLog().clear();
    RuntimeArrayObject* array = CreateArray(1, kArrayElement_ArrayOfObject, 1);
    for (int k = 0; k < 2; ++k)
      static_cast<RuntimeObject**>(array->buffer)[k] = RuntimeNewObject(dying);
    ScriptFunction f;
    if (shape == kInsideAnotherTry) f.BeginTry();
    f.BeginTry();
    f.PushImm((uint32_t)(uintptr_t)array);
    f.Call(reinterpret_cast<void const*>(&RuntimeUnlockArray));
    f.IncCounter();
    size_t h1 = f.Handler(kExcVar);
    f.CatchCode(1, false);
    size_t h2 = 0;
    if (shape == kTwoClauses) {
      h2 = f.Handler(kExcVar);
      f.CatchCode(2, false);
    }
    f.EndTry();
    if (shape == kInsideAnotherTry) {
      h2 = f.Handler(kExcVar);
      f.CatchCode(3, false);
      f.EndTry();
    }
    f.PlaceLabel(h1);
    if (h2) f.PlaceLabel(h2);
    f.Epilogue();
    EXPECT_EQ(RunScript(f.Install()), 0u);
    EXPECT_EQ(CaughtIds(), std::vector<int>{1});
    ASSERT_EQ(gCaught.size(), 1u);
    EXPECT_EQ(gCaught[0].cls, mExcClass);
    EXPECT_EQ(gCaught[0].refCount, 1) << "the older exception was released";
    EXPECT_TRUE(UnhandledLog().empty());
  }
}

// An entry that made something and raised: when a handler takes the
// exception, the return value is never stored, so the entry keeps nothing
// alive. A destructor never runs on an object whose initializer failed.
TEST_F(HandlerSearchTest, EntryWhoseExceptionWasTakenHandsOutNothing) {
  RuntimeClass* failing = MakeClass(nullptr, 0);
  failing->initFunction = RaiseInstead;
  failing->destructorFunction = CountDestructor;
  gRaisedClass = mExcClass;
  gDestructorsRun = 0;
  struct Case {
    char const* what;
    void const* entry;
    std::vector<uint32_t> arguments;  // first to last
    RuntimeClass* raised;
  } const cases[] = {
      {"Dim a(-5) As Integer", reinterpret_cast<void const*>(&CreateArray),
       {1, kArrayElement_ArrayOfSInt32, (uint32_t)-5}, &OutOfBoundsClass()},
      {"a structure array of bound -5", reinterpret_cast<void const*>(&RuntimeCreateStructureArray),
       {2, 4, 3, (uint32_t)-5}, &OutOfBoundsClass()},
      {"an initializer that raises", reinterpret_cast<void const*>(&RuntimeNewObject),
       {(uint32_t)(uintptr_t)failing}, mExcClass},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    gCaught.clear();
    int32_t before = CountAllocatedObjects();
    ScriptFunction f;
    f.BeginTry();
    for (size_t k = c.arguments.size(); k-- > 0;) f.PushImm(c.arguments[k]);
    f.Call(c.entry);
    f.IncCounter();
    f.CatchAndReturn(1, false);
    void const* code = f.Install();
    for (int run = 0; run < 3; ++run) EXPECT_EQ(RunScript(code), 0u);
    ASSERT_EQ(gCaught.size(), 3u);
    EXPECT_EQ(gCaught[0].cls, c.raised);
    EXPECT_EQ(CountAllocatedObjects(), before);
    EXPECT_TRUE(UnhandledLog().empty());
  }
  EXPECT_EQ(gDestructorsRun, 0);
}

TEST_F(HandlerSearchTest, WithoutAStackBoundEveryExceptionIsUnhandled) {
  ScriptFunction f;
  f.TryCall(reinterpret_cast<void const*>(&RaiseHelper));
  f.CatchAndReturn(1, false);
  void const* code = f.Install();
  uintptr_t saved = SetScriptStackTop(0);
  uint32_t counter = reinterpret_cast<uint32_t (*)()>(const_cast<void*>(code))();
  SetScriptStackTop(saved);
  EXPECT_EQ(counter, 1u);
  EXPECT_TRUE(gCaught.empty());
  EXPECT_EQ(UnhandledLog().size(), 1u);
}

TEST(ScriptCodeRegistry, FindsFunctionsByAddressAndSortsMarks) {
  static uint8_t code[64];
  ScriptCodeMark marks[] = {{40, kTryEndMark, 0}, {0, kTryBeginMark, 0}, {20, kHandlerMark, -8}};
  int32_t h = RegisterScriptFunction(code, 64, marks, 3);
  ScriptFunctionRecord const* r = FindScriptFunction(code + 63);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->marks[0].offset, 0u);
  EXPECT_EQ(r->marks[1].offset, 20u);
  EXPECT_EQ(r->marks[2].offset, 40u);
  EXPECT_EQ(FindScriptFunction(code + 64), nullptr);
  // From inside the region its handler is next; from past it nothing is.
  EXPECT_EQ(FindHandlerSwitchBlock(code + 10), code + 20);
  EXPECT_EQ(FindHandlerSwitchBlock(code + 21), nullptr);
  EXPECT_EQ(FindHandlerSwitchBlock(reinterpret_cast<void*>(&RaiseHelper)), nullptr);
  UnregisterScriptFunction(h);
  UnregisterScriptFunction(h);
  EXPECT_EQ(FindScriptFunction(code + 10), nullptr);
}

// An address's line is that of the last entry at or before it in its own
// function; code before the first entry (the prolog) and outside every
// function has none.
TEST(ScriptCodeRegistry, MapsAddressesToTheirLines) {
  static uint8_t code[64];
  ScriptCodeLine lines[] = {{8, 3}, {20, 4}, {20, 9}, {30, 5}};
  int32_t h = RegisterScriptFunction(code, 40, nullptr, 0, lines, 4);
  struct Row {
    int offset;
    bool known;
    uint32_t line;
  } const rows[] = {{0, false, 0}, {7, false, 0}, {8, true, 3}, {19, true, 3}, {20, true, 9},
                    {29, true, 9}, {30, true, 5}, {39, true, 5}, {40, false, 0}};
  for (Row const& r : rows) {
    uint32_t line = 0;
    EXPECT_EQ(ScriptLineAt(code + r.offset, &line), r.known) << r.offset;
    if (r.known) {
      EXPECT_EQ(line, r.line) << r.offset;
    }
  }
  UnregisterScriptFunction(h);
  uint32_t line = 0;
  EXPECT_FALSE(ScriptLineAt(code + 8, &line));
}

}  // namespace
