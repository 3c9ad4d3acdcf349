// CGIA32: the IA-32 code generator. It derives the TAC walk from
// CodeGenerator and writes machine code into the open function block through
// the encoder it privately inherits (IA32OpWriter). Each TAC line is
// translated on its own; a write-through register cache remembers which
// operands each register holds so that the next line need not reload them.
// Files: CGIA32.cpp (life, sinks, register cache), CGIA32Operands.cpp
// (operand loads and stores), CGIA32Frames.cpp (Enter/Leave, prolog and
// epilogue), CGIA32Branches.cpp (comparisons, labels, branches),
// CGIA32Moves.cpp (Noop, Store, Zero, Varptr, Baseref), CGIA32Memory.cpp
// (Peek, Poke, EndianSwap), CGIA32Locks.cpp (Lock, Unlock, SwapLocks),
// CGIA32Exceptions.cpp (exception-region marks),
// CGIA32Calls.cpp (calls, parameters, intrinsics), CGIA32Arithmetic.cpp
// (arithmetic, logic, shifts), CGIA32Conversions.cpp (Cvt),
// CGIA32RunChecks.cpp (the yield and the stack check inline),
// CGIA32Survey.cpp (what the whole TAC tells before the first line),
// CGIA32KnownNil.cpp (variables known to be Nil), CGIA32FrameSlots.cpp
// (where frame variables live, sharing slots), CGIA32Immediates.cpp
// (conditions, immediates, constant divisors), CGIA32Flow.cpp (what the
// function's lines read and write: dead stores, values kept in registers,
// loop heads), CGIA32Liveness.cpp (dead writes of values that cross a
// label), CGIA32Float.cpp (Single and Double in XMM registers, the
// function's constant pool).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Compiler/BackEnds/IA-32/IA32OpWriter.h"
#include "Compiler/BackEnds/RegisterState.h"
#include "Compiler/BackEnds/codegenerator.h"
#include "Compiler/GeneratorOptions.h"
#include "Universal/KeyNumbers.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"
#include "Universal/stringmap.h"
#include "Universal/stringset.h"

// Register numbers as the processor numbers them.
enum IA32Register : int {
  kNoRegister = -1,
  kEAX = 0,
  kECX = 1,
  kEDX = 2,
  kEBX = 3,
  kESP = 4,
  kEBP = 5,
  kESI = 6,
  kEDI = 7,
};

// Condition codes: the low nibble of Jcc and SETcc.
enum IA32Condition : int {
  kCondB = 0x2,
  kCondAE = 0x3,
  kCondE = 0x4,
  kCondNE = 0x5,
  kCondBE = 0x6,
  kCondA = 0x7,
  kCondP = 0xA,
  kCondNP = 0xB,
  kCondL = 0xC,
  kCondGE = 0xD,
  kCondLE = 0xE,
  kCondG = 0xF,
};
inline int NegateCondition(int condition) { return condition ^ 1; }
// The condition that holds with the two operands exchanged.
int SwapCondition(int condition);

// Register schemes: bit r allows register r; any bit in the top byte selects
// the XMM bank (its low eight bits then stand for XMM0..XMM7).
constexpr int kSelectAnyGPR = 0xCF;          // EAX ECX EDX EBX ESI EDI
constexpr int kSelect8BitGPR = 0x0F;         // the registers with byte forms
constexpr int kSelectFunctionResult = 0x01;  // EAX
constexpr int kSelectCallerSaved = 0x07;     // EAX ECX EDX: what a call may change
constexpr int kSelectAnyXMM = -1;

// The scheme that allows one register.
constexpr int SchemeOf(int reg) { return 1 << reg; }
inline bool IsXMMScheme(int scheme) { return (scheme & 0xFF000000) != 0; }
// The registers of a general scheme that have byte forms; an XMM scheme as it is.
inline int ByteRegisters(int scheme) { return IsXMMScheme(scheme) ? scheme : scheme & kSelect8BitGPR; }
inline bool RegMatchesScheme(int reg, int scheme) {
  return reg >= 0 && reg < 8 && ((scheme >> reg) & 1) != 0;
}
int SchemeExclude(int reg, int scheme);
inline int SchemeExclude2(int r1, int r2, int scheme) {
  return SchemeExclude(r1, SchemeExclude(r2, scheme));
}
inline int SchemeExclude3(int r1, int r2, int r3, int scheme) {
  return SchemeExclude(r1, SchemeExclude2(r2, r3, scheme));
}

class CGIA32 : public CodeGenerator, protected IA32OpWriter {
 public:
  static constexpr int kRegisterCount = 8;
  static constexpr int kXMMRegisterCount = 8;

  CGIA32();
  ~CGIA32() override;

  // Keeps the options and the runtime link name of each intrinsic number.
  void Configure(CGIA32Options const& options, SimpleVector<string> const& linkNames);

  // Byte sinks of the encoder: append to the open function block.
  void ia32_Write8(int value) override;
  void ia32_Write16(int value) override;
  void ia32_Write32(int value) override;
  void ia32_WriteGathered(unsigned char const* bytes, unsigned count) override;
  // Its path that grows the block (out of line, so that the other needs no frame).
  __attribute__((noinline)) void GrowAndWriteGathered(unsigned char const* bytes, unsigned count);

  // One variable, under one operand or two (the same storage and size).
  static bool SameVariable(TacAddr const* a, TacAddr const* b);
  // A hash of a static's link ID, without case (0 for other storage).
  static uint32_t StaticLinkKey(SymbolAddr const* s);

