// Object model: class records and inheritance, creation and initializers,
// reference counting, destructors with resurrection, the condemned list,
// weak references, class tests, casts and interface look-up.
#include "Common/ObjectModel/RuntimeObjectFoundation.h"

#include <gtest/gtest.h>

#include <climits>

#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/AssertCapture.h"
#include "Common/CdeclCall.h"
#include "Common/ObjectModel/ObjectModelFixture.h"

using namespace object_model_test;

namespace {

// Calls made by class functions, as "<kind><tag>" with the tag in the
// object's first field word.
std::vector<std::string> gLog;

int32_t& Field(RuntimeObject* obj, int k = 0) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(obj) + 24)[k];
}
RuntimeObject*& ObjectField(RuntimeObject* obj, int k) {
  return reinterpret_cast<RuntimeObject**>(reinterpret_cast<char*>(obj) + 24)[k];
}

void LogAs(char const* kind, RuntimeObject* obj) { gLog.push_back(kind + std::to_string(Field(obj))); }

void InitA(RuntimeObject* obj) { gLog.push_back("initA"); Field(obj) = 7; }
void InitB(RuntimeObject* obj) { gLog.push_back("initB"); Field(obj) *= 10; }
void DtorA(RuntimeObject* obj) { LogAs("dtorA", obj); }
void DtorB(RuntimeObject* obj) { LogAs("dtorB", obj); }
void ExitA(RuntimeObject* obj) { LogAs("exitA", obj); }
void ExitB(RuntimeObject* obj) { LogAs("exitB", obj); }
void Monitor(RuntimeObject* obj) { LogAs("gone", obj); }

// A destructor that stores Self in a global the first time it runs.
RuntimeObject* gKeeper = nullptr;
int gResurrections = 0;
void ResurrectingDtor(RuntimeObject* obj) {
  gLog.push_back("dtorB");
  if (gResurrections-- > 0) {
    RuntimeLockObject(obj);
    gKeeper = obj;
  }
}

// Exit function of list nodes: fields 1 and 2 hold objects; a teardown
// that runs inside another shows up as depth 2.
int gDepth = 0, gMaxDepth = 0;
void NodeExit(RuntimeObject* obj) {
  gLog.push_back("exit" + std::to_string(Field(obj)));
  ++gDepth;
  if (gDepth > gMaxDepth) gMaxDepth = gDepth;
  RuntimeUnlockObject(ObjectField(obj, 1));
  RuntimeUnlockObject(ObjectField(obj, 2));
  --gDepth;
}
void NodeDtor(RuntimeObject* obj) { gLog.push_back("dtor" + std::to_string(Field(obj))); }

class ObjectTest : public ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    gLog.clear();
    gKeeper = nullptr;
    gResurrections = 0;
    gDepth = gMaxDepth = 0;
  }
  void TearDown() override {
    SetObjectDestructionMonitor(nullptr);
    ObjectModelTest::TearDown();
  }
};

