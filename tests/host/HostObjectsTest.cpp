// Host services as a plug-in uses them: class registration, objects and
// their callbacks, events, exceptions, class descriptions, host strings and
// the resolver's table.
#include <cstring>

#include "host/HostObjects.h"
#include "host/HostResolver.h"
#include "host/HostStrings.h"
#include "tests/host/HostTestSupport.h"

namespace {

// The tests register three class records once for the suite, then drive the host's services
// through Widget and its subclass Gadget. The callbacks only bump a counter or touch one field, so
// a test can tell from the counters which of them ran. Gadget has no callbacks or members of its
// own, so what works on a gadget is inherited. Registration writes offsets and event ids back into
// the static records, and the tests read them there. The live-object count is compared around each
// test, so a test must release the objects it creates.
int sConstructed, sDestructed, sRuns, sSetterCalls;
uint32_t sSetterValue;

// Writes 42 into the first four data bytes, which the Count property reads directly. That start is
// also right for a gadget, because the superclass's data comes first.
void Construct(HostObject* o) {
  ++sConstructed;
  *static_cast<int32_t*>(HostObjectData(o)) = 42;
}
void Destruct(HostObject*) { ++sDestructed; }
void RunWidget(HostObject*) { ++sRuns; }
// Adds the two arguments so that one number proves both arrived: setting 1 with the record's
// parameter 100 gives 101. Nothing is stored in the object.
void SetLabel(HostObject*, int32_t parameter, uint32_t value) {
  ++sSetterCalls;
  sSetterValue = value + (uint32_t)parameter;
}
// Reads the same field as Count, so a write to Count shows up here: 5 gives 10.
int32_t GetTwice(HostObject* o, int32_t) { return 2 * *static_cast<int32_t*>(HostObjectData(o)); }

// The number after getter and setter is a byte offset into the data for a direct field, and an
// argument for a callback. Count at 0 and Name at 4 fill Widget's 8 data bytes. Twice has a null
// setter, which makes it read-only.
HostPropertyRecord sProperties[] = {
    {0, "Count", "Integer", 6, kDirectField, kDirectField, 0, {}},
    {0, "Label", "Integer", 4, kDirectField, reinterpret_cast<void*>(&SetLabel), 100, {}},
    {0, "Twice", "Integer", 4, reinterpret_cast<void*>(&GetTwice), nullptr, 0, {}},
    {0, "Name", "String", 6, kDirectField, kDirectField, 4, {}},
};
// The order here is the index order of the class description. Scale has no callback: it is only
// described, never called.
HostMethodRecord sMethods[] = {{reinterpret_cast<void*>(&RunWidget), 0, "Run()", 4},
                               {nullptr, 0, "Function Scale(factor As Integer) As Integer", 0}};
// The zero ids are placeholders that registration replaces.
HostEventRecord sEvents[] = {{"Print(msg As String)", 0}, {"Input(prompt As String) As String", 0}};
// The 8 is the data size and the 0 after it is the data offset, filled in at registration. The
// number after each table must match its length: 4 properties, 2 methods, 2 events.
HostClassDefinition sWidget = {9,       "Widget", nullptr, 8, 0,        Construct, Destruct, sProperties, 4,
                               sMethods, 2,        sEvents, 2, {},       0,         {}};
HostClassDefinition sGadget = {9, "Gadget", "Widget", 8, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, {}, 0, {}};
HostClassDefinition sOrphan = {9, "Orphan", "NoSuchClass", 0, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, {}, 0, {}};

class HostObjects : public HostTest {
 protected:
  // Widget goes before Gadget because a class whose superclass is unknown is not registered, which
  // is what Orphan shows.
  static void SetUpTestSuite() {
    HostRegisterClass(&sWidget);
    HostRegisterClass(&sGadget);
    HostRegisterClass(&sOrphan);
  }
  void SetUp() override {
    HostTest::SetUp();
    sConstructed = sDestructed = sRuns = sSetterCalls = 0;
    // Counted last, so objects that existed before the test are not charged to it.
    mLive = HostLiveObjectCount();
  }
  void TearDown() override { EXPECT_EQ(HostLiveObjectCount(), mLive); }
  int32_t mLive = 0;
};

TEST_F(HostObjects, RegistrationFillsTheOffsetAndEventIds) {
  // Widget has no superclass, so its data starts right behind the object's own two 4-byte fields.
  EXPECT_EQ(sWidget.dataOffset, 8u);
  // Zero must stay free as an id, since looking up event 0 finds no handler.
  EXPECT_NE(sEvents[0].id, 0u);
  EXPECT_NE(sEvents[0].id, sEvents[1].id);
  EXPECT_NE(HostFindClass("widget"), nullptr);  // names ignore case
  EXPECT_EQ(HostFindClass("Orphan"), nullptr);   // its superclass is unknown
  for (char const* builtIn : {"RuntimeException", "OutOfBoundsException", "stackOverflowException"})
    EXPECT_NE(HostFindClass(builtIn), nullptr) << builtIn;
}

TEST_F(HostObjects, ObjectsRunTheirCallbacks) {
  HostObject* gadget = HostNewInstance("Gadget");
  ASSERT_NE(gadget, nullptr);
  EXPECT_EQ(sConstructed, 1);  // the superclass's constructor
  EXPECT_EQ(gadget->refCount, 1);
  EXPECT_TRUE(HostObjectIsA(gadget, "Widget"));
  EXPECT_FALSE(HostObjectIsA(gadget, "RuntimeException"));
  EXPECT_EQ(reinterpret_cast<char*>(HostObjectData(gadget)) - reinterpret_cast<char*>(gadget), 8);

  uint32_t value = 0;
  EXPECT_TRUE(HostGetProperty(gadget, "count", &value));
  EXPECT_EQ(value, 42u);
  EXPECT_TRUE(HostSetProperty(gadget, "Count", 5));
  EXPECT_TRUE(HostGetProperty(gadget, "Twice", &value));
  EXPECT_EQ(value, 10u);
  EXPECT_TRUE(HostSetProperty(gadget, "Label", 1));
  EXPECT_EQ(sSetterCalls, 1);
  EXPECT_EQ(sSetterValue, 101u);  // the setter gets the record's parameter
  // A null setter refuses the write, and a missing name fails the same way instead of raising.
  EXPECT_FALSE(HostSetProperty(gadget, "Twice", 1));
  EXPECT_FALSE(HostGetProperty(gadget, "Missing", &value));

  // The string starts with one reference, held by the test. Storing it in Name adds a second, and
  // storing 0 releases that one again, so the last unlock frees the string. The cast to uint32_t
  // relies on 32-bit pointers.
  HostString* name = HostBuildString("abc", 3);
  EXPECT_TRUE(HostSetProperty(gadget, "Name", (uint32_t)(uintptr_t)name));
  EXPECT_EQ(name->refCount, 2u);
  EXPECT_TRUE(HostSetProperty(gadget, "Name", 0));
  EXPECT_EQ(name->refCount, 1u);
  HostUnlockString(name);

  EXPECT_TRUE(HostCallMethod(gadget, "run"));
  EXPECT_EQ(sRuns, 1);
  EXPECT_FALSE(HostCallMethod(gadget, "Stop"));

  // The count goes 1, 2, 1, and the destructor must not run yet. The next unlock reaches 0 and
  // runs the inherited destructor once.
  HostLockObject(gadget);
  HostUnlockObject(gadget);
  EXPECT_EQ(sDestructed, 0);
  HostUnlockObject(gadget);
  EXPECT_EQ(sDestructed, 1);
  EXPECT_EQ(HostNewInstance("NoSuchClass"), nullptr);
}

// Never called here: only its address is compared.
void PrintHandler(HostObject*, HostString*) {}

// A handler is set by event name but fetched by id. An event without a handler gives null, so a
// plug-in has to check before calling.
TEST_F(HostObjects, EventsAreFoundByTheirId) {
  HostObject* widget = HostNewInstance("Widget");
  EXPECT_EQ(HostGetEventInstance(widget, sEvents[0].id), nullptr);
  EXPECT_TRUE(HostSetEventHandler(widget, "Print", reinterpret_cast<void*>(&PrintHandler)));
  EXPECT_FALSE(HostSetEventHandler(widget, "Missing", reinterpret_cast<void*>(&PrintHandler)));
  EXPECT_EQ(HostGetEventInstance(widget, sEvents[0].id), reinterpret_cast<void*>(&PrintHandler));
  EXPECT_EQ(HostGetEventInstance(widget, sEvents[1].id), nullptr);
  EXPECT_EQ(HostGetEventInstance(widget, 0), nullptr);
  HostUnlockObject(widget);
}

// Raising takes its own reference, so the exception outlives the test's unlock. Taking it empties
// the slot and passes that reference to the caller, who must unlock it.
TEST_F(HostObjects, RaisedExceptionsWaitForTheHostProgram) {
  EXPECT_EQ(HostTakeException(), nullptr);
  HostObject* e = HostNewInstance("OutOfBoundsException");
  HostRaiseException(e);
  HostUnlockObject(e);
  HostObject* pending = HostTakeException();
  ASSERT_EQ(pending, e);
  EXPECT_TRUE(HostObjectIsA(pending, "RuntimeException"));
  EXPECT_STREQ(HostClassName(pending->cls), "OutOfBoundsException");
  EXPECT_EQ(HostTakeException(), nullptr);
  HostUnlockObject(pending);
}

TEST_F(HostObjects, ClassDescriptionsListMembersFromTheRoot) {
  HostClass* gadget = HostFindClass("Gadget");
  // Both methods come from Widget, so index 0 is Run and index 2 is already past the end.
  EXPECT_EQ(HostCountClassMethods(gadget), 2);
  void* entry = nullptr;
  HostString* declaration = nullptr;
  EXPECT_TRUE(HostGetClassMethod(gadget, 0, &entry, &declaration));
  EXPECT_EQ(entry, reinterpret_cast<void*>(&RunWidget));
  // Compiled code passes the object first: the declaration says so.
  EXPECT_EQ(Take(declaration), "Run(hostObject As Object)");
  EXPECT_TRUE(HostGetClassMethod(gadget, 1, &entry, &declaration));
  EXPECT_EQ(Take(declaration), "Function Scale(hostObject As Object, factor As Integer) As Integer");
  EXPECT_FALSE(HostGetClassMethod(gadget, 2, &entry, &declaration));

  EXPECT_EQ(HostCountClassProperties(gadget), 4);
  void *getter = nullptr, *setter = nullptr;
  long parameter = 0;
  EXPECT_TRUE(HostGetClassProperty(gadget, 1, &getter, &setter, &parameter, &declaration));
  EXPECT_EQ(getter, kDirectField);  // the plug-in interface's mark of a direct field
  EXPECT_EQ(setter, reinterpret_cast<void*>(&SetLabel));
  EXPECT_EQ(parameter, 100);
  EXPECT_EQ(Take(declaration), "Label As Integer");
  EXPECT_FALSE(HostGetClassProperty(gadget, 4, &getter, &setter, &parameter, &declaration));
  EXPECT_EQ(HostCountClassMethods(nullptr), 0);
}

// Plug-ins and compiled code read these fields by offset: the buffer pointer at 4 and the length
// at 12, with a length byte ahead of the text.
TEST_F(HostObjects, HostStringsShareTheStringBodyLayout) {
  HostString* s = HostBuildString("h\xC3\xA9", 3);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(s) + 12), 3u);
  unsigned char* buffer = *reinterpret_cast<unsigned char**>(reinterpret_cast<char*>(s) + 4);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(memcmp(buffer + 1, "h\xC3\xA9", 3), 0);
  EXPECT_EQ(HostGetStringEncoding(s), kEncodingUnknown);
  // The three bytes now count as three characters. C3 and A9 each take two bytes in UTF-8, so the
  // converted text has five.
  HostSetStringEncoding(s, 0x0201);  // read the bytes as Latin 1
  HostString* utf8 = HostConvertString(s, kEncodingUTF8);
  EXPECT_EQ(HostGetStringEncoding(utf8), kEncodingUTF8);
  EXPECT_EQ(Take(utf8), "h\xC3\x83\xC2\xA9");
  HostString* same = HostConvertString(s, 0x0201);
  EXPECT_NE(same, s);  // a private copy
  HostUnlockString(same);
  HostUnlockString(s);
  // Zero length or null text gives a null string, which stands for the empty one.
  EXPECT_EQ(HostBuildString("x", 0), nullptr);
  EXPECT_EQ(HostBuildString(nullptr, 3), nullptr);
  EXPECT_EQ(HostConvertString(nullptr, kEncodingUTF8), nullptr);
  EXPECT_EQ(HostGetStringEncoding(nullptr), 0u);
  // These two have no result to check: they must simply accept null.
  HostSetStringEncoding(nullptr, kEncodingUTF8);
  HostUnlockString(nullptr);
}