 protected:
  // --- framework
  void BeginFunction(string name) override;
  void EndFunction() override;
  uint32_t TargetProcessorFamily() override { return CodeModule::kFamilyIA32; }
  uint32_t CodeBufferLength() override;
  void CompileLineBefore(TacLine const& line) override;
  // What the line did to the variables known to be Nil.
  void CompileLineAfter(TacLine const& line) override { UpdateKnownNil(line); }

  // --- moves (CGIA32Moves.cpp)
  void tac_Noop(TacLine const& line) override;
  void tac_Debugout(TacLine const& line) override;
  void tac_Store(TacLine const& line) override;
  void tac_Zero(TacLine const& line) override;
  void tac_Varptr(TacLine const& line) override;
  void tac_Baseref(TacLine const& line) override;

  // --- comparisons, labels, branches (CGIA32Branches.cpp)
  void tac_EQ(TacLine const& line) override;
  void tac_NE(TacLine const& line) override;
  void tac_LT(TacLine const& line) override;
  void tac_LE(TacLine const& line) override;
  void tac_Label(TacLine const& line) override;
  void tac_Jump(TacLine const& line) override;
  void tac_IfEQI(TacLine const& line) override;
  void tac_IfNEI(TacLine const& line) override;
  void tac_IfLTI(TacLine const& line) override;
  void tac_IfLTU(TacLine const& line) override;

  // --- frames (CGIA32Frames.cpp)
  void tac_Enter(TacLine const& line) override;
  void tac_Leave(TacLine const& line) override;
  void tac_Stop(TacLine const& line) override;
  void tac_Pragma(TacLine const& line) override;
  void tac_GetParam(TacLine const& line) override;

  // --- pointer access and byte swaps (CGIA32Memory.cpp)
  void tac_EndianSwap(TacLine const& line) override;
  void tac_Peek(TacLine const& line) override;
  void tac_Poke(TacLine const& line) override;

  // --- exception-region marks (CGIA32Exceptions.cpp)
  void tac_HandleException(TacLine const& line) override;
  void tac_BeginTry(TacLine const& line) override;
  void tac_EndTry(TacLine const& line) override;

  // --- calls, parameters and intrinsics (CGIA32Calls.cpp)
  void tac_PutParam(TacLine const& line) override;
  void tac_Intrinsic(TacLine const& line) override;
  void tac_Call(TacLine const& line) override;
  void tac_CallPtr(TacLine const& line) override;
  void tac_CallPtrVarargs(TacLine const& line) override;
  void tac_CallVirtual(TacLine const& line) override;
  void tac_FuncPtr(TacLine const& line) override;
  // What a callee may leave on the x87 stack for a call that takes no
  // result: nothing, one Single or Double, or nobody knows (a callee outside
  // the module and the runtime's entries).
  enum class CalleeFloat { kUnknown, kNone, kOne };
  // Calls runtime entry `number` with mArguments (collected by the caller,
  // first argument first) and stores what it returns into result
  // (nilTacAddr: none). Leaves mArguments empty and the register cache empty.
  void CallIntrinsic(int number, TacAddr const* result);
  // The same for an entry named by its link name (kind-1 fix-up).
  void CallExternal(string const& linkName, TacAddr const* result,
                    CalleeFloat leftover = CalleeFloat::kUnknown);
  // The call alone, its arguments already pushed; then as CallExternal.
  void CallPushed(string const& linkName, TacAddr const* result,
                  CalleeFloat leftover = CalleeFloat::kUnknown);
  // Pushes mArguments from last to first (and the hidden result pointer of a
  // structure result, pushed last).
  void PushCallParameters(TacAddr const* result);
  void PushTacAddr(TacAddr const* value);
  void PushStructTacAddr(TacAddr const* var);
  // Pushes a Single or Double as an 8-byte Double.
  void PushFloatAsDouble(TacAddr const* value);
  // Empties mArguments and reloads ESP from the frame's saved-ESP slot.
  void ClearCallParameters();
  void BackFromFunctionCall(TacAddr const* result, CalleeFloat leftover = CalleeFloat::kUnknown);
  void GetReturnedResult(TacAddr const* result);

  // --- arithmetic, logic and shifts (CGIA32Arithmetic.cpp)
  void tac_Add(TacLine const& line) override;
  void tac_Sub(TacLine const& line) override;
  void tac_Mul(TacLine const& line) override;
  void tac_Div(TacLine const& line) override;
  void tac_Mod(TacLine const& line) override;
  void tac_Pow(TacLine const& line) override;
  void tac_Neg(TacLine const& line) override;
  void tac_BitOr(TacLine const& line) override;
  void tac_BitAnd(TacLine const& line) override;
  void tac_BitXor(TacLine const& line) override;
  void tac_BitNot(TacLine const& line) override;
  void tac_BitShiftLeft(TacLine const& line) override;
  void tac_BitShiftRight(TacLine const& line) override;
  // The line's operand category, or false after reporting a type mismatch
  // for operands (or a result) that no code path handles.
  bool CheckedBinopCategory(TacLine const& line, int* category);
  // The same for opA and the result alone (line.opB is ignored), and for a
  // shift, whose opB must also be a shift count.
  bool CheckedUnopCategory(TacLine const& line, int* category);
  bool CheckedShiftCategory(TacLine const& line, int* category);
  void BitwiseBinop(TacLine const& line, int op);
  void Binop32(TacLine const& line, int op);
  void Binop64(TacLine const& line, int op);
  void BinopFloat(TacLine const& line, int op);
  void DivMod32(TacLine const& line, bool remainder, bool isSigned);
  void Shift32(TacLine const& line, bool left);
  // opA and opB pushed as two 64-bit values (narrower integers widened),
  // then the entry called; its EDX:EAX result stored into line.result.
  void CallRuntime64(string const& linkName, TacLine const& line);
  // Reports a type mismatch at the current line: for operand types that no
  // code path here handles, so that no script reaches a broken invariant.
  void RejectOperands();