TEST_F(ObjectTest, NewClassLaysOutTablesAndInheritsEntries) {
  RuntimeClass* base = RuntimeNewClass(nullptr, 2, 1, 1, 2, 1);
  ASSERT_NE(base, nullptr);
  char* rec = reinterpret_cast<char*>(base);
  EXPECT_EQ(reinterpret_cast<char*>(base->methods.entries), rec + 68 + 12);
  EXPECT_EQ(reinterpret_cast<char*>(base->events.entries), rec + 68 + 12 + 16);
  EXPECT_EQ(reinterpret_cast<char*>(base->sharedMethods.entries), rec + 68 + 12 + 16 + 8);
  EXPECT_EQ(reinterpret_cast<char*>(base->properties.entries), rec + 68 + 12 + 16 + 8 + 16);
  EXPECT_EQ(base->interfaceCount, 1);
  EXPECT_EQ(GetClassListHead(), base);
  int dummy[8];
  base->methods.entries[0].code = &dummy[0];
  base->methods.entries[1].code = &dummy[1];
  ClassInterfaces(base)[0] = {reinterpret_cast<RuntimeClass*>(&dummy[2]), 3,
                              reinterpret_cast<RuntimeMethodEntry*>(&dummy[3])};
  base->events.entries[0].handler = &dummy[4];
  base->sharedMethods.entries[0].code = &dummy[5];
  base->sharedMethods.entries[1].code = &dummy[6];
  base->properties.entries[0] = {nullptr, 28, reinterpret_cast<void*>(1), &dummy[7]};

  // One shared-method slot: only the first of the base's two fits.
  RuntimeClass* derived = RuntimeNewClass(base, 3, 2, 1, 1, 2);
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->base, base);
  EXPECT_EQ(derived->nextClass, base);
  EXPECT_EQ(GetClassListHead(), derived);
  EXPECT_EQ(derived->methods.count, 3);
  EXPECT_EQ(derived->methods.entries[0].code, &dummy[0]);
  EXPECT_EQ(derived->methods.entries[1].code, &dummy[1]);
  EXPECT_EQ(derived->methods.entries[2].code, nullptr);
  EXPECT_EQ(ClassInterfaces(derived)[0].interfaceClass, ClassInterfaces(base)[0].interfaceClass);
  EXPECT_EQ(ClassInterfaces(derived)[0].methodCount, 3);
  EXPECT_EQ(ClassInterfaces(derived)[1].interfaceClass, nullptr);
  EXPECT_EQ(derived->events.entries[0].handler, &dummy[4]);
  EXPECT_EQ(derived->sharedMethods.entries[0].code, &dummy[5]);
  EXPECT_EQ(derived->properties.entries[0].offset, 28);
  EXPECT_EQ(derived->properties.entries[0].setter, &dummy[7]);
  EXPECT_EQ(derived->properties.entries[1].name, nullptr);
  // The derived tables follow its own interface area, not the base's.
  EXPECT_EQ(reinterpret_cast<char*>(derived->methods.entries),
            reinterpret_cast<char*>(derived) + 68 + 24);
}

TEST_F(ObjectTest, DerivedRecordWithFewerEntriesThanItsBaseIsABrokenInvariant) {
  RuntimeClass* base = RuntimeNewClass(nullptr, 2, 2, 2, 0, 2);
  struct Case {
    int32_t m, i, e, p;
    int line;
  } const cases[] = {{1, 2, 2, 2, 177}, {2, 1, 2, 2, 179}, {2, 2, 1, 2, 181}, {2, 2, 2, 1, 193}};
  for (Case const& c : cases) {
    AssertCapture capture;
    try {
      RuntimeNewClass(base, c.m, c.i, c.e, 0, c.p);
      ADD_FAILURE() << "no assertion for line " << c.line;
    } catch (AssertionFired const& fired) {
      EXPECT_EQ(fired.line, c.line);
      EXPECT_EQ(fired.file, "RuntimeObjectFoundation");
    }
  }
  EXPECT_EQ(GetClassListHead(), base);
}

