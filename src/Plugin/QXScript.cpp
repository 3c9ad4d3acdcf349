// The host script class: records, callbacks, the built-in functions, the
// context object's members, and the plug-in entry.
#include "Plugin/QXScript.h"

#include <cmath>
#include <cstring>

#include "Plugin/QXInterpreter.h"
#include "Universal/TextEncodingUtil.h"

namespace {

constexpr uint32_t kRecordVersion = 9;
constexpr int32_t kPluginInterfaceVersion = 9;

void* Callback(void (*fn)(ZORVobjectStruct*)) { return reinterpret_cast<void*>(fn); }
template <class V>
void* Setter(void (*fn)(ZORVobjectStruct*, long, V)) {
  return reinterpret_cast<void*>(fn);
}

// The numbers 0, 4 and 12 are the offsets of mState, mSource and mContext in QxScriptData with
// 4-byte pointers. Offset 8 is mInterpreter, which is not offered as a property. Moving a field
// means changing these as well.
ZORVpropertyDefinition sProperties[] = {
    {0, "State", "Integer", 6, kDirectAccess, kDirectAccess, 0, {0, 0, 0}},
    {0, "Source", "String", 4, kDirectAccess, Setter(QxScriptSetSource), 4, {0, 0, 0}},
    {0, "Context", "Object", 6, kDirectAccess, Setter(QxScriptSetContext), 12, {0, 0, 0}},
};

ZORVmethodDefinition sMethods[] = {
    {Callback(QxScriptRun), 0, "Run()", 4},
    {Callback(QxScriptReset), 0, "Reset()", 4},
    {Callback(QxScriptPrecompile), 0, "Precompile()", 4},
};

// The order must match QxScriptEvent, because Handler uses those values as indexes into this
// array.
ZORVeventDefinition sEvents[] = {
    {"Input(prompt As String) As String", 0},
    {"Print(msg As String)", 0},
    {"CompilerError(line As Integer, errorNumber As Integer, errorMsg As String)", 0},
    {"RuntimeError(line As Integer, error As RuntimeException)", 0},
};

ZORVclassDefinition ClassRecord(char const* name, char const* superName) {
  // Value initialisation zeroes the record, so the members a class does not set, such as the
  // exception classes' event list, stay null or 0.
  ZORVclassDefinition d{};
  d.version = kRecordVersion;
  d.name = name;
  d.superName = superName;
  return d;
}

ZORVclassDefinition ScriptClassRecord() {
  ZORVclassDefinition d = ClassRecord("QxScript", nullptr);
  d.dataSize = sizeof(QxScriptData);
  d.constructor = QxScriptInitializer;
  d.destructor = QxScriptFinalizer;
  d.properties = sProperties;
  // The three counts are written by hand and must follow the lengths of the arrays above;
  // eventCount is also the bound that Handler checks.
  d.propertyCount = 3;
  d.methods = sMethods;
  d.methodCount = 3;
  d.events = sEvents;
  d.eventCount = 4;
  return d;
}

// Sign's declaration says Double; the runtime's RuntimeSign answers an Integer.
double BuiltinSign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// RuntimeSign is answered here with the Double version; other names go to the host's Resolver. A
// null entry makes QxScriptInstallRuntime leave that function out, so scripts never see it.
void* BuiltinEntry(char const* entryName) {
  if (std::strcmp(entryName, "RuntimeSign") == 0) return reinterpret_cast<void*>(&BuiltinSign);
  return Resolver(entryName);
}

// Either sign is enough for the setters to refuse a change: the State field, which the host
// program can write directly, or the engine's own flag.
bool IsRunning(QxScriptData const* data) {
  return data->mState == kStateRunning || (data->mInterpreter && data->mInterpreter->IsRunning());
}

// The host may drop its last reference to the object from one of the
// object's own event handlers: the object (and with it the engine on the
// stack) stays until the outermost call that raised the event returns.
class CallLock {
 public:
  explicit CallLock(ZORVobjectStruct* object) : mObject(object) { ZORVLockObject(object); }
  ~CallLock() { ZORVUnlockObject(mObject); }
  // Copying is ruled out because a second destructor would release a lock that was taken once.
  CallLock(CallLock const&) = delete;
  CallLock& operator=(CallLock const&) = delete;