  // --- constants (CGIA32Immediates.cpp)
  void Jcc32(int condition, int distance);
  void Setcc(int condition, int reg);
  // The 32-bit value of a constant an instruction can carry as an
  // immediate (no fix-up); false with the improvement off.
  bool ImmediateOf(TacAddr const* addr, int32_t* value) const;
  // op reg, value for the ALU operation of ModRM digit (add 0, or 1, and 4,
  // sub 5, xor 6, cmp 7), in its short form where the value fits a byte.
  void AluImmediate(int digit, int reg, int32_t value);
  void ImulImmediate(int dest, int src, int32_t value);
  void ShiftImmediate(int digit, int reg, int count);
  // Div or Mod by a nonzero constant, without the run-time tests; false
  // when the divisor is not such a constant (the caller's code follows).
  bool DivModByConstant(TacLine const& line, bool remainder, bool isSigned);

  // --- conversions (CGIA32Conversions.cpp)
  void tac_Cvt(TacLine const& line) override;

  // --- reference locks (CGIA32Locks.cpp)
  // Tests value for 0 and branches forward when it is (for LandShortBranch).
  int SkipIfZero(TacAddr const* value);
  void tac_Lock(TacLine const& line) override;
  void tac_Unlock(TacLine const& line) override;
  void tac_SwapLocks(TacLine const& line) override;

  // --- what the whole TAC tells (CGIA32Survey.cpp)
  void Survey(TacBlock const& source) override;
  // The survey of the function about to be generated: its escaped variables;
  // no Nil facts yet.
  void SelectSurveyOf(string const& function);
  // A function of this module: whether it returns a Single or Double;
  // kUnknown for any other name.
  CalleeFloat FloatOfFunction(TacLine const& call) const;
  static CalleeFloat FloatOfIntrinsic(int number);

  // --- variables known to be Nil (CGIA32KnownNil.cpp)
  // Whether v is a reference-counted variable the code since the last label
  // left Nil (always false with the improvement off).
  bool KnownNil(TacAddr const* v) const;
  // A Nil constant, or a variable known to be Nil.
  bool NilValue(TacAddr const* v) const;
  void ForgetKnownNil(TacAddr const* written);
  void LearnNil(TacAddr const* v);
  // Whether a call could write v: a static not only the main body's, or a
  // variable whose address the function takes.
  bool CalleeMayWrite(TacAddr const* v) const;
  void ForgetAcrossCall();
  // The facts after the line, from those before it.
  void UpdateKnownNil(TacLine const& line);

  // --- run checks inline (CGIA32RunChecks.cpp)
  // A short forward branch with its distance still 0; returns where the
  // distance counts from, for LandShortBranch.
  int ShortBranchForward(void (IA32OpWriter::*branch)(int));
  // Points the branch at the current end of the code (at most 127 bytes on).
  void LandShortBranch(int from);
  // dec dword [the run's yield countdown]; the flags tell whether it ran out.
  void CountDownRunWord();
  // A loop's yield: the countdown, and the entry only when it ran out.
  void InlineYield();
  // The stack check: ESP against the run's bound, then the countdown; the
  // entry only below the bound or when the countdown ran out.
  void InlineStackCheck();
  // The prolog's stack check waits for the first path that calls (a path
  // to the end without a call has no frame below this one to check for):
  // before a line that is not plain, at a branch's target label, or before
  // a label the fall-through reaches. Emitted with the check's own line.
  void SettleStackCheck(TacLine const& line, bool plain);
  void EmitWaitingStackCheck();
  // Whether the code from label id reaches the function's end without a
  // call or a branch (through a default handler its normal path skips).
  bool EndsWithoutCall(int32_t id) const;
  TacLine const* mWaitingStackCheck = nullptr;
  unsigned mStackCheckLine = 0;
  std::unordered_set<int32_t> mStackCheckAtLabel;

