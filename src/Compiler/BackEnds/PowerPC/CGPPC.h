// CGPPC: the 32-bit PowerPC code generator (big-endian). It derives the TAC
// walk from CodeGenerator and writes the body of the open function into the
// encoder buffer it privately inherits; the prolog is built in a writer of
// its own once the body is known and put in front of it. A write-through
// register cache remembers which operands each register holds.
// Files: CGPPC.cpp (life, options, register cache), CGPPCOperands.cpp
// (operand loads and stores), CGPPCFrames.cpp (Enter/Leave/GetParam,
// prolog, epilog, traceback tables), CGPPCMoves.cpp, CGPPCArithmetic.cpp,
// CGPPCConversions.cpp, CGPPCBranches.cpp, CGPPCCalls.cpp, CGPPCMemory.cpp,
// CGPPCLocks.cpp, CGPPCExceptions.cpp.
//
// Registers: r0 scratch, r1 stack pointer, r2 global-data base, r3..r30
// allocatable (r3..r10 argument words, r13.. non-volatile), r31 never used;
// f0 scratch, f1..f30 allocatable (f1..f13 arguments), f31 never used.
#pragma once

#include <cstdint>

#include "Compiler/BackEnds/PowerPC/PPCOpWriter.h"
#include "Compiler/BackEnds/RegisterState.h"
#include "Compiler/BackEnds/codegenerator.h"
#include "Compiler/GeneratorOptions.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class CGPPC;

// Register schemes: bit n allows register n. None allows r31/f31.
constexpr int kSchemeAny = 0x7FFFFFFF;
constexpr int kSchemeAboveArgGPRs = 0x7FFFF000;  // r12..r30, while argument registers fill
constexpr int kSchemeAboveArgFPRs = 0x7FFFE000;  // f13..f30, likewise

// Fixed registers.
enum PPCRegister : int {
  kR0 = 0,   // scratch
  kSP = 1,   // stack pointer
  kTOC = 2,  // global-data base
  kR3 = 3,   // first argument word, 32-bit result, high word of a 64-bit one
  kR4 = 4,   // low word of a 64-bit result
  kR12 = 12, // indirect-call and caller-frame scratch
  kF0 = 0,   // floating scratch
  kF1 = 1,   // first floating argument and floating result
};

// A constant usable as a 16-bit immediate, also negated (-32767..32767).
bool ConstImmed(TacAddr const* addr);

// The prolog writer: a buffer whose overflow is reported by the generator.
class PrologBufWriter : public PPCOpBufWriter {
 public:
  PrologBufWriter(unsigned size, CGPPC* owner) : PPCOpBufWriter(size), mOwner(owner) {}
  void ppc_BufferFullError() override;

 private:
  CGPPC* mOwner;
};

class CGPPC : public CodeGenerator, protected PPCOpBufWriter {
 public:
  static constexpr int kGPRCount = 32;
  static constexpr int kFPRCount = 32;
  static constexpr unsigned kBodyBufferSize = 0x80000;
  static constexpr unsigned kPrologBufferSize = 1024;
  // Offsets in a frame: saved r2, the outgoing parameter area.
  static constexpr int kSavedTOCOffset = 20;
  static constexpr int kLinkageAreaSize = 24;
  static constexpr unsigned kMinParameterAreaSize = 32;

  CGPPC();
  ~CGPPC() override;

  // Keeps the options and the runtime link name of each intrinsic number.
  void Configure(CGPPCOptions const& options, SimpleVector<string> const& linkNames);

  // Reports compile error 135 (a writer is full); generation goes on.
  void ppc_BufferFullError() override;

 protected:
  // --- framework (CGPPC.cpp, CGPPCFrames.cpp; CompileLineAfter, which
  // places branch islands, in CGPPCBranches.cpp)
  void BeginFunction(string name) override;
  void EndFunction() override;
  uint32_t TargetProcessorFamily() override { return CodeModule::kFamilyPowerPC; }
  uint32_t CodeBufferLength() override { return Length(); }
  void CompileLineBefore(TacLine const& line) override;
  void CompileLineAfter(TacLine const& line) override;

