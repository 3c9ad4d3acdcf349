// CodeGenerator: the processor-independent half of a back end. It walks the
// TAC of one compile with progress and cancellation, dispatches each line to
// one tac_ operation per opcode, makes and finishes function blocks, keeps
// the pending fix-ups of the open function (error 135 beyond kMaxPendingImports),
// reports compile errors to the delegate and answers the operand type
// categories. A processor's generator derives from it and supplies the
// operations. Also LabelPosition, shared by the generators' label lists.
// Relies on the module format (codestorage), the TAC and the local tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Compiler/BackEnds/codestorage.h"
#include "Compiler/CompilerDelegate.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/InterRep.h"
#include "Compiler/SemBase.h"
#include "Compiler/SmartRef.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/KeyNumbers.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"
#include "Universal/assertToDebugStr.h"
#include "Universal/stringmap.h"

// Which family of machine code an operand needs (CategorizeType).
enum OperandCategory : int32_t {
  kCategorySigned32 = 0,    // Int8, Int16, Int32, the 16-byte numeric type
  kCategoryUnsigned32 = 1,  // every other 32-bit-or-smaller or reference type
  kCategorySigned64 = 2,    // Int64
  kCategoryUnsigned64 = 3,  // UInt64
  kCategoryCurrency = 4,
  kCategoryFloat = 5,       // Single, Double
};

// A placed label, or a branch field waiting for one.
struct LabelPosition {
  int32_t mLabel = -1;
  uint32_t mOffset = 0;
};

class CodeGenerator {
 public:
  // Nothing downstream bounds a function's fix-ups (their offsets are 32
  // bits, the function block's list grows); the bound only keeps one
  // function's list from growing without end. A main body takes a few per
  // line: 50,000 lines need some 200,000.
  static constexpr unsigned int kMaxPendingImports = 1u << 20;
  // Link name of the main program body (whose TAC has no Enter).
  static constexpr char const* kMainBodyFunctionName = "% main";

  CodeGenerator();
  virtual ~CodeGenerator();
  CodeGenerator(CodeGenerator const&) = delete;
  CodeGenerator& operator=(CodeGenerator const&) = delete;

  // Not owned; receives progress and errors.
  void SetDelegate(CompilerDelegate* delegate) { mDelegate = delegate; }

  // Compiles the whole TAC into a new module; null when an error was
  // reported or the delegate cancelled. source and symbols must be set.
  Ref<CodeModule> Generate(string unitName, TacBlock* source, Ref<LocalSymbolTableList> symbols);
  // Compiles one line: location, CompileLineBefore, the tac_ operation, CompileLineAfter.
  void CompileOneLine(TacLine const& line);