 private:
  ZORVobjectStruct* mObject;
};

// A member the host marks private is not offered (case ignored).
bool MarkedPrivate(string const& declaration) { return left(declaration, 8) == "Private "; }

// Offers the context's members to scripts as callbacks. The methods are registered with
// isContextMethod true, so the engine fills their first parameter with the context. A declaration
// string is unlocked even when its member is skipped.
void RegisterContextMembers(QXInterpreter* interpreter, ZORVobjectStruct* context) {
  void* classRef = context->classRef;
  if (!classRef) return;
  int32_t methods = ZORVCountClassMethods(classRef);
  for (int32_t i = 0; i < methods; ++i) {
    void* entry = nullptr;
    ZORVstringStruct* declaration = nullptr;
    if (ZORVGetClassMethod(classRef, uint32_t(i), &entry, &declaration)) {
      string text = ZORVstringToString(declaration);
      if (entry && !MarkedPrivate(text)) interpreter->RegisterHostMethod(entry, true, text.CString());
    }
    if (declaration) ZORVUnlockString(declaration);
  }
  int32_t properties = ZORVCountClassProperties(classRef);
  for (int32_t i = 0; i < properties; ++i) {
    void* getter = nullptr;
    void* setter = nullptr;
    long parameter = 0;
    ZORVstringStruct* declaration = nullptr;
    if (ZORVGetClassProperty(classRef, uint32_t(i), &getter, &setter, &parameter, &declaration)) {
      string text = ZORVstringToString(declaration);
      // A direct field is the host's to read and write: no code for a script to call.
      if (getter == kDirectAccess) getter = nullptr;
      if (setter == kDirectAccess) setter = nullptr;
      // A property with two direct accessors is registered with two nulls, and EncodeHostCallbacks
      // then makes no accessor method for it.
      if (!MarkedPrivate(text)) interpreter->RegisterHostProperty(getter, setter, parameter, text.CString());
    }
    if (declaration) ZORVUnlockString(declaration);
  }
}

}  // namespace

ZORVclassDefinition gQxScriptClass = ScriptClassRecord();
ZORVclassDefinition gQxScriptExceptionClass = ClassRecord("QxScriptException", "RuntimeException");
ZORVclassDefinition gQxScriptAlreadyRunningExceptionClass =
    ClassRecord("QxScriptAlreadyRunningException", "QxScriptException");

QxScriptData* ScriptData(ZORVobjectStruct* object) {
  return static_cast<QxScriptData*>(ZORVGetClassData(object, &gQxScriptClass));
}

string ZORVstringToString(ZORVstringStruct* hostString) {
  if (!hostString) return string();
  string s;
  s.ConstructFromBuffer(ZORVstringStruct::CString(hostString), ZORVstringStruct::Length(hostString));
  if (s.Length() > 0) s.SetEncoding(ZORVGetStringEncoding(hostString));
  return s;
}

// If the host cannot make the exception, nothing is raised; the callers return without doing their
// work in both cases.
void ThrowScriptRunningException() {
  ZORVobjectStruct* exception = ZORVnewInstance("QxScriptAlreadyRunningException");
  if (!exception) return;
  ZORVRaiseException(exception);
  // The host keeps its own reference to what it raised.
  ZORVUnlockObject(exception);
}

void QxScriptInstallRuntime(QxScriptData* data) {
  QXInterpreter* interpreter = data->mInterpreter;
// Each row of the .def file expands to one lookup and, if an entry is found, one registration.
// isContextMethod is false, so no parameter of a built-in is filled in.
#define QX_BUILTIN(declaration, entryName)                                   \
  if (void* entry = BuiltinEntry(entryName)) interpreter->RegisterHostMethod(entry, false, declaration);
#include "Plugin/QXScriptBuiltins.def"
#undef QX_BUILTIN
}

void QxScriptInitializer(ZORVobjectStruct* object) {
  QxScriptData* data = ScriptData(object);
  data->mState = kStateIdle;
  data->mSource = nullptr;
  data->mContext = nullptr;
  // The engine must exist before QxScriptInstallRuntime, which registers the built-ins through
  // data->mInterpreter.
  data->mInterpreter = new QXInterpreter();
  data->mInterpreter->SetOwner(object);
  QxScriptInstallRuntime(data);
}

void QxScriptFinalizer(ZORVobjectStruct* object) {
  QxScriptData* data = ScriptData(object);
  if (data->mSource) ZORVUnlockString(data->mSource);
  data->mSource = nullptr;
  // A script that is still running keeps its engine: its code is on the stack.
  if (data->mInterpreter && !data->mInterpreter->IsRunning()) delete data->mInterpreter;
  data->mInterpreter = nullptr;
  if (data->mContext) ZORVUnlockObject(data->mContext);
  data->mContext = nullptr;
}

