// The engine object: what a script consists of, its compile (the numbered
// steps of Precompile, one call each, named after the file that implements
// it) and its run.
#include "Plugin/QXScriptInterface.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Compiler/BackEnds/CodeModule.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "Compiler/Miner/HostDeclarationNames.h"
#include "Compiler/Miner/Miner.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/compiler.h"
#include "Universal/assertToDebugStr.h"
#include "Universal/stringset.h"

namespace {

// The compile state (gContext, the lexer and the parser) is process-wide.
bool sCompiling = false;

// Clears the flag on every way out of Precompile. It is a plain flag and not a count, so
// Precompile must test sCompiling before making one.
class CompileInProgressScope {
 public:
  CompileInProgressScope() { sCompiling = true; }
  ~CompileInProgressScope() { sCompiling = false; }
  CompileInProgressScope(CompileInProgressScope const&) = delete;
  CompileInProgressScope& operator=(CompileInProgressScope const&) = delete;
};

// The link name is the entry's address in hexadecimal after an underscore, so two declarations
// with the same entry share one name. That is why the table is asked with HasEntry before an entry
// is added.
string CallbackLinkID(void* entry) { return string("_") + ultohexa((unsigned long)(uintptr_t)entry); }

bool HiddenScope(MemberSymbol const* member) {
  return member->GetScope() == MemberSymbol::kPrivate || member->GetScope() == MemberSymbol::kProtected;
}

// A parameter the compiler fills in and a script cannot pass.
ParameterSymbol* HiddenInt32Parameter(char const* name, long value) {
  ParameterSymbol* parameter = new ParameterSymbol(string(name));
  parameter->SetType(IRDataType(kSInt32Type));
  // The type and the default are both Int32, so the context's address travels as an ordinary
  // integer constant in the generated call.
  parameter->SetDefaultValue(ParameterDefaultValue(IRValue::SInt32(value), IRDataType(kSInt32Type)));
  parameter->SetMode(ParameterSymbol::kDefaultOnly);
  return parameter;
}

// Parameter 0 of a context method is skipped because it is the object itself, whose type would be
// refused; EncodeHostCallbacks later replaces it with an Int32. For other methods the check starts
// at parameter 0.
bool MethodIsContextSafe(MethodSymbol* method, bool isContextMethod) {
  if (TypeNotContextSafe(method->GetReturnType())) return false;
  for (unsigned int i = isContextMethod ? 1 : 0; i < method->CountParameters(); ++i)
    if (TypeNotContextSafe(method->GetParameter(i)->GetType())) return false;
  return true;
}

// An accessor method of a host property: (context, parameter[, value]).
MethodSymbol* PropertyAccessor(PropertySymbol* property, void* entry, bool isSetter,
                               void const* context, long parameter) {
  // Getter and setter both carry the property's name and differ in their shape: a getter has two
  // hidden parameters and a return type, a setter has a third parameter for the assigned value and
  // no return type.
  MethodSymbol* method = new MethodSymbol(property->Name());
  method->SetDispatchMethod(MethodSymbol::Normal);
  method->SetLinkID(CallbackLinkID(entry));
  method->SetExternal(true);
  if (!isSetter) method->SetReturnType(property->GetType());
  // The order is that of the host's accessor callbacks, as in QxScriptSetSource: object,
  // parameter, value.
  method->AddParameter(HiddenInt32Parameter("Self", long(uintptr_t(context))));
  method->AddParameter(HiddenInt32Parameter("param", parameter));
  if (isSetter) {
    ParameterSymbol* value = new ParameterSymbol(string("value"));
    value->SetType(property->GetType());
    value->mRole = ParameterSymbol::kAssigns;
    method->AddParameter(value);
  }
  return method;
}

void CollectMethodLinkIDs(MethodSymbolIterator it, StringSet& ids) {
  while (it.Next())
    if (it.Value()->External()) ids.Add(it.Value()->GetLinkID());
}

// The first fix-up of module that names a library; empty for none.
string LibraryImport(CodeModule const& module) {
  // Functions are searched before static data. LinkProgram uses the result only as a yes or no,
  // and its message does not include the name.
  for (unsigned long f = 0; f < module.mFunctions.size(); ++f) {
    SimpleVector<Import> const& imports = module.mFunctions[f]->mImports;
    for (unsigned long i = 0; i < imports.size(); ++i)
      if (imports[i].mSourceLibrary.Length() > 0) return imports[i].mName;
  }
  for (unsigned long d = 0; d < module.mStaticData.size(); ++d) {
    SimpleVector<Import> const& imports = module.mStaticData[d]->mImports;
    for (unsigned long i = 0; i < imports.size(); ++i)
      if (imports[i].mSourceLibrary.Length() > 0) return imports[i].mName;
  }
  return string();
}

}  // namespace