  // Operand type categories and tests, on the operands' types.
  static OperandCategory CategorizeType(IRDataType const& type) {
    if (type.IsFloat()) return kCategoryFloat;
    if (type.GetMainType() == kCurrencyType) return kCategoryCurrency;
    if (type.IsInteger() && type.StorageSize() >= 5)
      return type.Signed() ? kCategorySigned64 : kCategoryUnsigned64;
    return type.Signed() ? kCategorySigned32 : kCategoryUnsigned32;
  }
  // The common category of opA and opB (signed wins within one width);
  // other mixtures are a broken invariant.
  static OperandCategory CategorizeBinop(TacLine const& line);
  static bool ExprIsFloat(TacLine const& line);
  // Inline: most lines ask them of every operand on the way to their code.
  static bool AddrIsInt64(TacAddr const* addr) {
    QX_ASSERT(addr);
    IRDataType const& t = addr->mType;
    if (t.GetMainType() == kCurrencyType) return true;
    return t.IsInteger() && t.StorageSize() == 8;
  }
  static bool ExprIsInt64(TacLine const& line) {
    for (TacAddr const* addr : {line.opA, line.opB, line.result})
      if (addr != nullptr && addr != nilTacAddr && AddrIsInt64(addr)) return true;
    return false;
  }
  static bool AddrIsStruct(TacAddr const* addr) {
    QX_ASSERT(addr);
    return addr->mType.GetMainType() == kStructureType;
  }
  static bool ExprIsStruct(TacLine const& line) {
    for (TacAddr const* addr : {line.opA, line.opB, line.result})
      if (addr != nullptr && addr != nilTacAddr && AddrIsStruct(addr)) return true;
    return false;
  }
  // The runtime entry (intrinsic number) that locks, unlocks or swaps the
  // locks of a reference-counted value of this main type; kNoIntrinsic for
  // a type the runtime does not count.
  enum LockOperation { kLockEntry, kUnlockEntry, kSwapLocksEntry };
  static int LockIntrinsic(SimpleDataType type, LockOperation operation);
  // The entry for a Lock, Unlock or SwapLocks line, whose operands must be
  // reference counted (SwapLocks: both of one main type).
  static int LockIntrinsic(TacLine const& line, LockOperation operation);
  // Whether two variables may share bytes: same storage class, same link ID
  // (static data) and overlapping offset ranges. Different objects' fields
  // may alias too, so object fields compare by offset only.
  static bool StorageOverlaps(TacAddr const* a, TacAddr const* b);
  // b's side of StorageOverlaps, read once for comparing against many a;
  // it refers to b's link ID, so it lives no longer than b.
  struct StorageExtent {
    explicit StorageExtent(TacAddr const* b);
    TacAddr const* mAddr;
    bool mConstant;
    StorageClass mClass;
    string const* mLinkID;  // static data only, else null
    unsigned int mStart;
    unsigned int mSize;
  };
  // Inline: every store asks it of every cached operand.
  static bool StorageOverlaps(TacAddr const* a, StorageExtent const& b) {
    if (a == b.mAddr) return true;
    if (b.mConstant || a->IsConstant()) return false;
    // An operand that is not constant is a SymbolAddr: its fields are read directly.
    SymbolAddr const* s = static_cast<SymbolAddr const*>(a);
    if (s->mStorage != b.mClass) return false;
    if (b.mClass == kStaticDataStorage && s->mLinkID != *b.mLinkID) return false;
    unsigned int aStart = s->mOffset, bStart = b.mStart;
    unsigned int aSize = s->mType.StorageSize(), bSize = b.mSize;
    if (aSize == 0 || bSize == 0) return aStart == bStart;
    return aStart < bStart + bSize && bStart < aStart + aSize;
  }
  // Reports a broken invariant: text followed by the operand's type.
  static void FailOperandType(char const* text, TacAddr const* addr, char const* file, int line);
  // value raised to the next multiple of alignment (never 0).
  static unsigned int AlignBytes(unsigned int value, unsigned int alignment) {
    return ((value + alignment - 1) / alignment) * alignment;
  }

  unsigned int PendingImportCount() const { return (unsigned int)mPendingImports.size(); }
  Import const& PendingImport(unsigned int i) const { return mPendingImports[i]; }

 protected:
  // mFunc becomes a new block named name. An untouched main-body block that
  // is still open is released first (TAC that starts with a function).
  void NewFunction(string name);
  // The common part of an Enter line: checks its operands (a String link
  // name, an absent or Int32 table index) and that no function other than
  // the untouched main body is open, calls BeginFunction with the name and
  // returns the function's local table (null without an index).
  LocalSymbolTable* EnterFunction(TacLine const& line);
  // Appends mFunc to the module's function list and clears it.
  void FinishFunction();
  // Whether the open function is the main body with no code yet.
  bool MainBodyUntouched();

  // Records a pending fix-up at CodeBufferLength() + delta; error 135 when
  // kMaxPendingImports are already pending.
  void MarkImport(Import::Type type, string name, string library, int delta);
  void MarkImport(Import::Type type, string name, int delta);
  // The same at a code offset already written.
  void MarkImportAt(Import::Type type, string name, string library, unsigned int offset);
  // Enters a static variable the code refers to in the module's globals
  // (and, holding references, in its counted globals); a name met again with
  // another type goes to the module's globals defined twice.
  void NoteGlobal(TacAddr const* var);
  // Moves every pending offset by delta (a prolog went in front of the body).
  void AdjustImportListOffsets(int delta);
  // Moves the pending fix-ups into target, which must have none yet.
  void MakeImportListPermanent(FunctionBlock* target);

  // Reports a compile error at the current location and stops the walk
  // after the current line.
  void Error(CompileErrorCode code);
  void Error(CompileErrorCode code, SimpleVector<string> parameters);

  // --- what a processor's generator supplies
  virtual void BeginFunction(string name) = 0;
  virtual void EndFunction() = 0;
  virtual uint32_t TargetProcessorFamily() = 0;
  virtual uint32_t CodeBufferLength() = 0;
  // Sees the whole TAC before its first line is compiled, for what a line
  // needs to know of the others (the functions the module defines, say).
  virtual void Survey(TacBlock const& source) { (void)source; }
  virtual void CompileLineBefore(TacLine const& line) { (void)line; }
  virtual void CompileLineAfter(TacLine const& line) { (void)line; }