  // --- functions and frames (CGPPCFrames.cpp)
  void tac_Enter(TacLine const& line) override;
  void tac_Leave(TacLine const& line) override;
  void tac_Stop(TacLine const& line) override;
  void tac_GetParam(TacLine const& line) override;
  // Appends the traceback table of the function to the body.
  void GenerateTracebackTable(int prologLength, int savedGPRs, int savedFPRs);
  // Adds the parameter area to every recorded stack offset; false (and error
  // 137 reported) when one leaves 1..32767.
  bool RebaseFrameReferences();
  // The whole frame size, rounded to 16.
  unsigned FrameSize(int savedGPRs, int savedFPRs) const;
  unsigned LocalStorage() const;
  // Reports error 137 with a size in KB (the locals', or the frame's) and
  // the 32 KB limit of 16-bit stack offsets.
  void FrameTooLarge(unsigned kilobytes);
  void FrameTooLarge() { FrameTooLarge(LocalStorage() / 1024); }

  // --- object base (CGPPC.cpp)
  void tac_Baseref(TacLine const& line) override;

  // --- register cache (CGPPC.cpp)
  static bool RegMatchesScheme(int reg, int scheme) {
    return reg >= 0 && reg < 32 && ((uint32_t(scheme) >> reg) & 1) != 0;
  }
  static int SchemeExclude(int reg, int scheme);
  static int SchemeExclude2(int a, int b, int scheme) {
    return SchemeExclude(a, SchemeExclude(b, scheme));
  }
  // A register of the bank and scheme, in use, recorded as holding no
  // operand and stamped newest, so that it is not handed out again before
  // the caller records what it receives; emits nothing.
  int AllocateRegister(bool isFloat, int scheme);
  void AllocateInt64Registers(int* hi, int* lo, int scheme);
  uint32_t HitClock() { return ++mClock; }
  // The register of addr's bank caching addr (stamped), 0 when none.
  int LocateLoadedAddr(TacAddr const* addr);
  // Records addr in the register and stamps it.
  void Touch(RegisterState* state, TacAddr const* addr);
  // Forgets what the register holds and marks it in use.
  void Touch(RegisterState* state);
  // The register now holds a value of no operand (after an instruction
  // sequence wrote it).
  void TouchGPR(int reg);
  void TouchFPR(int reg);
  // Forgets cached operands: all of them, or after a call all but constants
  // and unaliased stack variables in the non-volatile general registers.
  void InvalidateRegisters(bool afterCall);
  void ResetRegisters();
  // Whether var's address was taken, so that a call may change it.
  bool AddressTaken(TacAddr const* var) const;
  // Forgets, in both banks, every register holding storage that overlaps dest.
  void ForgetStorage(TacAddr const* dest);
  // Forgets every cached object field (the object base changes).
  void ForgetObjectFields();

  // --- operands (CGPPCOperands.cpp)
  void LoadInt32(int value, int reg);
  void LoadConstant(TacAddr const* constant, int reg);
  // Base register and displacement of a variable; records the frame
  // reference (stack) or the global fix-up (static) for the next instruction.
  // An object base is loaded into a register of baseScheme (the registers
  // the caller is about to read or write stay out of it). extra is added to
  // the displacement (the second word of a pair), a far field's high part
  // taken from the sum.
  void MarkDataReference(TacAddr const* var, int* base, int* offset, int baseScheme = kSchemeAny,
                         int extra = 0);
  // reg = base + the high part of *offset, which keeps the signed low half.
  int AddHighHalf(int reg, int base, int* offset);
  // The next instruction's low 16 bits hold a stack offset to rebase.
  void MarkLocalDataReference();
  // Kind-2 fix-up for the next instruction and the module's globals entry.
  void LoadGlobal(TacAddr const* var);
  // Loads addr into reg (re-extended for narrow integers) and records it.
  void LoadTacAddr(TacAddr const* addr, int reg);
  // A register holding addr: the cached one, or a new one of addr's bank.
  int LoadTacAddr(TacAddr const* addr);
  // The same with a new register taken from scheme.
  int LoadTacAddrFrom(TacAddr const* addr, int scheme);
  // Stores reg into dest and records dest in reg (not a Single: the store
  // rounds, the register keeps the unrounded value).
  void StoreTacAddr(int reg, TacAddr const* dest);
  // 64-bit values: hi and lo words; narrower integers are widened.
  void LoadInt64TacAddr(TacAddr const* addr, int hi, int lo);
  void LoadInt64TacAddr(TacAddr const* addr, int* hi, int* lo);
  void StoreInt64TacAddr(int hi, int lo, TacAddr const* dest);
  // Loads or stores (lwz or stw) the pair from or to an 8-byte variable.
  void PairAccess(void (PPCOpWriter::*form)(int, int, int), int hi, int lo, TacAddr const* var);
  // The address of a variable in reg (which caches nothing).
  void LoadSymbolAddress(TacAddr const* var, int reg);
  int LoadSymbolAddress(TacAddr const* var);
  // Copies bytes from [rSrc] to [rDest]; both registers advance by the
  // 16-byte blocks copied (and then cache nothing).
  void CopyStructure(int rDest, int rSrc, unsigned bytes);