// Gathers the link names of external methods in the module, its classes and interfaces and, by
// recursion, its nested modules. CompileAndLink calls it before the source is merged, and
// ForeignExternal calls it again after the compile; the difference is what the source brought in.
void CollectExternalLinkIDs(ModuleSymbol const* module, StringSet& ids) {
  CollectMethodLinkIDs(module->IterateMethods(), ids);
  TypeSymbolIterator types = module->IterateTypes();
  while (types.Next()) {
    TypeSymbol* type = types.Value();
    if (type->IsA(Symbol::kClass)) CollectMethodLinkIDs(static_cast<ClassSymbol*>(type)->IterateMethods(), ids);
    if (type->IsA(Symbol::kInterface))
      CollectMethodLinkIDs(static_cast<InterfaceSymbol*>(type)->IterateMethods(), ids);
  }
  ModuleSymbolIterator modules = module->IterateModules();
  while (modules.Next()) CollectExternalLinkIDs(modules.Value(), ids);
}

string ForeignExternal(ModuleSymbol const* declarations, StringSet& allowed) {
  StringSet ids;
  CollectExternalLinkIDs(declarations, ids);
  // NewIterator hands over an object that must be deleted here. The loop ends at the first name
  // outside allowed, so one foreign function is reported even if there are several.
  StringSetIterator* it = ids.NewIterator();
  string id, foreign;
  while (foreign.Length() == 0 && it->Next(id))
    if (!allowed.Contains(id)) foreign = id;
  delete it;
  return foreign;
}

bool TypeNotContextSafe(IRDataType const& type) {
  // Wrappers are taken off first, so the element decides. A reference to an array of Object has
  // kArrayType as element and kObjectType as subtype, and is refused; a plain Int32 array gives
  // kSInt32Type and is accepted.
  SimpleDataType main = type.mMainType;
  if (main == kReferenceType) {
    main = type.mElementType;
    if (main == kArrayType) main = type.mSubType;
  } else if (main == kArrayType) {
    main = type.mElementType;
  }
  switch (main) {
    // Named types are refused too, as they are not yet bound to a declaration.
    case kObjectType: case kStructureType: case kNamedType: case kClassType:
    case kPtrType: case kExternalCStringType: case kExternalPStringType: case kWindowPtrType:
    case kExternalWStringType: case kExternalCFStringRefType:
      return true;
    default:
      return false;
  }
}

QXScriptInterface::~QXScriptInterface() {
  delete mProgram;
}

bool QXScriptInterface::CompileInProgress() { return sCompiling; }

// Called for every change to the source, context or callbacks, since compiled code depends on all
// three. During a compile it marks the result as stale, during a run it postpones the deletion,
// and otherwise it deletes at once.
void QXScriptInterface::DiscardProgram() {
  if (mCompiling) mChangedWhileCompiling = true;
  if (mRunning) {
    // The code on the stack stays until its run returns.
    mDiscardAfterRun = mProgram != nullptr;
    return;
  }
  delete mProgram;
  mProgram = nullptr;
}

void QXScriptInterface::ScriptError(RuntimeErrorCode code, unsigned long line) {
  RuntimeError(code, line, string());
}

void QXScriptInterface::ScriptException(RuntimeErrorCode code, unsigned long line, char const* raisedClass) {
  // A null class name becomes an empty string, which the host side takes to mean that the script
  // raised nothing of its own.
  RuntimeError(code, line, raisedClass ? string(raisedClass) : string());
}

