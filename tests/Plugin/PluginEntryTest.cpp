// The plug-in entry against a scripted resolver: the version report, the
// host-version gate, the forwarder rule (asked until answered, then kept),
// the event word handed to the host, the short method records for old
// hosts, and built-ins whose entry the host does not answer. A binary of its
// own: forwarders keep the first address a host gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "EngineTestSupport.h"
#include "Plugin/QXInterpreter.h"
#include "Plugin/QXScript.h"

namespace {

// Plays the host for the plug-in with plain functions that write what they receive into file-level
// variables. The fixture publishes some of them by name in a MapResolver, and single tests add the
// others they need. A test sets the variables that steer the host, calls the plug-in entry, a
// forwarder or an interpreter, and compares the records. These variables and gQxScriptClass
// outlive a test, so a test clears or sets again what it depends on.
double sVersion = 0;
bool sInRuntime = false;
int32_t sReportedVersion = 0;
std::vector<std::string> sRegistered;
std::vector<uint32_t> sEventWords;
int sBuilt = 0;

double TestVersion() { return sVersion; }
bool TestInRuntime() { return sInRuntime; }
void TestReportVersion(int32_t v) { sReportedVersion = v; }
void TestRegisterClass(ZORVclassDefinition* d) { sRegistered.push_back(d->name); }
std::string sLastBuilt;
// Keeps the text in sLastBuilt and returns null, so the text cannot be had from the string itself.
// The length is used because the text need not end in a zero.
ZORVstringStruct* TestBuildString(char const* text, int length) {
  ++sBuilt;
  sLastBuilt.assign(text, size_t(length));
  return nullptr;
}
std::map<uint32_t, void*> sHandlers;  // by event word
// Notes the event word before looking for a handler, so a look-up is recorded even when the answer
// is null, meaning that the event has no handler.
void* TestEventInstance(ZORVobjectStruct*, uint32_t word) {
  sEventWords.push_back(word);
  auto it = sHandlers.find(word);
  return it == sHandlers.end() ? nullptr : it->second;
}

// A host that knows no exception class but its root.
uint32_t sRootException[4] = {};
std::vector<std::string> sAskedClasses, sMessages, sReports;
// Records each class asked for, found or not, which makes the order of the fallback visible. The
// root object is just an address that is not null.
ZORVobjectStruct* TestNewInstance(char const* name) {
  sAskedClasses.push_back(name);
  return std::string(name) == "RuntimeException" ? reinterpret_cast<ZORVobjectStruct*>(sRootException) : nullptr;
}
// The string argument is ignored, as TestBuildString hands out null. The value comes from
// sLastBuilt, which is right as long as the message is the last string built before this call.
bool TestSetPropValueString(ZORVobjectStruct*, char const* property, ZORVstringStruct*) {
  sMessages.push_back(std::string(property) + "=" + sLastBuilt);
  return true;
}
// The exception object is static storage, so there is nothing to release.
void TestUnlockObject(ZORVobjectStruct*) {}
// Writes the line and whether an exception object came with it, for example 4:made or 4:nil.
void TestOnRuntimeError(ZORVobjectStruct*, int32_t line, ZORVobjectStruct* error) {
  sReports.push_back(std::to_string(line) + (error ? ":made" : ":nil"));
}

// The resolver is a member, so it is installed before SetUp runs and removed when the test ends.
// SetUp names the entries needed for the version check and for registering classes; sRegistered is
// emptied because it would otherwise still hold the classes of an earlier test.
class PluginEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resolver.names["ZORVGetQXVersion"] = reinterpret_cast<void*>(&TestVersion);
    resolver.names["ZORVinRuntime"] = reinterpret_cast<void*>(&TestInRuntime);
    resolver.names["RegisterPluginVersion"] = reinterpret_cast<void*>(&TestReportVersion);
    resolver.names["PluginRegisterClass"] = reinterpret_cast<void*>(&TestRegisterClass);
    sRegistered.clear();
  }
  MapResolver resolver;
};

// One host for the gate: the version it reports, whether it says it is a running program, and
// whether the classes should then be registered. The name becomes part of the test's name.
struct GateCase {
  double version;
  bool inRuntime;
  bool registered;
  char const* name;
};

// Adds the parameter to the common fixture, so the gate tests and the plain ones share one SetUp.
class VersionGate : public PluginEntryTest, public ::testing::WithParamInterface<GateCase> {};

}  // namespace

// The plug-in reports its own version, 9, to a refused host too; the gate holds back just the
// classes. For such a host the expected list stays empty.
TEST_P(VersionGate, RegistersTheThreeClassesOnlyForACompatibleHost) {
  sVersion = GetParam().version;
  sInRuntime = GetParam().inRuntime;
  ZORVPluginMain(&MapResolver::Answer);
  EXPECT_EQ(sReportedVersion, 9);
  std::vector<std::string> expected;
  if (GetParam().registered)
    expected = {"QxScript", "QxScriptException", "QxScriptAlreadyRunningException"};
  EXPECT_EQ(sRegistered, expected);
  if (GetParam().registered) {
    // The mask picks out a single bit, so other flags of the class may change without breaking
    // this.
    EXPECT_EQ(gQxScriptClass.flags & 4u, 4u) << "console-safe";
  }
}