TEST_F(ObjectTest, RecordTooLargeToAllocateRaisesNilObject) {
  EXPECT_EQ(RuntimeNewClass(nullptr, 0x10000000, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(UnhandledClasses(), std::vector<RuntimeClass*>{&NilObjectClass()});
  EXPECT_EQ(RuntimeNewVtable(0x10000000), nullptr);
  EXPECT_EQ(UnhandledLog().size(), 2u);
}

TEST_F(ObjectTest, NewVtableSizesByCount) {
  EXPECT_EQ(RuntimeNewVtable(0), nullptr);
  EXPECT_EQ(RuntimeNewVtable(-3), nullptr);
  RuntimeMethodEntry* t = RuntimeNewVtable(4);
  ASSERT_NE(t, nullptr);
  t[3].code = nullptr;  // the whole table is writable
  ASSERT_NE(RuntimeNewVtable(1), nullptr);
  EXPECT_EQ(CountRuntimeVtables(), 2);
  FreeRuntimeVtables();  // the runtime owns them
  EXPECT_EQ(CountRuntimeVtables(), 0);
  EXPECT_TRUE(UnhandledLog().empty());
}

TEST_F(ObjectTest, RegisterClassLinksAtHeadAndRefusesNil) {
  RuntimeClass statics{};
  RuntimeClass* first = MakeClass(nullptr, 0);
  RuntimeRegisterClass(&statics);
  EXPECT_EQ(GetClassListHead(), &statics);
  EXPECT_EQ(statics.nextClass, first);
  SetClassListHead(first);  // the static record is not ours to free
  AssertCapture capture;
  EXPECT_THROW(RuntimeRegisterClass(nullptr), AssertionFired);
}

TEST_F(ObjectTest, ShutdownLeavesRegisteredRecordsAlone) {
  // Static records between made ones: freeing one would hit memory that is
  // not the heap's.
  static RuntimeClass statics[2]{};
  RuntimeRegisterClass(&statics[0]);
  RuntimeClass* made = MakeClass(nullptr, 0);
  RuntimeRegisterClass(&statics[1]);
  EXPECT_EQ(statics[1].nextClass, made);
  FreeClassList();
  EXPECT_EQ(GetClassListHead(), nullptr);
  // A later run starts with nothing remembered: its made records are freed.
  MakeClass(nullptr, 0);
  FreeClassList();
  EXPECT_EQ(GetClassListHead(), nullptr);
}

TEST_F(ObjectTest, NewObjectFillsHeaderAndRunsInitializersRootFirst) {
  RuntimeClass* a = MakeClass(nullptr, 8, 1, 0, 1);
  RuntimeClass* b = MakeClass(a, 8, 2, 0, 1);
  a->initFunction = InitA;
  b->initFunction = InitB;
  int32_t before = CountAllocatedObjects();
  // Called as generated code calls it.
  RuntimeObject* obj = reinterpret_cast<RuntimeObject*>(
      cdecl_call::Eax(reinterpret_cast<void const*>(&RuntimeNewObject), b));
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(CountAllocatedObjects(), before + 1);
  EXPECT_EQ(obj->vtable, b->methods.entries);
  EXPECT_EQ(obj->objectClass, b);
  EXPECT_EQ(obj->eventTable, b->events.entries);
  EXPECT_EQ(obj->refCount, 1);
  EXPECT_EQ(GetActiveObjectListHead(), obj);
  EXPECT_EQ(obj->prevObject, nullptr);
  EXPECT_EQ(gLog, (std::vector<std::string>{"initA", "initB"}));
  EXPECT_EQ(Field(obj, 0), 70);
  EXPECT_EQ(Field(obj, 1), 0);
  RuntimeUnlockObject(obj);
  EXPECT_EQ(CountAllocatedObjects(), before);
}

TEST_F(ObjectTest, NewObjectOfNilClassRaisesAndOfInterfaceAsserts) {
  EXPECT_EQ(RuntimeNewObject(nullptr), nullptr);
  EXPECT_EQ(UnhandledClasses(), std::vector<RuntimeClass*>{&NilObjectClass()});
  RuntimeClass* iface = MakeInterface(nullptr, 1);
  AssertCapture capture;
  try {
    RuntimeNewObject(iface);
    ADD_FAILURE() << "an interface was instantiated";
  } catch (AssertionFired const& fired) {
    EXPECT_EQ(fired.line, 282);
  }
}

// A record whose size wrapped past 2 GiB (or lost its header) cannot be had
// either: the same catchable exception, never a failed assertion.
TEST_F(ObjectTest, InstanceSizeBelowTheHeaderRaisesNilObject) {
  for (int32_t size : {INT32_MIN + 23, -1, 0, 23}) {
    SCOPED_TRACE(size);
    RuntimeClass* broken = MakeClass(nullptr, 0);
    broken->instanceSize = size;
    size_t before = UnhandledLog().size();
    EXPECT_EQ(RuntimeNewObject(broken), nullptr);
    ASSERT_EQ(UnhandledLog().size(), before + 1);
    EXPECT_EQ(UnhandledLog().back().cls, &NilObjectClass());
  }
}

TEST_F(ObjectTest, FailedInstanceAllocationRaisesNilObjectOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator aborts on a 2 GB request instead of failing";
#endif
  // A 32-bit process may well get 2 GB; a 1 GB address-space limit makes sure it cannot.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 1u << 30;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &low), 0);
  struct Restore {
    rlimit r;
    ~Restore() { setrlimit(RLIMIT_AS, &r); }
  } restore{saved};
  RuntimeClass* huge = MakeClass(nullptr, 0x7FFFFF00);
  EXPECT_EQ(RuntimeNewObject(huge), nullptr);
  EXPECT_EQ(UnhandledClasses(), std::vector<RuntimeClass*>{&NilObjectClass()});
  // When the nil-object exception itself cannot be made, nothing recurses.
  RuntimeClass savedClass = NilObjectClass();
  NilObjectClass().instanceSize = 0x7FFFFF00;
  EXPECT_EQ(RuntimeNewObject(huge), nullptr);
  NilObjectClass() = savedClass;
  EXPECT_EQ(UnhandledLog().size(), 1u);
}

TEST_F(ObjectTest, LockingFollowsTheCountAndIgnoresNilAndTheDying) {
  RuntimeClass* c = MakeClass(nullptr, 4);
  RuntimeObject* obj = RuntimeNewObject(c);
  RuntimeLockObject(nullptr);
  RuntimeUnlockObject(nullptr);
  RuntimeLockObject(obj);
  EXPECT_EQ(obj->refCount, 2);
  RuntimeLockUnlockObjects(obj, obj);
  EXPECT_EQ(obj->refCount, 2);
  RuntimeObject* other = RuntimeNewObject(c);
  RuntimeLockUnlockObjects(other, obj);  // other 2, obj 1
  EXPECT_EQ(other->refCount, 2);
  EXPECT_EQ(obj->refCount, 1);
  RuntimeLockUnlockObjects(nullptr, other);
  EXPECT_EQ(other->refCount, 1);
  // A count of 0 marks an object being torn down: left alone.
  obj->refCount = 0;
  RuntimeLockObject(obj);
  RuntimeUnlockObject(obj);
  EXPECT_EQ(obj->refCount, 0);
  obj->refCount = 1;
  RuntimeUnlockObject(obj);
  RuntimeUnlockObject(other);
}

TEST_F(ObjectTest, DestructionRunsDestructorsThenExitFunctionsThenMonitor) {
  RuntimeClass* a = MakeClass(nullptr, 4);
  RuntimeClass* b = MakeClass(a, 4);
  a->destructorFunction = DtorA;
  b->destructorFunction = DtorB;
  a->exitFunction = ExitA;
  b->exitFunction = ExitB;
  SetObjectDestructionMonitor(Monitor);
  RuntimeObject* obj = RuntimeNewObject(b);
  Field(obj) = 5;
  RuntimeLockObject(obj);
  RuntimeUnlockObject(obj);
  EXPECT_TRUE(gLog.empty());
  RuntimeUnlockObject(obj);
  EXPECT_EQ(gLog, (std::vector<std::string>{"dtorB5", "dtorA5", "exitB5", "exitA5", "gone5"}));
}

TEST_F(ObjectTest, ResurrectingDestructorKeepsObjectAndSkipsBaseDestructors) {
  RuntimeClass* a = MakeClass(nullptr, 4);
  RuntimeClass* b = MakeClass(a, 4);
  a->destructorFunction = DtorA;
  b->destructorFunction = ResurrectingDtor;
  b->exitFunction = ExitB;
  gResurrections = 1;
  RuntimeObject* obj = RuntimeNewObject(b);
  int32_t live = CountAllocatedObjects();
  RuntimeUnlockObject(obj);
  EXPECT_EQ(gKeeper, obj);
  EXPECT_EQ(obj->refCount, 1);
  EXPECT_EQ(CountAllocatedObjects(), live);
  EXPECT_EQ(gLog, std::vector<std::string>{"dtorB"});
  // Clearing the global: the walk starts again at the object's own class.
  gLog.clear();
  RuntimeUnlockObject(gKeeper);
  EXPECT_EQ(gLog, (std::vector<std::string>{"dtorB", "dtorA0", "exitB0"}));
  EXPECT_EQ(CountAllocatedObjects(), live - 1);
}

TEST_F(ObjectTest, LongChainIsTornDownWithoutNestingLastCondemnedFirst) {
  RuntimeClass* node = MakeClass(nullptr, 12);
  node->exitFunction = NodeExit;
  node->destructorFunction = NodeDtor;
  // A long chain: each node holds the next in field 1.
  RuntimeObject* head = nullptr;
  for (int k = 20000; k >= 1; --k) {
    RuntimeObject* n = RuntimeNewObject(node);
    Field(n) = k;
    ObjectField(n, 1) = head;
    head = n;
  }
  RuntimeUnlockObject(head);
  EXPECT_EQ(gMaxDepth, 1) << "a teardown ran inside another";
  ASSERT_EQ(gLog.size(), 40000u);
  EXPECT_EQ(gLog[0], "dtor1");
  EXPECT_EQ(gLog[1], "exit1");
  EXPECT_EQ(gLog[2], "dtor2");  // destructor at once, teardown later
  EXPECT_EQ(gLog[3], "exit2");

  // One node holding two: both condemned, the later one torn down first.
  gLog.clear();
  RuntimeObject* root = RuntimeNewObject(node);
  RuntimeObject* x = RuntimeNewObject(node);
  RuntimeObject* y = RuntimeNewObject(node);
  Field(root) = 1;
  Field(x) = 2;
  Field(y) = 3;
  ObjectField(root, 1) = x;
  ObjectField(root, 2) = y;
  RuntimeUnlockObject(root);
  EXPECT_EQ(gLog, (std::vector<std::string>{"dtor1", "exit1", "dtor2", "dtor3", "exit3", "exit2"}));
}

// What a run leaves held only by itself: a node holding itself, two holding
// each other, three in a ring. Every member's fields are released and its
// memory freed once, and no destructor runs, whatever order the members are
// met in.
TEST_F(ObjectTest, CyclesLeftByARunAreTornDownWithoutDestructors) {
  RuntimeClass* node = MakeClass(nullptr, 12);
  node->exitFunction = NodeExit;
  node->destructorFunction = NodeDtor;
  int32_t live = CountAllocatedObjects();
  for (int size : {1, 2, 3}) {
    SCOPED_TRACE(size);
    gLog.clear();
    std::vector<RuntimeObject*> ring;
    for (int k = 0; k < size; ++k) {
      ring.push_back(RuntimeNewObject(node));
      Field(ring.back()) = k + 1;
    }
    for (int k = 0; k < size; ++k) {
      ObjectField(ring[k], 1) = ring[(k + 1) % size];
      RuntimeLockObject(ring[(k + 1) % size]);
    }
    for (RuntimeObject* member : ring) RuntimeUnlockObject(member);  // the run's own references go
    ReleaseObjectsOfRun(nullptr, 0, nullptr, 0);
    EXPECT_EQ(CountAllocatedObjects(), live);
    EXPECT_EQ(GetActiveObjectListHead(), nullptr);
    ASSERT_EQ(gLog.size(), size_t(size));
    for (std::string const& entry : gLog) EXPECT_EQ(entry.rfind("exit", 0), 0u) << entry;
  }
}

TEST_F(ObjectTest, PrivateEventTableIsReleasedAtTeardown) {
  RuntimeClass* c = MakeClass(nullptr, 0, 0, 0, 2);
  RuntimeObject* obj = RuntimeNewObject(c);
  auto* priv = static_cast<RuntimeEventEntry*>(std::malloc(2 * sizeof(RuntimeEventEntry)));
  string one("Opened"), two("Closed");
  priv[0] = {nullptr, one.ExtractStringStorage()};
  priv[1] = {nullptr, two.ExtractStringStorage()};
  obj->eventTable = priv;
  EXPECT_EQ(priv[0].name->refCount, 2u);
  stringStorage* keep = priv[0].name;
  keep->AddReference();
  RuntimeUnlockObject(obj);  // frees the table; the sanitizer build checks the rest
  EXPECT_EQ(keep->refCount, 2u);  // ours and `one`
  stringStorage::RemoveReference(keep);
}

class WeakRefTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    mWeakClass = MakeClass(nullptr, 12);
    mTargetClass = MakeClass(nullptr, 4);
  }
  RuntimeWeakRef* NewWeakRef() { return reinterpret_cast<RuntimeWeakRef*>(RuntimeNewObject(mWeakClass)); }
  RuntimeClass* mWeakClass = nullptr;
  RuntimeClass* mTargetClass = nullptr;
};