int sYields;

TEST_F(HostObjects, VersionsYieldAndStackLimit) {
  // A plug-in registers its classes only for a host of 2007.04 or later.
  EXPECT_GE(HostGetVersion(), 2007.04);
  EXPECT_TRUE(HostInRuntime());
  HostRegisterPluginVersion(9);
  EXPECT_EQ(HostPluginVersion(), 9);

  HostYield();  // no hook: nothing happens
  sYields = 0;
  // The previous hook is kept and put back below, so later tests do not count yields.
  HostYieldHook previous = HostSetYieldHook([] { ++sYields; });
  HostYield();
  HostYield();
  EXPECT_EQ(sYields, 2);
  HostSetYieldHook(previous);

  HostSetStackLimit(4096);
  EXPECT_EQ(HostGetStackLimit(), 4096u);
  HostInitStackChecker(8192);
  EXPECT_EQ(HostGetStackLimit(), 8192u);
}

TEST_F(HostObjects, TheResolverAnswersOnlyItsTable) {
  // The host's own entries come through guards, so compare what they do.
  auto build = reinterpret_cast<HostString* (*)(char const*, int32_t)>(HostResolve("ZORVBuildString"));
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(Take(build("abc", 3)), "abc");
  auto count = reinterpret_cast<int32_t (*)(HostClass*)>(HostResolve("ZORVCountClassMethods"));
  EXPECT_EQ(count(HostFindClass("Widget")), 2);
  EXPECT_NE(HostResolve("RuntimeRaiseException"), nullptr);
  EXPECT_NE(HostResolve("StringDBCSLeft"), nullptr);
  EXPECT_NE(HostResolve("VariantAdd"), nullptr);
  // The engine's own entries, bound in-process here.
  EXPECT_EQ(HostResolve("CreateArray"), StaticEngineLookup("CreateArray"));
  EXPECT_NE(HostResolve("RuntimeMulSInt64"), nullptr);
  // Entry names match by exact case, unlike class names, so the lower-case spelling is refused. C
  // library functions must not leak through either.
  for (char const* unknown : {"malloc", "printf", "zorvbuildstring", "RuntimeNewObject", "", "Sign"})
    EXPECT_EQ(HostResolve(unknown), nullptr) << unknown;
  EXPECT_EQ(HostResolve(nullptr), nullptr);
  EXPECT_EQ(BindStaticEngineRuntime(), 0);
}