void QXScriptInterface::ScriptYield() {
  if (mRunning) YieldToOtherThreads();
}

// The pacer decides whether a yield is due and is told once it has happened. The host may run
// other code during the yield, including a call to SetSource on this object, so the compile must
// expect mChangedWhileCompiling to be set afterwards.
void QXScriptInterface::CompileCheckIn() {
  if (!mCompiling || !mCompilePacer.CheckIn()) return;
  YieldToOtherThreads();
  mCompilePacer.Yielded();
}

// Both progress callbacks ignore their numbers and serve as regular points for CompileCheckIn
// during a compile.
bool QXScriptInterface::CompilerFrontendProgress(uint32_t, uint32_t) {
  CompileCheckIn();
  return false;
}

bool QXScriptInterface::CompilerBackendProgress(uint32_t, uint32_t) {
  CompileCheckIn();
  return false;
}

void QXScriptInterface::SetSource(char const* text, unsigned long length) {
  QX_ASSERT_AT(text, __FILE__, __LINE__, "sourceBuf");
  // The old text and program go before the length is checked, so a refused or failed new source
  // never leaves the previous script runnable.
  mSourceText = string();
  DiscardProgram();
  // A length the body cannot hold leaves no source: Run then compiles nothing.
  if (length > UINT32_MAX - 8) return;
  // The text ends at its first zero byte, if any within length.
  void const* zero = std::memchr(text, 0, length);
  // For the bytes a, 0, b with length 3, copied is 1 and the body becomes a and a newline, 2
  // bytes. A text of length 0 gives a body of one newline, which is not empty and is therefore
  // still compiled.
  unsigned long copied = zero ? (unsigned long)(static_cast<char const*>(zero) - text) : length;
  // One body that every step of a compile shares: the compiler reads it in place.
  string source;
  source.AllocateBuffer((unsigned int)copied + 1);
  if (source.Length() == 0) return;
  std::memcpy(source.CString(), text, copied);
  // The added newline ends the last line even if the text did not.
  source.CString()[copied] = '\n';
  source.SetEncoding(kEncodingASCII);
  mSourceText = source;
}

void QXScriptInterface::SetContext(void const* context) {
  // The context's address is built into the compiled calls as a constant, so a program made for
  // the old context cannot serve the new one.
  DiscardProgram();
  mContext = context;
}

// The declaration is only stored here; it is parsed in EncodeHostCallbacks at each compile, and
// one that does not parse is passed over there without an error.
void QXScriptInterface::RegisterHostMethod(void* entry, bool isContextMethod, char const* declaration) {
  if (!entry || !declaration) return;
  DiscardProgram();
  HostMethod method;
  method.entry = entry;
  method.declaration = string(declaration);
  method.isContextMethod = isContextMethod;
  mHostMethods.push_back(method);
}

void QXScriptInterface::RegisterHostProperty(void* getter, void* setter, long parameter,
                                             char const* declaration) {
  if (!declaration) return;
  DiscardProgram();
  HostProperty property;
  property.getter = getter;
  property.setter = setter;
  property.parameter = parameter;
  property.declaration = string(declaration);
  mHostProperties.push_back(property);
}

void QXScriptInterface::ClearHostCallbacks() {
  DiscardProgram();
  mHostMethods.deleteAll();
  mHostProperties.deleteAll();
}