// The pairs sit on either side of each limit: 2007.04 passes and 2007.03 fails in a running
// program, 5.9 passes and 5.89 fails in the IDE. Not-a-number compares false with every limit, so
// a gate that merely refused versions below the limit would let it in.
INSTANTIATE_TEST_SUITE_P(Versions, VersionGate,
                         ::testing::Values(GateCase{2007.04, true, true, "v2007_04_runtime"},
                                           GateCase{2007.03, true, false, "v2007_03_runtime"},
                                           GateCase{5.9, false, true, "v5_9_ide"},
                                           GateCase{5.89, false, false, "v5_89_ide"},
                                           GateCase{std::numeric_limits<double>::quiet_NaN(), false, false,
                                                    "not_a_number"},
                                           GateCase{0.0, false, false, "no_version_service"}),
                         [](::testing::TestParamInfo<GateCase> const& info) {
                           // A gtest name cannot hold a dot, hence v5_9 for 5.9.
                           return std::string(info.param.name);
                         });

// Two questions go unanswered and leave the slot null, so the third call asks again and gets the
// address. The fourth is served from the slot although the name is gone, which is why the count of
// questions stops at 3.
TEST_F(PluginEntryTest, AForwarderAsksUntilTheHostAnswersThenKeepsTheAddress) {
  void* slot = nullptr;
  EXPECT_EQ(ResolveHostEntry(slot, "ZORVBuildString"), nullptr);
  EXPECT_EQ(ResolveHostEntry(slot, "ZORVBuildString"), nullptr);
  EXPECT_EQ(std::count(resolver.asked.begin(), resolver.asked.end(), "ZORVBuildString"), 2);
  resolver.names["ZORVBuildString"] = reinterpret_cast<void*>(&TestBuildString);
  EXPECT_EQ(ResolveHostEntry(slot, "ZORVBuildString"), reinterpret_cast<void*>(&TestBuildString));
  resolver.names.erase("ZORVBuildString");
  EXPECT_EQ(ResolveHostEntry(slot, "ZORVBuildString"), reinterpret_cast<void*>(&TestBuildString));
  EXPECT_EQ(std::count(resolver.asked.begin(), resolver.asked.end(), "ZORVBuildString"), 3);
  // The forwarder itself calls what the host answers, with its own arguments.
  resolver.names["ZORVBuildString"] = reinterpret_cast<void*>(&TestBuildString);
  // The forwarder cannot see the local slot, so the name had to be put back for it. The counter
  // runs over the whole binary and starts again at 0, so two calls must give 2.
  sBuilt = 0;
  ZORVBuildString("a", 1);
  ZORVBuildString("b", 1);
  EXPECT_EQ(sBuilt, 2);
  // The defaults of forwarders the host never answers.
  EXPECT_EQ(ZORVGetStackLimit(), 0u);
  EXPECT_FALSE(ZORVGetClassMethod(nullptr, 0, nullptr, nullptr));
  // X is a class TestNewInstance does not know either, so null is also right if another test has
  // already given this forwarder that function.
  EXPECT_EQ(ZORVnewInstance("X"), nullptr);
}

TEST_F(PluginEntryTest, EventLookUpsHandTheHostTheEventWord) {
  resolver.names["GetEventInstance"] = reinterpret_cast<void*>(&TestEventInstance);
  sEventWords.clear();
  // Numbering the words from 0x100 makes each recorded word show the index of its event: Print
  // looks up 0x101, Input 0x100 and CompilerError 0x102.
  for (uint32_t i = 0; i < gQxScriptClass.eventCount; ++i) gQxScriptClass.events[i].eventWord = 0x100 + i;
  QXInterpreter interpreter;
  uint32_t object[4] = {};
  interpreter.SetOwner(reinterpret_cast<ZORVobjectStruct*>(object));
  // With offset 0 the script's data starts at the object's first word, so object[0] below is
  // State.
  gQxScriptClass.dataOffset = 0;
  interpreter.Print("x", 1);
  // Starts at 7 so that the 0 below proves Input sets the length even when no handler answers.
  unsigned long length = 7;
  EXPECT_EQ(interpreter.Input("?", 1, &length), nullptr);
  EXPECT_EQ(length, 0u);
  interpreter.CompilerError(kSyntaxError, 4);
  EXPECT_EQ(sEventWords, (std::vector<uint32_t>{0x101, 0x100, 0x102}));
  EXPECT_EQ(object[0], 3u) << "an error sets State 3 even without a handler";
}