TEST_F(WeakRefTest, ResolvesWhileTargetLivesAndGoesDarkAfter) {
  RuntimeObject* target = RuntimeNewObject(mTargetClass);
  RuntimeWeakRef* a = NewWeakRef();
  RuntimeWeakRef* b = NewWeakRef();
  RegisterWeakRef(a, target);
  RegisterWeakRef(b, target);
  RuntimeObject* got = ResolveWeakRef(a);
  EXPECT_EQ(got, target);
  EXPECT_EQ(target->refCount, 2);
  RuntimeUnlockObject(got);
  RuntimeUnlockObject(target);
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(b->target, nullptr);
  EXPECT_EQ(ResolveWeakRef(a), nullptr);
  EXPECT_EQ(ResolveWeakRef(b), nullptr);
  RuntimeUnlockObject(&a->header);
  RuntimeUnlockObject(&b->header);
}

TEST_F(WeakRefTest, NilTargetReregistrationAndDyingReferences) {
  RuntimeObject* first = RuntimeNewObject(mTargetClass);
  RuntimeObject* second = RuntimeNewObject(mTargetClass);
  RuntimeWeakRef* ref = NewWeakRef();
  RegisterWeakRef(ref, nullptr);
  EXPECT_EQ(ref->target, nullptr);
  UnregisterWeakRef(ref);  // no target: nothing to do
  // Pointing it elsewhere unlinks it first: the list stays sound.
  RegisterWeakRef(ref, first);
  RegisterWeakRef(ref, second);
  RuntimeUnlockObject(first);
  EXPECT_EQ(ref->target, second);
  // A weak reference that dies leaves the list; its target's teardown later
  // must not touch it (the sanitizer build would see that).
  RuntimeUnlockObject(&ref->header);
  RuntimeUnlockObject(second);
  EXPECT_TRUE(UnhandledLog().empty());
  RegisterWeakRef(nullptr, second);
  EXPECT_EQ(ResolveWeakRef(nullptr), nullptr);
  EXPECT_EQ(UnhandledLog().size(), 2u);
}