  // --- what the function's lines read and write (CGIA32Flow.cpp)
  // A variable's accesses: a run of the function's one access array.
  struct AccessRun {
    int const* first = nullptr;
    int const* last = nullptr;
    int const* begin() const { return first; }
    int const* end() const { return last; }
    bool empty() const { return first == last; }
    int back() const { return last[-1]; }
  };
  struct FlowVar {
    bool present = false;  // an operand the flow follows
    bool tracked = true;   // a variable no one else reaches, not address-taken
    bool local = true;     // every read follows a write in its own block
    bool sharesBytes = false;  // untracked only for another name of its bytes
    int reads = 0;
    AccessRun accesses;    // position * 2, + 1 for a write, in order
  };
  struct FlowLabel {
    int position = -1;
    int before = 0;  // branches to it from lines before it
    int after = 0;   // from lines after it (back-edges)
    bool handler = false;
  };
  // Scans the function from first (its Enter line, or the main body's first
  // line) to its Leave or Stop.
  void AnalyseFunction(TacLine const* first, bool mainBody);
  // A label operand's id, or -1 for none.
  static int32_t LabelOf(TacAddr const* label);
  FlowVar const* Flow(TacAddr const* v) const;
  // The flow of a label of the function, or null.
  FlowLabel const* LabelFlow(int32_t id) const;
  // The function's number of a variable (-1: none), and a new one for a
  // variable met first; the arrays indexed by it grow with NumberVariable.
  int VariableNumber(TacAddr const* v) const { return mVariableNumbers.Find(AddressKey(v)); }
  int NumberVariable(TacAddr const* v);
  // Whether v's value may be read after the current line (live), or at or
  // after it (live now); always true for a variable the flow does not track.
  bool LiveAfter(TacAddr const* v) const;
  bool LiveNow(TacAddr const* v) const;
  // Whether the value the current line gives v is read by a later line.
  bool ReadLater(TacAddr const* v) const;
  bool ReadFrom(TacAddr const* v, int key) const;
  // A store to v may be left out or kept in its register: a tracked local.
  bool Deferrable(TacAddr const* v) const;

  // --- values that cross a label (CGIA32Liveness.cpp)
  // Marks the writes of tracked frame variables read across labels whose
  // value no path reads (none past a size budget).
  void FindDeadWrites();
  // Whether the current line's write is such a write.
  bool DeadWrite() const;
  // The line after the current one in the function, or null.
  TacLine const* NextLine(int ahead = 1) const;
  // Which lines may keep values in registers unwritten: those whose code
  // neither calls nor branches inside itself.
  bool PlainLine(TacLine const& line) const;
  // Writes back every register's unwritten values that may be read later
  // (now: the current line's own reads count, else they stay for it).
  void FlushDirty(bool now);
  // A call line whose code pushes the arguments and calls, nothing between.
  bool PushesThenCalls(TacLine const& line) const;
  // The unwritten values of reg that may be read later, written back (now:
  // the current line's own reads count).
  void SpillRegister(int reg, bool now);
  void WriteBack(int reg, TacAddr const* v);
  // Register state at a loop head: the one value each register keeps.
  struct LoopHead {
    TacAddr const* expected[8] = {};
  };
  // The register cache reduced to values a back-edge can reload: tracked
  // words (and constants) whose memory is current.
  LoopHead KeepReloadable(bool locals);
  // Loads what the loop head expects where a register lacks it.
  void Reconcile(LoopHead const& head, int registerMask);
  // Whether reg holds a value that may still be wanted after this line.
  bool HoldsValuable(int reg, TacAddr const* overwritten) const;
  // The register an operation that overwrites its first operand computes
  // result in: reg, or a copy of it in an empty register when reg holds a
  // value still wanted.
  int WorkRegister(int reg, TacAddr const* result, int avoid);
  // The empty callee-saved registers (any register when none is empty).
  int LoopScheme() const;
  int EmptyRegister(int scheme) const;
  // Before reg is overwritten: what it holds that may still be wanted is
  // copied with its cache entries to an empty register outside avoid (when
  // there is one); reg keeps its bits and caches nothing.
  void Keep(int reg, int avoid);
  // At a loop head: the tracked words the loop reads, loaded before it so
  // that the head expects them in registers.
  static constexpr int kPreloads = 3;
  void Preload(int32_t id);
  // A jump (condition -1) or conditional jump to the label, reconciling the
  // registers when it goes back to a loop head.
  void BranchTo(int condition, int32_t id);

  // --- parameters read in place (CGIA32Frames.cpp)
  // The parameters that no line writes or takes the address of: the body
  // reads them where the caller put them, and the prolog copies nothing.
  void FindParameterHomes(TacLine const* first);
  // The EBP displacement of the parameter read in place at frame offset
  // offset; 0 when none is.
  int ParameterHome(unsigned offset) const;
  struct FrameExtent {
    TacAddr const* var;
    bool frame;  // a frame variable; the bytes below are its own
    unsigned start;
    unsigned size;
  };
  struct HomeCandidate {
    FrameExtent bytes;
    int displacement = 0;
    bool inPlace = false;
  };
  std::vector<HomeCandidate> mHomeCandidates;  // scratch kept from function to function

  // --- borrowed receivers (CGIA32Borrowed.cpp)
  // Which temporaries of the function may borrow their receiver's reference,
  // the Lock lines left out and the releases that only clear.
  void FindBorrowedReceivers(TacLine const* first, bool mainBody);
  // --- borrowed arrays (CGIA32BorrowedArrays.cpp)
  // Which array temporaries of the function (its lines in mBorrowLines) may
  // borrow their variable's reference: their Locks left out, their
  // releases only clearing.
  void FindBorrowedArrays();
  // The line of the array argument of the element call at line c of
  // mBorrowLines (a table's reader or writer), or 0 where it is not one.
  size_t ElementCallArgument(size_t c) const;
  // A clear of an array temporary that borrows: every read of it follows
  // a borrow of its own stretch, so no path reads what a clear leaves.
  bool BorrowedArrayClear(TacAddr const* v) const;
  // --- array elements inline (CGIA32Elements.cpp)
  // A read or write of an element of a one-dimensional Double or Integer
  // array through its table's Get or Set: the element's address and the
  // bounds check inline behind a guard on the table, the call for any other
  // table or index. False (nothing emitted) where the call is not one.
  bool InlineElement(TacLine const& call);
  // The argument count (2 or 3) of the element call at flow position c
  // that InlineElement takes, or 0.
  int InlinedElementAt(int c) const;
  // Whether the Peek is the table's or the slot's of such a call, left to
  // the call's out-of-line path (LoadElementEntry) and emitting nothing.
  bool ElementPeekLeftOut(TacLine const& peek);
  // Which Peeks of the function's inlined element calls may be left out:
  // those whose table and function no other line reads.
  void FindLazyElementEntries();
  std::vector<int> mLazyEntryCall;  // by flow position: the call of a Peek left out, or -1
  std::vector<std::pair<unsigned, size_t>> mLazyEntrySorted;
  // After the pushes: the element entry loaded from the array's table.
  int LoadElementEntry(TacAddr const* array, bool write);
  int mEntryLeftOutAt = -1;  // the position of the call whose Peeks were left out