// A host without the built-in class of an error gets an object of its root
// class, whose Message names the class meant (or the script's own).
TEST_F(PluginEntryTest, AHostWithoutTheErrorsClassGetsItsRootClassNamingIt) {
  resolver.names["GetEventInstance"] = reinterpret_cast<void*>(&TestEventInstance);
  resolver.names["PluginNewInstance"] = reinterpret_cast<void*>(&TestNewInstance);
  resolver.names["ZORVSetPropValueString"] = reinterpret_cast<void*>(&TestSetPropValueString);
  resolver.names["ZORVBuildString"] = reinterpret_cast<void*>(&TestBuildString);
  resolver.names["ZORVUnlockObject"] = reinterpret_cast<void*>(&TestUnlockObject);
  for (uint32_t i = 0; i < gQxScriptClass.eventCount; ++i) gQxScriptClass.events[i].eventWord = 0x100 + i;
  // Just the run-time error event gets a handler, since its reports are what this test reads.
  sHandlers[0x100 + kRuntimeErrorEvent] = reinterpret_cast<void*>(&TestOnRuntimeError);
  QXInterpreter interpreter;
  uint32_t object[4] = {};
  interpreter.SetOwner(reinterpret_cast<ZORVobjectStruct*>(object));
  gQxScriptClass.dataOffset = 0;
  sAskedClasses.clear(), sMessages.clear(), sReports.clear();
  // NilObjectException is asked for and not found, then the root class, whose Message gets the
  // missing name. For Oops the class asked for is the built-in one of the error code,
  // IllegalCastException, while Message carries the script's own name. RuntimeException is found
  // at once and needs no Message. That makes five questions, two messages and three reports.
  interpreter.ScriptException(kRuntimeErrorNilObject, 4, "NilObjectException");
  interpreter.ScriptException(kRuntimeErrorIllegalCast, 5, "Oops");
  interpreter.ScriptException(kRuntimeErrorUnhandledException, 6, "RuntimeException");
  // The table of handlers is shared by the tests, and others count on finding it empty.
  sHandlers.clear();
  EXPECT_EQ(sAskedClasses, (std::vector<std::string>{"NilObjectException", "RuntimeException", "IllegalCastException",
                                                     "RuntimeException", "RuntimeException"}));
  EXPECT_EQ(sMessages, (std::vector<std::string>{"Message=NilObjectException", "Message=Oops"}));
  EXPECT_EQ(sReports, (std::vector<std::string>{"4:made", "5:made", "6:made"}));
  EXPECT_EQ(object[0], 3u);
}

TEST_F(PluginEntryTest, OlderHostsGetTwelveByteMethodRecords) {
  sVersion = 5.0;
  // The callbacks 1 and 2 are mere markers to be found again in the converted records. The host
  // here notes the class name and does not call them.
  ZORVmethodDefinition methods[2] = {{reinterpret_cast<void*>(1), 0, "A()", 4},
                                     {reinterpret_cast<void*>(2), 0, "B()", 4}};
  ZORVclassDefinition definition{};
  definition.name = "Old";
  definition.methods = methods;
  definition.methodCount = 2;
  ZORVRegisterClass(&definition);
  EXPECT_EQ(sRegistered, std::vector<std::string>{"Old"});
  // Registering puts a new array of short records into the definition and leaves the caller's
  // array alone.
  EXPECT_NE(definition.methods, methods);
  auto* old = reinterpret_cast<ZORVoldMethodDefinition*>(definition.methods);
  // The second record is the one to check: its place depends on the record size, so a wrong size
  // would show here, while the first could look right regardless.
  EXPECT_EQ(old[1].callback, reinterpret_cast<void*>(2));
  EXPECT_STREQ(old[1].declaration, "B()");
  std::free(old);  // the host would keep it for the rest of the process
}

TEST_F(PluginEntryTest, BuiltInsWithoutAHostEntryStayUndeclaredAndSignIsTheEngines) {
  int abs = 0;
  // Any address that is not null counts as an answer. This one is stored as the entry of Abs and
  // must not be called.
  resolver.names["RuntimeAbs"] = &abs;
  QxScriptData data{};
  QXInterpreter interpreter;
  data.mInterpreter = &interpreter;
  QxScriptInstallRuntime(&data);
  // Abs is the one built-in the host answers, and Sign comes from the engine itself, so two are
  // declared. ASSERT, because both are read by index below.
  ASSERT_EQ(interpreter.HostMethods().size(), 2u);
  EXPECT_STREQ(interpreter.HostMethods()[0].declaration.CString(), "Function Abs(val As Double) As Double");
  HostMethod const& sign = interpreter.HostMethods()[1];
  EXPECT_STREQ(sign.declaration.CString(), "Function Sign(val As Double) As Double");
  // Sign's entry is a real function of the engine and can be called directly. It returns -1, 0 or
  // 1 as a double, and the host is not even asked for RuntimeSign.
  auto fn = reinterpret_cast<double (*)(double)>(sign.entry);
  EXPECT_EQ(fn(-3.5), -1.0);
  EXPECT_EQ(fn(0.0), 0.0);
  EXPECT_EQ(fn(2e9), 1.0);
  EXPECT_EQ(std::count(resolver.asked.begin(), resolver.asked.end(), "RuntimeSign"), 0);
}