RuntimeWeakRef* gProbe = nullptr;
RuntimeObject* gResolvedInExit = reinterpret_cast<RuntimeObject*>(1);
void ResolveProbe(RuntimeObject*) { gResolvedInExit = ResolveWeakRef(gProbe); }

TEST_F(WeakRefTest, TargetBeingTornDownResolvesToNil) {
  mTargetClass->exitFunction = ResolveProbe;
  RuntimeObject* target = RuntimeNewObject(mTargetClass);
  gProbe = NewWeakRef();
  RegisterWeakRef(gProbe, target);
  RuntimeUnlockObject(target);
  EXPECT_EQ(gResolvedInExit, nullptr);
  RuntimeUnlockObject(&gProbe->header);
}

class ClassTestsTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    k = MakeInterface(nullptr, 1);
    j = MakeInterface(k, 2);
    other = MakeInterface(nullptr, 1);
    base = MakeClass(nullptr, 0, 0, 2);
    ClassInterfaces(base)[0] = {nullptr, 0, nullptr};  // an empty slot is skipped
    ClassInterfaces(base)[1] = {j, 2, jTable};
    derived = MakeClass(base, 0, 0, 2);
    unrelated = MakeClass(nullptr, 0);
    obj = RuntimeNewObject(derived);
  }
  void TearDown() override {
    RuntimeUnlockObject(obj);
    ObjectTest::TearDown();
  }
  RuntimeMethodEntry jTable[2] = {};
  RuntimeClass *k, *j, *other, *base, *derived, *unrelated;
  RuntimeObject* obj = nullptr;
};