void QXScriptInterface::EncodeHostCallbacks(ModuleSymbol* declarations, QxScriptFunctionTable* table,
                                            char const* source) {
  QX_ASSERT_AT(table, __FILE__, __LINE__, "entryTable");
  // A declaration the source cannot name changes nothing in its compile.
  std::vector<std::string> names;
  // Method names come first and property names follow in the same list, so property i is found at
  // mHostMethods.size() + i. With a null source both lists stay empty, unnamed answers false and
  // every declaration is encoded.
  for (unsigned long i = 0; source && i < mHostMethods.size(); ++i)
    names.push_back(HostDeclarationName(mHostMethods[i].declaration.CString(), true));
  for (unsigned long i = 0; source && i < mHostProperties.size(); ++i)
    names.push_back(HostDeclarationName(mHostProperties[i].declaration.CString(), false));
  std::vector<bool> named = source ? NamesMentioned(source, names) : std::vector<bool>();
  auto unnamed = [&](unsigned long index) { return index < named.size() && !named[index]; };
  SrcContext context;
  for (unsigned long i = 0; i < mHostMethods.size(); ++i) {
    if (unnamed(i)) continue;
    HostMethod const& host = mHostMethods[i];
    // The unique_ptr frees a declaration that is turned down by one of the checks below; an
    // accepted one is released to declarations.
    std::unique_ptr<MethodSymbol> method(ExtractMethodDeclaration(host.declaration, nullptr));
    if (!method || HiddenScope(method.get()) || !MethodIsContextSafe(method.get(), host.isContextMethod))
      continue;
    // A context method receives the object first; a declaration without
    // that leading parameter cannot be called.
    if (host.isContextMethod && method->CountParameters() == 0) continue;
    method->SetLinkID(CallbackLinkID(host.entry));
    method->SetExternal(true);
    if (!table->HasEntry(method->GetLinkID())) table->AddEntry(method->GetLinkID(), host.entry);
    if (host.isContextMethod) {
      // The leading object parameter becomes an Int32 whose default is the context's address, and
      // kDefaultOnly hides it from the script. A host method declared as Foo(obj As Thing, n As
      // Integer) is called as Foo(5).
      ParameterSymbol* self = method->GetParameter(0);
      self->SetType(IRDataType(kSInt32Type));
      self->SetDefaultValue(ParameterDefaultValue(IRValue::SInt32(long(uintptr_t(mContext))),
                                                  IRDataType(kSInt32Type)));
      self->SetMode(ParameterSymbol::kDefaultOnly);
    }
    declarations->AddMethod(method.release());
  }
  for (unsigned long i = 0; i < mHostProperties.size(); ++i) {
    if (unnamed(mHostMethods.size() + i)) continue;
    HostProperty const& host = mHostProperties[i];
    std::unique_ptr<PropertySymbol> property(ExtractPropertyDeclaration(host.declaration));
    if (!property || HiddenScope(property.get()) || TypeNotContextSafe(property->GetType())) continue;
    void* const accessors[2] = {host.getter, host.setter};
    for (int k = 0; k < 2; ++k) {
      // A missing accessor is skipped, so a property with just a getter can be read but not
      // assigned, and one with just a setter the reverse.
      if (!accessors[k]) continue;
      MethodSymbol* method = PropertyAccessor(property.get(), accessors[k], k == 1, mContext, host.parameter);
      if (!table->HasEntry(method->GetLinkID())) table->AddEntry(method->GetLinkID(), accessors[k]);
      declarations->AddMethod(method);
      // The entry is stored under the mangled name as well as the link name, so a reference by
      // either one finds the same code.
      string mangled = MangledMethodName(method, string());
      if (!table->HasEntry(mangled)) table->AddEntry(mangled, accessors[k]);
    }
  }
}

bool QXScriptInterface::LinkProgram(Ref<CodeModule> module, QxScriptFunctionTable* table) {
  string library = LibraryImport(*module.operator->());
  if (library.Length() > 0) {
    LinkFailed(string("A function to another library was found."));
    return false;
  }
  string failure;
  // A null program means the link failed, and failure then holds the text for the host's event.
  RunReadyCode* program = MiniLink(module, table, &failure);
  if (!program) {
    LinkFailed(failure);
    return false;
  }
  // mCompiling is still true here, so DiscardProgram also sets mChangedWhileCompiling. That does
  // no harm: CompileAndLink has already tested it and the next Precompile clears it.
  DiscardProgram();
  mProgram = program;
  return true;
}