  // Whether a Lock or Unlock of the line's operand counts inline.
  bool CountsInline(TacLine const& line) const;
  // At a handler's entry: the borrowing temporaries back to Nil, the other
  // receiver temporaries released.
  void ReleaseReceivers();
  // A store into the slot of a release that only clears: nobody reads it.
  bool ClearedRelease(TacLine const& store) const;

  // --- register cache (CGIA32.cpp)
  // A register of the scheme, marked in use with its cache forgotten; emits nothing.
  int AllocateRegister(int scheme, int preferred);
  void AllocateInt64Registers(int* hi, int* lo, int scheme);
  // Marks the register in use and forgets what it holds.
  void Touch(RegisterState& state);
  void TouchRegister(int reg) { Touch(mRegisters[reg]); }
  // A register of the scheme's bank holding addr (one in the scheme preferred).
  bool LocateLoadedAddr(TacAddr const* addr, int scheme, int* reg);
  // Forgets, in both banks, every register holding storage that overlaps dest.
  void ForgetStorage(TacAddr const* dest);
  void ResetRegisters();
  void InvalidateRegisters();
  uint32_t HitClock() { return ++mClock; }
  // Whether any register holds a value not yet written to its variable.
  bool AnyDirty() const;

  // --- operands (CGIA32Operands.cpp)
  // A register holding addr's value, normalised for its type.
  int LoadTacAddr(TacAddr const* addr, int scheme);
  // Stores reg into the variable dest and records dest in reg.
  void StoreTacAddr(int reg, TacAddr const* dest);
  void LoadInt64TacAddr(TacAddr const* addr, int* hi, int* lo, int scheme);
  void StoreInt64TacAddr(int hi, int lo, TacAddr const* dest);
  void PushInt64TacAddr(TacAddr const* addr);
  // x87: pushes a Single/Double onto the FPU stack / pops the top into var.
  void PushFloatTacAddr(TacAddr const* value);
  void PopFloatTacAddr(TacAddr const* var);
  // A register holding var's address; it caches nothing.
  int LoadSymbolAddress(TacAddr const* var, int scheme);
  // The fix-up of the 32-bit field of the instruction just written, which
  // the encoder locates: its displacement (an absolute address) or its
  // immediate (an address, a call's distance).
  void MarkDisplacement(Import::Type type, string const& name);
  void MarkImmediate(Import::Type type, string const& name, string const& library = string());
  // The same for a static variable's address (its size noted for the module).
  void GlobalInDisplacement(TacAddr const* var);
  void GlobalInImmediate(TacAddr const* var);
  void SignExtend(int reg, int size);
  void CopyStructure(int rDest, int rSrc, unsigned int bytes, int scheme);
  // Writes zeros over every byte of the structure variable var.
  void ClearStructure(TacAddr const* var);

  // The memory operand of a variable: mod, rm and displacement for the
  // encoder's D forms. A static variable gets the absolute form (kModIndirect,
  // rm 5); its fix-up is the caller's, after the instruction (FixUp, or
  // GlobalInDisplacement).
  struct MemOperand {
    IA32Mod mod;
    int rm;
    int disp;
    TacAddr const* global = nullptr;  // the static whose address disp is, if any
    bool pooled = false;              // disp is an offset into the constant pool
  };
  // The fix-up an operand's absolute address needs, after its instruction.
  void FixUp(MemOperand const& m) {
    if (m.global) GlobalInDisplacement(m.global);
    if (m.pooled) PoolInDisplacement();
  }
  static IA32Mod ModDisp(int disp) {
    return (disp >= -128 && disp <= 127) ? kModDisp8 : kModDisp32;
  }
  static MemOperand At(int base, int disp) { return MemOperand{ModDisp(disp), base, disp}; }
  // A frame variable's displacement from EBP: a parameter read in place is
  // its argument's slot above the return address.
  int StackDisplacement(TacAddr const* var) const;
  // The operand of var; an object field loads mObjectBase with the scheme.
  MemOperand VariableOperand(TacAddr const* var, int baseScheme, int extra = 0);
  // The operand of a float variable for the x87 loads and stores; a static
  // is reached through an address register loaded here.
  MemOperand FloatOperand(TacAddr const* var);