TEST_F(ClassTestsTest, IsaFollowsClassAndInterfaceChains) {
  struct Case {
    RuntimeClass* cls;
    int32_t expected;
  } const cases[] = {{derived, 1}, {base, 1}, {j, 1}, {k, 1}, {unrelated, 0}, {other, 0}, {nullptr, 1}};
  for (Case const& c : cases) EXPECT_EQ(RuntimeObjectIsa(obj, c.cls), c.expected);
  EXPECT_EQ(RuntimeObjectIsa(nullptr, base), 0);
  EXPECT_EQ(RuntimeObjectIsa(nullptr, nullptr), 0);
  EXPECT_EQ(RuntimeClassOf(obj), derived);
  EXPECT_EQ(RuntimeClassOf(nullptr), nullptr);
}

TEST_F(ClassTestsTest, CheckCastHandsOutAReferenceOrRaises) {
  void const* entry = reinterpret_cast<void const*>(&RuntimeCheckCast);
  EXPECT_EQ(cdecl_call::Eax(entry, obj, base), reinterpret_cast<uintptr_t>(obj));
  EXPECT_EQ(obj->refCount, 2);
  EXPECT_EQ(RuntimeCheckCast(obj, nullptr), obj);  // also counted
  EXPECT_EQ(obj->refCount, 3);
  RuntimeUnlockObject(obj);
  RuntimeUnlockObject(obj);
  EXPECT_EQ(RuntimeCheckCast(nullptr, base), nullptr);
  EXPECT_TRUE(UnhandledLog().empty());
  EXPECT_EQ(cdecl_call::Eax(entry, obj, unrelated), 0u);
  EXPECT_EQ(obj->refCount, 1);
  EXPECT_EQ(UnhandledClasses(), std::vector<RuntimeClass*>{&IllegalCastClass()});
}

TEST_F(ClassTestsTest, InterfaceLookupWantsTheExactInterface) {
  EXPECT_EQ(RuntimeLookupInterfaceVtable(obj, j), jTable);
  EXPECT_TRUE(UnhandledLog().empty());
  // K is implemented through J, but the class has no table of its own for it.
  EXPECT_EQ(RuntimeLookupInterfaceVtable(obj, k), nullptr);
  EXPECT_EQ(RuntimeLookupInterfaceVtable(obj, base), nullptr);  // not an interface
  EXPECT_EQ(RuntimeLookupInterfaceVtable(nullptr, j), nullptr);
  EXPECT_EQ(RuntimeLookupInterfaceVtable(obj, nullptr), nullptr);
  EXPECT_EQ(UnhandledClasses(), (std::vector<RuntimeClass*>{&IllegalCastClass(), &IllegalCastClass(),
                                                            &NilObjectClass(), &NilObjectClass()}));
}

}  // namespace