  // --- data moves, arithmetic, logic, conversions, comparisons, branches (PB) ---
  void tac_Store(TacLine const& line) override;
  void tac_Zero(TacLine const& line) override;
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
  void tac_Cvt(TacLine const& line) override;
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

  enum BinaryOp { kOpAdd, kOpSub, kOpMul, kOpDiv, kOpAnd, kOpOr, kOpXor };
  enum CompareOp { kOpEQ, kOpNE, kOpLT, kOpLE };
  // Conditional branches: BO values and the bits of cr0.
  static constexpr int kBranchIfSet = 12;
  static constexpr int kBranchIfClear = 4;
  static constexpr int kCRBitLT = 0;
  static constexpr int kCRBitGT = 1;
  static constexpr int kCRBitEQ = 2;
  // A conditional branch farther than this from its label gets an island.
  static constexpr uint32_t kIslandThreshold = 0x6FFF;

  // Operands the processor cannot compute together: compile error, no code.
  void RejectOperands();
  // The category of opA (and opB when binary) after checking that the
  // operands, and for CheckedCategory the result, fit it; false after
  // RejectOperands.
  bool CheckedOperands(TacLine const& line, bool binary, int* category);
  bool CheckedCategory(TacLine const& line, bool binary, int* category);
  int NewGPR(int scheme);
  void Binop32(TacLine const& line, int op);
  void Binop64(TacLine const& line, int op);
  void BinopFloat(TacLine const& line, int op);
  void BinaryOperation(TacLine const& line, int op);
  // The register form of And, Or or Xor, applied word by word.
  using RegisterForm = void (PPCOpWriter::*)(int, int, int);
  static RegisterForm BitForm(int op);
  void Division(TacLine const& line, bool remainder);
  void DivMod32(TacLine const& line, bool remainder, bool isSigned);
  void Shift(TacLine const& line, bool left);
  void Shift32(TacLine const& line, bool left);
  void Shift64(TacLine const& line, bool left);
  // opA and then opB as the arguments of a runtime entry.
  void CallRuntime2(int intrinsic, TacLine const& line);
  // opA in a fresh pair, opB in a second pair that does not overlap it.
  void LoadPairs(TacLine const& line, int* ahi, int* alo, int* bhi, int* blo);
  // Branches inside one operation: written with distance 0, patched once
  // the target is known.
  unsigned ForwardBranch(int bo, int bi);
  unsigned ForwardJump();
  void PatchBranch(unsigned at, unsigned target);
  void ZeroStructure(TacAddr const* dest);

  void CompareAndSet(TacLine const& line, int op);
  // cr0 from opA and opB; only EQ and NE try opA as the immediate.
  void Compare32(TacLine const& line, bool isSigned, bool symmetric);
  int Compare64(TacLine const& line, int op, bool isSigned);
  void BranchIf(TacLine const& line, bool isSigned, bool branchIfSet, int crBit);
  // The distance back to a placed label, or 0 after recording the branch
  // about to be written as pending.
  int FindLabel(int32_t id, bool conditional);
  void ConditionalBranch(TacAddr const* label, bool branchIfSet, int crBit);
  // Gives every pending conditional branch beyond the threshold an island.
  void CheckForLongJumps();
  // Islands for waiting branches while one TAC line writes much code.
  void KeepBranchesInReach();
  // --- end of PB's section