  // --- Single and Double in XMM registers (CGIA32Float.cpp)
  // Whether Single and Double work in XMM registers (SSE2).
  bool FloatsInXMM() const { return mOptions.mUseSSE2FloatingPointMath != 0; }
  // The absolute operand of bytes (4 or 8) of bits in the function's
  // constant pool, which follows its code; a float constant's own bits.
  MemOperand PoolOperand(uint64_t bits, int bytes);
  MemOperand FloatConstantOperand(TacAddr const* constant);
  // The fix-up of a pool operand just written: the function's own address,
  // the pool's place in it added when the function ends.
  void PoolInDisplacement();
  // Appends the pool after the epilogue and points the operands at it.
  void PlacePool(uint32_t bodyStart);
  // An XMM register holding value converted to type (Single or Double).
  int LoadFloatAs(TacAddr const* value, SimpleDataType type, int scheme);
  // The register an XMM operation overwriting reg computes in: reg, or a
  // copy where reg holds a variable's value that is still wanted.
  int XMMWorkRegister(int reg, int avoid);
  // Pushes a Single or Double argument from an XMM register.
  void PushFloatArgument(TacAddr const* value);
  void BinopXMM(TacLine const& line, int op);
  void NegXMM(TacLine const& line);
  // A comparison of two floats of one type: ucomisd/ucomiss, then the
  // Boolean or, when only the next line's branch reads it, the branch.
  void CompareXMM(TacLine const& line, int op);
  // Cvt into a Single or Double inline: false where the entry converts.
  bool ConvertToFloatXMM(TacLine const& line);
  std::vector<uint8_t> mPool;
  std::unordered_map<uint64_t, uint32_t> mPoolOffsets[2];  // by bits, for 4 and 8 bytes
  std::vector<uint32_t> mPoolFields;  // body offsets of the pool displacements

  // --- labels (CGIA32Branches.cpp)
  // The displacement for a branch field delta bytes ahead; 0 and a pending
  // reference when the label is not placed yet.
  int FindLabel(int32_t id, int delta);
  void CompareAndSet(TacLine const& line, int op);
  int Compare32(TacAddr const* opA, TacAddr const* opB, int condition);
  TacLine const* FusableBranch(TacLine const& compare, bool* onTrue) const;
  void BranchIf(TacLine const& line, int condition);

  // --- frames (CGIA32Frames.cpp)
  unsigned int StoredESPOffset() const;
  // Bytes of the locals: the laid-out frame's, else the table's.
  unsigned int LocalBytes() const;

  // --- frame slots (CGIA32FrameSlots.cpp)
  // After the flow: the frame offset of each frame variable the function
  // names, with the slots of tracked locals shared (nothing with the
  // improvement off or without a flow: the table's offsets hold).
  void LayOutFrame();
  struct SlotSpan {
    int start;
    int end;
    int var;  // the variable's number
  };
  struct SlotScratch {
    std::vector<int> variables;
    std::vector<uint8_t> marks;
    std::vector<int> byOffset;
    std::vector<SlotSpan> shared;
    std::vector<int> kept;
    std::vector<std::pair<int, unsigned int>> busy[2];
    std::vector<unsigned int> free[2];
  };
  SlotScratch mSlotScratch;
  // var's offset in the frame as laid out.
  unsigned int FrameOffset(TacAddr const* var) const;

  // --- pointer access (CGIA32Memory.cpp)
  // The offset of a Peek or Poke: none, a constant displacement, or a
  // register (kNoRegister when there is none).
  struct PointerOffset {
    bool constant;
    int disp;
    int reg;
  };
  PointerOffset LoadPointerOffset(TacAddr const* offset, int scheme);
  // One 8/16/32-bit load or store between reg and [p + offset + extra].
  void PointerMove(int move, int reg, int p, PointerOffset const& at, int extra);
  // A 64-bit load or store of the pair hi:lo, as two PointerMoves.
  void PointerMovePair(int move, int hi, int lo, int p, PointerOffset const& at);
  // Adds the offset into p, for forms that take [p] only.
  void AdvancePointer(int p, PointerOffset const& at);
  // The test of a default handler the normal path may skip, or null.
  TacLine const* BypassableTest(TacLine const& handler) const;
  // Whether a Store clears the exception variable of such a handler.
  bool DefaultHandlerBypassed(TacLine const& store) const;
  // The label a jump to id may go to at once: past a handler block that its
  // normal path jumps over (id itself otherwise).
  int32_t ThreadedTarget(int32_t id) const;
  // A tracked variable whose new value nobody reads: forgotten, not stored.
  bool DeadResult(TacAddr const* dest);
  // Writes a 9-byte region mark and records it in the function block.
  void RegionMark(ExceptionMark::Kind kind);

  CGIA32Options mOptions;
  LocalSymbolTable* mLocals = nullptr;
  // Placed labels by id: a long function has tens of thousands. Numbered
  // per function (forgetting them costs nothing), their places by number.
  KeyNumbers mPlacedLabels;
  std::vector<uint32_t> mLabelPlaces;
  static uintptr_t LabelKey(int32_t id) { return uintptr_t(uint32_t(id)); }
  // Branch fields waiting for a label ahead, chained label by label: a
  // label patches its own fields without looking at the others'.
  class PendingLabelRefs {
   public:
    unsigned long size() const { return mPending; }
    void deleteAll() {
      mRefs.clear();
      mLabels.Clear();
      mLastRef.clear();
      mPending = 0;
    }
    void Add(int32_t label, uint32_t offset) {
      int n = mLabels.Number(LabelKey(label));
      if (size_t(n) == mLastRef.size()) mLastRef.push_back(-1);
      mRefs.push_back(Ref{offset, mLastRef[size_t(n)]});
      mLastRef[size_t(n)] = int(mRefs.size() - 1);
      ++mPending;
    }
    // Calls patch(offset) for each field waiting for label, and forgets them.
    template <class Patch>
    void Resolve(int32_t label, Patch patch) {
      int n = mLabels.Find(LabelKey(label));
      if (n < 0) return;
      for (int i = mLastRef[size_t(n)]; i >= 0; i = mRefs[size_t(i)].previous) {
        patch(mRefs[size_t(i)].offset);
        --mPending;
      }
      mLastRef[size_t(n)] = -1;
    }

