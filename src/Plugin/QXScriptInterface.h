// QXScriptInterface: the engine object of one script. It holds the source,
// the context object, the host methods and properties the script may call
// and the linked program made from them; it compiles on demand (Precompile),
// runs the program (Run), and is both the compiler's delegate (compile
// errors) and the runtime's correspondent (Print, Input, yields, run-time
// errors). It knows nothing of the host: QXInterpreter turns its reports
// into the host script object's events.
#pragma once

#include "Compiler/BackEnds/Minilinker/minilinker.h"
#include "Compiler/CompilerDelegate.h"
#include "Compiler/SmartRef.h"
#include "Plugin/QxScriptCorrespondent.h"
#include "Universal/SimpleVector.h"
#include "Universal/YieldPacer.h"
#include "Universal/ZORVstring.h"

class Compiler;
class StringSet;
class GlobalSymbolTable;
class ModuleSymbol;
class IRDataType;

// A host method the script may call: its entry, its declaration text
// ("Function Abs(val As Double) As Double") and whether it belongs to the
// context object (which it then receives as its first argument).
struct HostMethod {
  void* entry = nullptr;
  string declaration;
  bool isContextMethod = false;
};

// A host property: its accessors (either may be 0), the integer both receive
// after the context object, and its declaration ("Count As Integer").
struct HostProperty {
  void* getter = nullptr;
  void* setter = nullptr;
  long parameter = 0;
  string declaration;
};

class QXScriptInterface : public QxScriptCorrespondent, public CompilerDelegate {
 public:
  QXScriptInterface() = default;
  virtual ~QXScriptInterface();
  QXScriptInterface(QXScriptInterface const&) = delete;
  QXScriptInterface& operator=(QXScriptInterface const&) = delete;

  // The runtime's view.
  void ScriptError(RuntimeErrorCode code, unsigned long line) override;
  void ScriptException(RuntimeErrorCode code, unsigned long line, char const* raisedClass) override;
  // Passes the yield on only while a script runs.
  void ScriptYield() override;

  // Each change of what the script consists of discards the program; one
  // that is running is kept until its run ends.
  // The first length bytes (up to a zero byte), then a line feed; a length
  // that cannot be held leaves no source.
  virtual void SetSource(char const* text, unsigned long length);
  virtual void SetContext(void const* context);
  // A null entry or declaration registers nothing.
  virtual void RegisterHostMethod(void* entry, bool isContextMethod, char const* declaration);
  virtual void RegisterHostProperty(void* getter, void* setter, long parameter,
                                    char const* declaration);
  virtual void ClearHostCallbacks();
  // Compiles and links when there is a source and no program.
  virtual void Precompile();
  // Compiles first when needed, then runs the program once.
  virtual void Run();

  // Reports to the host side; all do nothing here. A run-time error's line
  // counts from 1 (0: not known); raisedClass is the class the script
  // raised, empty when the error is the engine's own.
  virtual void CompilerError(CompileErrorCode code, unsigned long line);
  virtual void RuntimeError(RuntimeErrorCode code, unsigned long line, string const& raisedClass);
  // The compiled module could not be linked; message names what is missing.
  virtual void LinkFailed(string const& message);
  // A Precompile or Run was asked while this engine runs or any compile is in
  // progress; nothing was done.
  virtual void AlreadyRunning();
  virtual void YieldToOtherThreads() {}
  virtual unsigned long GetStackLimit() { return 0; }
  virtual void SetStackLimit(unsigned long) {}
  virtual void InitStackChecker(unsigned long) {}

  // The compiler's view: one report per compile error, at its start line.
  void CompilerError(CompileError error) override;
  // A long compile lets the host run as a long run does: about once per
  // millisecond, from the parser's and the generator's progress checks. It
  // is never stopped.
  bool CompilerFrontendProgress(uint32_t line, uint32_t totalLines) override;
  bool CompilerBackendProgress(uint32_t line, uint32_t totalLines) override;

  // Declares the registered host methods and properties in declarations and
  // enters their entries in table ("_" + eight hex digits of the address);
  // given a source, only those whose names it may refer to.
  void EncodeHostCallbacks(ModuleSymbol* declarations, QxScriptFunctionTable* table,
                           char const* source = nullptr);
  // Links module into the program (reporting a failure instead); refuses an
  // import that names a library. Step 6 of Precompile; tests call it alone.
  bool LinkProgram(Ref<CodeModule> module, QxScriptFunctionTable* table);

  // Running or compiling: meanwhile the host may have control (a yield), and
  // must neither change nor destroy what the engine is working on.
  bool IsRunning() const { return mRunning || mCompiling; }
  bool HasProgram() const { return mProgram && !mDiscardAfterRun; }
  void const* Context() const { return mContext; }
  SimpleVector<HostMethod> const& HostMethods() const { return mHostMethods; }
  SimpleVector<HostProperty> const& HostProperties() const { return mHostProperties; }
  // True while any engine compiles (one compile per process).
  static bool CompileInProgress();

 private:
  void DiscardProgram();
  // Passes a yield on to the host when the compile is due one.
  void CompileCheckIn();
  // Step 6 of Precompile: merge, resolve, compile restricted, link.
  void CompileAndLink(Compiler& compiler, string const& source, GlobalSymbolTable* declarations,
                      UnitSymbolTable* unit, QxScriptFunctionTable* table);

  // The source and a line feed (empty: no source); its body is shared with
  // the compile that reads it.
  string mSourceText;
  bool mRunning = false;
  bool mCompiling = false;
  // What the compile in progress works from changed during one of its yields.
  bool mChangedWhileCompiling = false;
  YieldPacer mCompilePacer;
  RunReadyCode* mProgram = nullptr;
  bool mDiscardAfterRun = false;
  void const* mContext = nullptr;
  SimpleVector<HostMethod> mHostMethods;
  SimpleVector<HostProperty> mHostProperties;
};

// True for a type a host callback may not take or return: objects,
// structures, unresolved names, classes and the raw pointer and external
// string types (after looking through a reference and an array).
bool TypeNotContextSafe(IRDataType const& type);
// Adds the link IDs of every external method declared in module, its types
// and its modules.
void CollectExternalLinkIDs(ModuleSymbol const* module, StringSet& ids);
// The first external method of declarations whose link ID is not allowed (a
// library function, or a name that is neither the runtime's nor a host
// callback's); empty for none.
string ForeignExternal(ModuleSymbol const* declarations, StringSet& allowed);