  virtual void tac_Noop(TacLine const& line) = 0;
  virtual void tac_Debugout(TacLine const& line) = 0;
  virtual void tac_Store(TacLine const& line) = 0;
  virtual void tac_Zero(TacLine const& line) = 0;
  virtual void tac_EndianSwap(TacLine const& line) = 0;
  virtual void tac_Varptr(TacLine const& line) = 0;
  virtual void tac_Peek(TacLine const& line) = 0;
  virtual void tac_Poke(TacLine const& line) = 0;
  virtual void tac_Add(TacLine const& line) = 0;
  virtual void tac_Sub(TacLine const& line) = 0;
  virtual void tac_Mul(TacLine const& line) = 0;
  virtual void tac_Div(TacLine const& line) = 0;
  virtual void tac_Mod(TacLine const& line) = 0;
  virtual void tac_Pow(TacLine const& line) = 0;
  virtual void tac_Neg(TacLine const& line) = 0;
  virtual void tac_BitOr(TacLine const& line) = 0;
  virtual void tac_BitAnd(TacLine const& line) = 0;
  virtual void tac_BitXor(TacLine const& line) = 0;
  virtual void tac_BitNot(TacLine const& line) = 0;
  virtual void tac_BitShiftLeft(TacLine const& line) = 0;
  virtual void tac_BitShiftRight(TacLine const& line) = 0;
  virtual void tac_EQ(TacLine const& line) = 0;
  virtual void tac_NE(TacLine const& line) = 0;
  virtual void tac_LT(TacLine const& line) = 0;
  virtual void tac_LE(TacLine const& line) = 0;
  virtual void tac_Cvt(TacLine const& line) = 0;
  virtual void tac_Label(TacLine const& line) = 0;
  virtual void tac_Jump(TacLine const& line) = 0;
  virtual void tac_IfEQI(TacLine const& line) = 0;
  virtual void tac_IfNEI(TacLine const& line) = 0;
  virtual void tac_IfLTI(TacLine const& line) = 0;
  virtual void tac_IfLTU(TacLine const& line) = 0;
  virtual void tac_Lock(TacLine const& line) = 0;
  virtual void tac_Unlock(TacLine const& line) = 0;
  virtual void tac_SwapLocks(TacLine const& line) = 0;
  virtual void tac_Enter(TacLine const& line) = 0;
  virtual void tac_Leave(TacLine const& line) = 0;
  virtual void tac_PutParam(TacLine const& line) = 0;
  virtual void tac_GetParam(TacLine const& line) = 0;
  virtual void tac_Intrinsic(TacLine const& line) = 0;
  virtual void tac_Call(TacLine const& line) = 0;
  virtual void tac_CallPtr(TacLine const& line) = 0;
  virtual void tac_CallPtrVarargs(TacLine const& line) = 0;
  virtual void tac_CallVirtual(TacLine const& line) = 0;
  virtual void tac_FuncPtr(TacLine const& line) = 0;
  virtual void tac_Baseref(TacLine const& line) = 0;
  virtual void tac_Stop(TacLine const& line) = 0;
  virtual void tac_HandleException(TacLine const& line) = 0;
  virtual void tac_BeginTry(TacLine const& line) = 0;
  virtual void tac_EndTry(TacLine const& line) = 0;
  virtual void tac_Pragma(TacLine const& line) = 0;

  TacBlockIterator* mCursor = nullptr;  // owned while Generate runs
  TacBlock* mSource = nullptr;          // not owned
  Ref<LocalSymbolTableList> mSymbols;
  Ref<CodeModule> mCode;
  FunctionBlock* mFunc = nullptr;  // open function, not yet in the module
  SourceLocation mLocation;        // of the line being compiled
  SimpleVector<string> mIntrinsicLinkNames;
  CompilerDelegate* mDelegate = nullptr;
  uint8_t mAbort = 0;

 private:
  // Returns the pending records to their empty state.
  void ClearPendingImports();

  // Grows with the function that is open: a small script touches only what
  // its fix-ups need, not room for the largest function there may be.
  std::vector<Import> mPendingImports;
  // The type each global was first met with, to find a name two
  // declarations share.
  StringMap<IRDataType> mGlobalTypes;
  // The operands already noted: noting one again changes nothing, and a
  // static is referred to many times.
  KeyNumbers mNotedGlobals;
};