   private:
    struct Ref {
      uint32_t offset;
      int previous;  // the label's field before this one, -1 for none
    };
    std::vector<Ref> mRefs;
    KeyNumbers mLabels;         // the labels fields wait for, numbered
    std::vector<int> mLastRef;  // by label number: its latest field, -1 for none
    unsigned long mPending = 0;
  };
  PendingLabelRefs mPendingLabelRefs;
  TacAddr const* mObjectBase;
  uint32_t mObjectBaseOffset = 0;
  uint32_t mClock = 0;
  RegisterState mRegisters[kRegisterCount];
  RegisterState mXMMRegisters[kXMMRegisterCount];
  // Bit r: mRegisters[r] holds anything; bit 8 + r: mXMMRegisters[r].
  uint32_t mHoldingRegisters = 0;
  SimpleVector<TacAddr const*> mArguments;
  SimpleVector<TacAddr const*> mParameters;
  uint32_t mCallingConvention = 0;  // 0 cdecl, 1 stdcall
  uint32_t mEnterLine = 0;          // the open function's Enter line
  // Survey: the functions the module defines, by link name: whether each
  // returns a Single or Double.
  StringMap<bool> mModuleFunctions;
  // Survey: the variables whose address each function takes (by Varptr, or
  // structures, whose bytes are written through their address), by index of
  // the function's entry in mEscapedOf; the statics some function other
  // than the main body names, or whose address is taken.
  StringMap<unsigned long> mEscapedIndex;
  SimpleVector<SimpleVector<TacAddr const*>> mEscapedOf;
  StringSet mSharedStatics;
  // Those of the function being generated, and the variables known Nil.
  SimpleVector<TacAddr const*> mEscaped;
  // A known-Nil variable with what the tests compare read once: a fact is
  // tested against every release, clear and write, so no look-up calls out.
  struct NilFact {
    TacAddr const* var;
    StorageClass storage;
    unsigned int offset;   // the size is always 4
    uint32_t link;         // a static's link ID, hashed
    bool calleeMayWrite;   // CalleeMayWrite(var), fixed for the function
  };
  std::vector<NilFact> mKnownNil;
  // The facts on the branches seen so far to each label ahead, by the
  // label's number: how many branches, and what all of them agree on; a
  // label some jump reaches that the flow does not count keeps none.
  struct NilAtLabel {
    int branches = 0;
    bool unknownWayIn = false;
    std::vector<NilFact> facts;
    // The register cache every branch here agrees on (a register's number,
    // XMM registers after the general ones) and how many branches made it.
    int cacheBranches = 0;
    std::vector<std::pair<int, TacAddr const*>> cache;
  };
  std::vector<NilAtLabel> mNilAtLabel;
  NilAtLabel* NilAtLabelOf(int32_t id);
  // At a branch to a label: what it takes along. At the label: the facts
  // every way in agrees on, where every way in is known (no back-edge, no
  // handler), else none.
  void NoteNilAtBranch(int32_t id);
  // The same for the register cache: at a branch to a label every way into
  // which is known, what the registers hold (written back); at the label,
  // what every way in agrees on. False at a label that keeps nothing.
  void NoteCacheAtBranch(int32_t id);
  bool CacheAtLabelReached(int32_t id);
  // What the registers hold that memory holds too (an unwritten value is
  // one nobody reads, and is not taken along), as the label records keep it.
  void CleanCache(std::vector<std::pair<int, TacAddr const*>>& out) const;
  void NilAtLabelReached(TacLine const& label);
  // Keeps of the facts only those also known now.
  void KeepKnownNil(std::vector<NilFact>& facts) const;
  // Flow of the function being generated.
  bool mFlowValid = false;
  int mLinePosition = -1;
  std::vector<TacLine const*> mFlowLines;
  std::vector<int> mFlowBlock;
  // What the flow knows of each variable and label, by its number in the function.
  KeyNumbers mVariableNumbers;
  // Read once per variable: what the analyses ask of it again and again.
  struct VariableFacts {
    TacAddr const* var;
    StorageClass storage;
    unsigned int offset;
    unsigned int size;
  };
  std::vector<VariableFacts> mVariables;
  // The numbers of each scanned line's opA, opB and result (-1: none).
  std::vector<int> mLineOperands;
  std::vector<FlowVar> mFlowVars;
  std::vector<uint8_t> mDeadWrites;  // by position: the line's write is dead
  // The liveness's working sets, kept from function to function.
  struct LivenessScratch {
    std::vector<uint8_t> marks;
    std::vector<int> frame, bit, blockOf, lastLine, successors, landings;
    std::vector<uint64_t> gen, kill, in, out, handled;
  };
  LivenessScratch mLiveness;
  std::vector<int> mFlowAccesses;                 // every variable's accesses, variable by variable
  // (variable, access) in the order met: the first mAccessEventCount; the
  // array only grows, so that a long function's room serves the next.
  std::vector<std::pair<int, int>> mAccessEvents;
  size_t mAccessEventCount = 0;
  KeyNumbers mLabelNumbers;
  std::vector<FlowLabel> mFlowLabels;
  std::unordered_map<int32_t, LoopHead> mLoopHeads;
  // Values held in a register and not yet written to their variable.
  std::vector<TacAddr const*> mDirty[kRegisterCount];
  bool mPlainLine = false;      // the current line may leave values unwritten
  bool mOperandsRead = false;   // the current line has loaded its operands
  bool mStoreLeftOut = false;   // the current line's store did not reach memory
  bool mInProlog = false;
  bool mResultMayWait = false;  // a call's result may stay in its register
  TacLine const* mFusedBranch = nullptr;  // the branch a comparison already made
  std::vector<std::pair<unsigned, int>> mParameterHomes;  // (frame offset, EBP displacement), sorted
  std::vector<uint32_t> mStackReloads;  // body offsets of the lea esp displacements
  bool mStackReloadsOpen = false;       // the body is being written
  std::vector<TacAddr const*> mBorrowing;
  struct Receiver {
    TacAddr const* var;
    TacAddr const* slot;  // the release's hidden slot
  };
  std::vector<Receiver> mReceivers;
  // Lines the borrowing changes, by their number among the marked ones.
  enum LineMark : uint8_t { kLockLeftOut = 1, kReleaseCleared = 2 };
  KeyNumbers mMarkedLines;
  std::vector<uint8_t> mLineMarks;
  void MarkLine(TacLine const* line, LineMark mark);
  bool LineMarked(TacLine const* line, LineMark mark) const {
    int n = mMarkedLines.Find(AddressKey(line));
    return n >= 0 && (mLineMarks[size_t(n)] & mark) != 0;
  }
  // The borrowing's scratch, kept from function to function: the lines,
  // the candidates' frame places (offset -> entry) and the releases' lines.
  std::vector<TacLine const*> mBorrowLines;
  KeyNumbers mBorrowFramePlaces;
  std::vector<size_t> mBorrowFrameEntry;
  std::vector<std::pair<unsigned, size_t>> mBorrowFrameSorted;
  std::vector<uint8_t> mBorrowReleaseAt;
  KeyNumbers mBorrowStaticPlaces;  // static key -> entry
  std::vector<size_t> mBorrowStaticEntry;
  std::vector<std::pair<uint64_t, size_t>> mBorrowStaticSorted;
  // The array borrowing's scratch: its temporaries by frame place, whether
  // each borrows, the element call of each array argument's line, and the
  // first and last line branching to each label.
  KeyNumbers mArrayPlaces;
  std::vector<TacAddr const*> mArrayVars;
  std::vector<uint8_t> mArrayFine;
  std::vector<size_t> mArrayCallOf;
  KeyNumbers mArrayLabels;
  std::vector<std::pair<uint32_t, uint32_t>> mArrayLabelSources;
  // The frame as laid out for the function being generated.
  bool mFrameLaidOut = false;
  unsigned int mFrameBytes = 0;
  static constexpr unsigned int kNoFrameOffset = ~0u;
  std::vector<unsigned int> mFrameOffsets;  // by variable number