  // --- calls, memory, swaps, locks, exception regions (PC) ---
  void tac_Noop(TacLine const& line) override;
  void tac_Debugout(TacLine const& line) override;
  void tac_Pragma(TacLine const& line) override;
  void tac_EndianSwap(TacLine const& line) override;
  void tac_Varptr(TacLine const& line) override;
  void tac_Peek(TacLine const& line) override;
  void tac_Poke(TacLine const& line) override;
  void tac_Lock(TacLine const& line) override;
  void tac_Unlock(TacLine const& line) override;
  void tac_SwapLocks(TacLine const& line) override;
  void tac_PutParam(TacLine const& line) override;
  void tac_Intrinsic(TacLine const& line) override;
  void tac_Call(TacLine const& line) override;
  void tac_CallPtr(TacLine const& line) override;
  void tac_CallPtrVarargs(TacLine const& line) override;
  void tac_CallVirtual(TacLine const& line) override;
  void tac_FuncPtr(TacLine const& line) override;
  void tac_HandleException(TacLine const& line) override;
  void tac_BeginTry(TacLine const& line) override;
  void tac_EndTry(TacLine const& line) override;
  // Calls runtime entry id (or the entry named linkName) with the arguments
  // collected in mArguments, first argument first, and stores what it
  // returns into result (nilTacAddr: nothing). Leaves mArguments empty.
  void CallIntrinsic(unsigned id, TacAddr const* result);
  void CallRuntimeEntry(string const& linkName, TacAddr const* result);
  // Fills the argument registers and the outgoing parameter area from
  // mArguments; a structure result's address goes in r3.
  void PushCallParameters(TacAddr const* result);
  void PushStructureArgument(TacAddr const* arg, unsigned blockOffset);
  // The branch to the function whose address is in r12.
  void CallThroughR12();
  // Reloads r2, forgets what the call may have changed, stores the result.
  void BackFromFunctionCall(TacAddr const* result);
  // The offset of a Peek or Poke: none, a small constant, or a register.
  struct PointerOffset {
    bool present = false;
    bool immediate = false;
    int value = 0;  // the constant, or the register
  };
  PointerOffset LoadPointerOffset(TacAddr const* offset, int scheme);
  // Adds the offset into p (which then caches nothing).
  void AdvancePointer(int p, PointerOffset const& at);
  // A D-form or indexed load or store between reg and [p + offset]; forms
  // is the pair of encoders of one access size.
  struct AccessForms {
    void (PPCOpWriter::*displacement)(int, int, int);
    void (PPCOpWriter::*indexed)(int, int, int);
  };
  void PointerAccess(AccessForms const& forms, int reg, int p, PointerOffset const& at);
  // The load or store forms of a main type; both null for a type that no
  // single access moves.
  static AccessForms MemoryForms(SimpleDataType type, bool store);
  // A try-region mark: a branch over the word that follows it.
  void RegionMark(uint32_t mark);
  // --- end of PC's section

  CGPPCOptions mOptions;
  PrologBufWriter* mProlog;
  LocalSymbolTable* mLocals = nullptr;
  uint32_t mClock = 0;
  SimpleVector<TacAddr const*> mArguments;
  uint32_t mParameterAreaSize = 0;
  RegisterState mGPRs[kGPRCount];
  RegisterState mFPRs[kFPRCount];
  SimpleVector<LabelPosition> mLabels;
  SimpleVector<LabelPosition> mPendingJumps;
  SimpleVector<LabelPosition> mPendingBranches;
  SimpleVector<unsigned int> mFrameReferences;
  bool mSavesLR = false;
  bool mSavesCR = false;
  TacAddr const* mObjectBase;
  int32_t mObjectBaseOffset = 0;
  int32_t mTotalParameterSpace = 0;
  int32_t mFloatParameterCount = 0;
  SimpleVector<TacAddr const*> mAddressTaken;
};