TEST_F(HostObjects, EveryBuiltinEntryNameIsAnswered) {
  char const* const names[] = {
      "RuntimeAbs", "RuntimeACos", "RuntimeASin", "RuntimeATan", "RuntimeCeil", "RuntimeCos",
      "RuntimeExp", "RuntimeFloor", "RuntimeLog", "RuntimeRound", "RuntimeSign", "RuntimeSin",
      "RuntimeSqrt", "RuntimeTan", "RuntimeATan2", "RuntimePow", "RuntimeMax", "RuntimeMin",
      "RuntimeMicroseconds", "rnd", "RuntimeTicks", "RuntimeBin", "StringDBCSChr", "StringChr",
      "RuntimeHex", "RuntimeOct", "BitwiseAnd", "BitwiseOr", "BitwiseXor", "runCStr",
      "StringStrDouble", "StringFormat", "RuntimeCMY", "RuntimeHSV", "RuntimeRGB", "StringDBCSAsc",
      "StringAsc", "StringDBCSLen", "StringLen", "runCDbl", "StringVal", "StringLCase", "runLTrim",
      "runRTrim", "StringTitleCase", "runTrim", "StringUCase", "StringDBCSLeft", "StringLeft",
      "StringDBCSRight", "StringRight", "StringDBCSMid3", "StringMid3", "StringDBCSMid2",
      "StringMid2", "StringCountFields", "StringNthField", "StringReplace", "StringReplaceAll",
      "StringReplaceB", "StringReplaceAllB", "StringInStr", "StringInStrB", "StringStrCompare",
      "StringJoin", "StringSplit", "StringExtendsInStr", "StringExtendsInStrB",
  };
  // Adding or removing a name means changing this count too.
  static_assert(sizeof names / sizeof names[0] == 68, "the built-in declarations name 68 entries");
  for (char const* name : names) EXPECT_NE(HostResolve(name), nullptr) << name;
}

}  // namespace