  // Scratch of the per-function passes, kept from function to function so
  // that setting a function up allocates nothing once the sizes are met.
  std::vector<TacAddr const*> mBorrowVars, mBorrowSlots;  // the receiver pass, by entry
  std::vector<uint8_t> mBorrowForm, mBorrowFine;
  std::vector<TacLine const*> mBorrowLocks;
  std::vector<int> mFlowArguments, mFlowStart, mFlowFill;  // the flow's
  std::vector<int> mFlowParameters;  // the numbers GetParam lines write, in order
  int mFlowOpening = -1;             // the first flow line neither Zero nor GetParam
  std::vector<std::pair<std::pair<unsigned, TacAddr const*>, int>> mFlowFrame;
  // mNilAtLabel holds a record for each of the function's labels: made (or
  // reset) at the first look-up of a function.
  bool mNilAtLabelReady = false;
  std::vector<uint8_t> mHomeTouches;  // the parameter homes', by variable number
  std::vector<uint8_t> mBorrowCandidates;  // the receiver pass's, by variable number
  // The kinds of lines the flow met: a pass looking for a kind the
  // function lacks has nothing to do.
  uint32_t mFlowKinds[2] = {0, 0};
  // The flow's last answer, by operand (reset with each flow), and ReadFrom
  // for a variable whose flow is at hand.
  mutable TacAddr const* mFlowMemoKey = nullptr;
  mutable FlowVar const* mFlowMemo = nullptr;
  bool ReadFromFlow(FlowVar const* f, int key) const;
  bool FlowHas(TacOpcode op) const { return (mFlowKinds[int(op) >> 5] >> (int(op) & 31)) & 1; }
  // The current line's flow questions. Each variable's cursor into its
  // accesses follows the lines as they are generated; AccessFrom gives the
  // first access at or after key. LiveAfter for a variable whose flow is at hand.
  struct FlowCursor {
    int const* at;
    int key;  // every access before at is below key
  };
  mutable std::vector<FlowCursor> mFlowCursors;  // by variable number
  int const* AccessFrom(FlowVar const* f, int key) const;
  bool LiveAfterFlow(FlowVar const* f) const;
};