void QXScriptInterface::CompileAndLink(Compiler& compiler, string const& source,
                                       GlobalSymbolTable* declarations, UnitSymbolTable* unit,
                                       QxScriptFunctionTable* table) {
  // The permitted names must be taken before AdoptUnitSymbols. Afterwards the source's own
  // external declarations would be among them, and ForeignExternal could find nothing.
  StringSet allowed;
  CollectExternalLinkIDs(declarations, allowed);
  declarations->AdoptUnitSymbols(unit);
  // Its symbols have moved to declarations, so the emptied unit can go. This method owns the unit
  // it is given.
  delete unit;
  ResolveDeclarations(declarations, this);
  compiler.SetDelegate(this);
  compiler.mRestrictedMode = true;
  Ref<CodeModule> module = compiler.Compile(source, string(), declarations);
  // A source or callbacks changed during a yield of the compile: what it made
  // belongs to neither.
  if (!module || mChangedWhileCompiling) return;
  string foreign = ForeignExternal(declarations, allowed);
  if (foreign.Length() > 0) {
    LinkFailed(string("The function ") + foreign + string(" could not be found."));
    return;
  }
  LinkProgram(module, table);
}

void QXScriptInterface::Precompile() {
  // Having no source or already having a program is not an error: the call returns without an
  // event, even while another script compiles.
  if (mSourceText.Length() == 0 || HasProgram()) return;
  if (sCompiling || mRunning) {
    AlreadyRunning();
    return;
  }
  CompileInProgressScope compiling;
  // sCompiling covers the whole process, while mCompiling marks this object alone, so that
  // DiscardProgram and CompileCheckIn react only for the script being compiled.
  mCompiling = true;
  mChangedWhileCompiling = false;
  mCompilePacer.Start();
  // The compile's own hold on the source: a change of it during a yield
  // cannot free what the compiler reads.
  string source = mSourceText;
  // 1. A compiler with its default settings.
  Compiler compiler;
  // 2. The 137 intrinsic link names.
  SetIntrinsicLinkNames(compiler);
  // 3. The fixed targets: IA-32 on Linux, restricted mode; the generator's options.
  SetEngineTargets(compiler);
  SetEngineCodeOptions(compiler);
  // 4. The function table, the runtime declarations and the host callbacks.
  std::unique_ptr<QxScriptFunctionTable> table(MakeQxScriptRuntimeFunctionTable());
  std::unique_ptr<GlobalSymbolTable> declarations(MakeQxScriptRuntimeDeclarations(this));
  // The callbacks go into the declarations and the table before the source is parsed, so
  // CollectExternalLinkIDs later counts their link names as allowed.
  EncodeHostCallbacks(declarations.get(), table.get(), source.CString());
  // 5. The declaration pre-pass over the source, errors to this delegate; the
  // compiler foresees which #if branches its compile will skip.
  UnitSymbolTable* unit = ParseDeclarations(string(), source, this, &compiler);
  // 6. Merge, resolve, compile and link; without declarations, nothing.
  if (unit) CompileAndLink(compiler, source, declarations.get(), unit, table.get());
  mCompiling = false;
  // 7. and 8. The declarations, the function table and the compiler go.
}

void QXScriptInterface::Run() {
  // This is tested before looking for a program, so even a compiled script is refused while
  // another object is compiling, for example when Run is called during that compile's yield.
  if (sCompiling || mRunning) {
    AlreadyRunning();
    return;
  }
  if (!HasProgram()) Precompile();
  // A failed compile or link has already been reported through an event, so the run just ends.
  if (!HasProgram()) return;
  mRunning = true;
  mProgram->Run(this);
  // mRunning must be false before DiscardProgram is called below; otherwise it would postpone the
  // deletion once more and keep the outdated program.
  mRunning = false;
  if (mDiscardAfterRun) {
    mDiscardAfterRun = false;
    DiscardProgram();
  }
}

// The empty bodies let a derived engine override just the events it wants; without an override, an
// error is dropped silently.
void QXScriptInterface::CompilerError(CompileErrorCode, unsigned long) {}
void QXScriptInterface::RuntimeError(RuntimeErrorCode, unsigned long, string const&) {}
void QXScriptInterface::LinkFailed(string const&) {}
void QXScriptInterface::AlreadyRunning() {}

// Reduces the compiler's error to its code and the line where it starts, then passes it to the
// virtual overload that raises the host's event.
void QXScriptInterface::CompilerError(CompileError error) {
  CompilerError(error.Type(), error.Location().mStartLine);
}