// Only State changes. The source, the context and a compiled program stay, so the next Run can
// start without compiling.
void QxScriptReset(ZORVobjectStruct* object) { ScriptData(object)->mState = kStateIdle; }

void QxScriptRun(ZORVobjectStruct* object) {
  CallLock lock(object);
  QxScriptData* data = ScriptData(object);
  if (!data->mInterpreter) return;
  // The engine's own flag decides, not the State a program may have written.
  if (data->mInterpreter->IsRunning() || QXScriptInterface::CompileInProgress()) {
    ThrowScriptRunningException();
    return;
  }
  // State is Running before the engine starts, so an error event can replace it with Error.
  // Whatever else was written meanwhile is kept, and only an untouched Running becomes Done. With
  // no source set, nothing compiles, no event is raised and State ends as Done.
  data->mState = kStateRunning;
  data->mInterpreter->Run();
  if (data->mState == kStateRunning) data->mState = kStateDone;
}

void QxScriptPrecompile(ZORVobjectStruct* object) {
  CallLock lock(object);
  QxScriptData* data = ScriptData(object);
  // State is left alone on success; a compile or link error sets it to Error. The engine itself
  // raises the already-running exception.
  if (data->mInterpreter) data->mInterpreter->Precompile();
}

void QxScriptSetSource(ZORVobjectStruct* object, long, ZORVstringStruct* value) {
  QxScriptData* data = ScriptData(object);
  if (!data->mInterpreter || IsRunning(data)) {
    ThrowScriptRunningException();
    return;
  }
  data->mState = kStateIdle;
  if (data->mSource) ZORVUnlockString(data->mSource);
  // mSource keeps the converted text for the host to read back, while the engine copies the bytes
  // into its own body and does not depend on this string afterwards.
  data->mSource = value ? ZORVConvertString(value, kEncodingUTF8) : nullptr;
  data->mInterpreter->SetSource(ZORVstringStruct::CString(data->mSource),
                                ZORVstringStruct::Length(data->mSource));
}

void QxScriptSetContext(ZORVobjectStruct* object, long, ZORVobjectStruct* value) {
  QxScriptData* data = ScriptData(object);
  if (!data->mInterpreter || IsRunning(data)) {
    ThrowScriptRunningException();
    return;
  }
  // Setting the same context again returns early, which keeps the compiled program and the
  // registered callbacks.
  if (value == data->mContext) return;
  // The new context is locked before the old one is unlocked, so the swap never leaves the field
  // on an object without a lock.
  if (value) ZORVLockObject(value);
  if (data->mContext) ZORVUnlockObject(data->mContext);
  data->mContext = value;
  QXInterpreter* interpreter = data->mInterpreter;
  interpreter->SetContext(value);
  // Clearing drops the built-ins together with the old context's members, so the built-ins are
  // installed again before the new members are added. A null context leaves just the built-ins.
  interpreter->ClearHostCallbacks();
  QxScriptInstallRuntime(data);
  if (value) RegisterContextMembers(interpreter, value);
}

void PluginEntry() {
  double version = ZORVGetQXVersion();
  // A version from 2007.04 up is accepted anywhere, and one from 5.9 up only where ZORVinRuntime
  // is false. So 5.9 passes when it is false, but 2006.01 is refused when it is true.
  bool compatible = version >= 2007.04 || (!ZORVinRuntime() && ZORVGetQXVersion() >= 5.9);
  if (!compatible) return;
  // A base class stands before the class that names it as its super, so the host meets
  // QxScriptException before QxScriptAlreadyRunningException.
  ZORVclassDefinition* classes[] = {&gQxScriptClass, &gQxScriptExceptionClass,
                                    &gQxScriptAlreadyRunningExceptionClass};
  for (ZORVclassDefinition* c : classes) SetClassConsoleSafe(c);
  for (ZORVclassDefinition* c : classes) ZORVRegisterClass(c);
}

extern "C" void ZORVPluginMain(ZORVResolverFunction resolver) {
  // The resolver is stored before Resolver is first called below. The version report is optional:
  // a host that does not answer the name is not told, and registration goes on.
  SetResolver(resolver);
  using VersionFn = void (*)(int32_t);
  if (VersionFn report = reinterpret_cast<VersionFn>(Resolver("RegisterPluginVersion")))
    report(kPluginInterfaceVersion);
  PluginEntry();
}
