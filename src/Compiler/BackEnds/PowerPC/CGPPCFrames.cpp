// CGPPC functions and frames: BeginFunction resets the per-function state
// and counts the incoming parameters; GetParam copies each parameter from
// its argument register or the caller's parameter area; Leave (and Stop)
// loads the return value, rebases the stack offsets once the parameter
// area is known, builds the prolog in its own writer, appends the epilog and
// the optional traceback table and puts prolog and body into the block.
//
// Frame from the stack pointer: back chain 0, CR 4 and LR 8 of callees,
// saved r2 at 20, the outgoing parameter area at 24, the locals after it,
// then padding and, below the caller's stack pointer, the saved FPRs and GPRs.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Universal/assertToDebugStr.h"

void CGPPC::BeginFunction(string name) {
  NewFunction(name);
  Reset();
  mLabels.deleteAll();
  mPendingJumps.deleteAll();
  mPendingBranches.deleteAll();
  mFrameReferences.deleteAll();
  mLocals = nullptr;
  mArguments.deleteAll();
  mAddressTaken.deleteAll();
  mParameterAreaSize = 0;
  QX_ASSERT_AT(mOptions.mLinkageModel <= 1, __FILE__, __LINE__, "linkage model 0 or 1");
  mSavesLR = mOptions.mLinkageModel == 1;
  mSavesCR = false;
  mObjectBase = nilTacAddr;
  mObjectBaseOffset = 0;
  ResetRegisters();
  mTotalParameterSpace = 0;
  mFloatParameterCount = 0;
  if (!mCursor || !mCursor->Value()) return;
  for (TacLine const* l = mCursor->Value()->next; l; l = l->next) {
    if (l->opcode == TacOpcode::Leave || l->opcode == TacOpcode::Stop) break;
    // A variable whose address the function takes anywhere may change in
    // any of its calls, also one that comes before the Varptr (a loop).
    if (l->opcode == TacOpcode::Varptr && !l->opA->IsConstant() && !AddressTaken(l->opA))
      mAddressTaken.push_back(l->opA);
    if (l->opcode != TacOpcode::GetParam) continue;
    mTotalParameterSpace += int32_t(AlignBytes(l->result->mType.StorageSize(), 4));
    if (l->result->mType.IsFloat()) ++mFloatParameterCount;
  }
}

void CGPPC::EndFunction() {
  FinishFunction();
  mLocals = nullptr;
  if (mPendingBranches.size() || mPendingJumps.size()) {
    mPendingBranches.deleteAll();
    mPendingJumps.deleteAll();
    Error(kUnresolvedLabel);
  }
  QX_ASSERT(!mArguments.size());
}

void CGPPC::CompileLineBefore(TacLine const& line) {
  if (mFunc) mFunc->mLineIndex.AddEntry(Length(), line.lineNumber);
}

void CGPPC::tac_Enter(TacLine const& line) {
  QX_ASSERT(!mLocals);
  mLocals = EnterFunction(line);
}

void CGPPC::tac_GetParam(TacLine const& line) {
  TacAddr const* param = line.result;
  QX_ASSERT_AT(!param->IsConstant(), __FILE__, __LINE__, "!line.result->IsConstant()");
  mTotalParameterSpace -= int32_t(AlignBytes(param->mType.StorageSize(), 4));
  QX_ASSERT_AT(mTotalParameterSpace >= 0, __FILE__, __LINE__, "mTotalParameterSpace >= 0");
  int at = mTotalParameterSpace;  // offset in the argument block
  int word = at / 4;
  // Words 8 and up lie in the caller's parameter area; r12 reaches it.
  auto callerFrame = [this]() {
    ppc_lwzx(kR12, 0, kSP);
    TouchGPR(kR12);
  };
  if (param->mType.IsFloat()) {
    int k = --mFloatParameterCount;
    if (k < 13) {
      StoreTacAddr(k + 1, param);
    } else {
      // The caller wrote a Single as 4 bytes, a Double as 8.
      callerFrame();
      if (param->mType.GetMainType() == kSingleType) ppc_lfs(kF0, kR12, at + kLinkageAreaSize);
      else ppc_lfd(kF0, kR12, at + kLinkageAreaSize);
      StoreTacAddr(kF0, param);
    }
  } else if (ExprIsInt64(line)) {
    int hi = word + 3, lo = word + 4;
    if (word == 7) {
      callerFrame();
      ppc_lwz(kR0, kR12, at + kLinkageAreaSize + 4);
      lo = kR0;
    } else if (word >= 8) {
      callerFrame();
      ppc_lwz(kR0, kR12, at + kLinkageAreaSize);
      ppc_lwz(kR12, kR12, at + kLinkageAreaSize + 4);
      hi = kR0;
      lo = kR12;
    }
    QX_ASSERT_AT(hi >= 0 && hi < kGPRCount, __FILE__, __LINE__,
                 "leftParamGPR >= 0 and leftParamGPR < kGPRCount");
    QX_ASSERT_AT(lo >= 0 && lo < kGPRCount, __FILE__, __LINE__,
                 "rightParamGPR >= 0 and rightParamGPR < kGPRCount");
    StoreInt64TacAddr(hi, lo, param);
  } else if (AddrIsStruct(param)) {
    // The copy's address stays clear of the argument registers and r12.
    int copy = AllocateRegister(false, int(uint32_t(kSchemeAny) & ~0x1FF8u));
    LoadSymbolAddress(param, copy);
    int size = int(param->mType.StorageSize());
    if (at + size + 3 > 31) callerFrame();
    for (int o = 0; o < size; o += 4) {
      int w = (at + o) / 4;
      int rest = size - o;
      int from = at + o + kLinkageAreaSize;  // in the caller's area, from r12
      if (rest >= 4) {
        if (w > 7) ppc_lwz(kR0, kR12, from);
        ppc_stw(w > 7 ? int(kR0) : w + 3, copy, o);
        continue;
      }
      // A last partial word holds the bytes in its high-order end: only
      // they go to the copy, not what follows it in the frame.
      if (rest >= 2) {
        if (w > 7) ppc_lhz(kR0, kR12, from);
        else ppc_srwi(kR0, w + 3, 16);
        ppc_sth(kR0, copy, o);
      }
      if (rest != 2) {
        if (w > 7) ppc_lbz(kR0, kR12, from + rest - 1);
        else ppc_srwi(kR0, w + 3, rest == 1 ? 24 : 8);
        ppc_stb(kR0, copy, o + rest - 1);
      }
    }
    ForgetStorage(param);
  } else if (word >= 8) {
    callerFrame();
    ppc_lwz(kR0, kR12, at + kLinkageAreaSize);
    StoreTacAddr(kR0, param);
  } else {
    StoreTacAddr(word + 3, param);
  }
}

void CGPPC::tac_Stop(TacLine const& line) { tac_Leave(line); }

unsigned CGPPC::LocalStorage() const { return mLocals ? unsigned(mLocals->GetTotalStorage()) : 0; }

unsigned CGPPC::FrameSize(int savedGPRs, int savedFPRs) const {
  return AlignBytes(8 * unsigned(savedFPRs) + 4 * unsigned(savedGPRs) + LocalStorage() +
                        mParameterAreaSize + kLinkageAreaSize,
                    16);
}

void CGPPC::FrameTooLarge(unsigned kilobytes) {
  SimpleVector<string> parameters;
  parameters.push_back(ultoa(long(kilobytes)));
  parameters.push_back(string("32"));
  Error(kStackOffsetOutOfRange, parameters);
}

bool CGPPC::RebaseFrameReferences() {
  bool fits = true;
  for (unsigned long i = 0; i < mFrameReferences.size(); ++i) {
    unsigned at = mFrameReferences[i];
    // A word the full buffer dropped (error 135 is reported already).
    if (at + 4 > Length()) break;
    unsigned long word = Get32(at);
    int rebased = int(int16_t(word & 0xFFFF)) + int(mParameterAreaSize);
    if (rebased < 1 || rebased > 32767) {
      QX_ASSERT_AT(mLocals, __FILE__, __LINE__, "mLocals");
      FrameTooLarge();
      fits = false;
      break;
    }
    Set32(at, int((word & 0xFFFF0000u) | unsigned(rebased)));
  }
  mFrameReferences.deleteAll();
  return fits;
}

void CGPPC::tac_Leave(TacLine const& line) {
  QX_ASSERT(mFunc);
  QX_ASSERT_AT(mOptions.mLinkageModel <= 1, __FILE__, __LINE__, "linkage model 0 or 1");
  bool model1 = mOptions.mLinkageModel == 1;
  // 1. The return value.
  TacAddr const* value = line.opA;
  if (value != nilTacAddr) {
    QX_ASSERT_AT(!value->mType.Null(), __FILE__, __LINE__, "not returnType.Null()");
    if (value->mType.IsFloat()) {
      LoadTacAddr(value, kF1);
    } else if (AddrIsStruct(value)) {
      // The caller passed the result's address; the body wrote through it.
    } else if (AddrIsInt64(value)) {
      LoadInt64TacAddr(value, kR3, kR4);
    } else {
      LoadTacAddr(value, kR3);
    }
  }
  // 2. Saved registers: from the lowest non-volatile one the body used up to 31.
  int savedGPRs = 0, savedFPRs = 0;
  for (int n = 13; n < 32; ++n)
    if (mGPRs[n].mInUse) {
      savedGPRs = 32 - n;
      break;
    }
  for (int n = 14; n < 32; ++n)
    if (mFPRs[n].mInUse) {
      savedFPRs = 32 - n;
      break;
    }
  // 3., 4. The parameter area is known now: stack offsets move past it.
  if (mParameterAreaSize < kMinParameterAreaSize) mParameterAreaSize = kMinParameterAreaSize;
  bool fits = RebaseFrameReferences();
  unsigned size = FrameSize(savedGPRs, savedFPRs);
  // The frame size is a 16-bit immediate of the prolog and the epilog too.
  if (fits && size > 32767) FrameTooLarge(size / 1024);

  // 5. The prolog.
  mProlog->Reset();
  if (savedGPRs) mProlog->ppc_stmw(32 - savedGPRs, kSP, -4 * savedGPRs);
  for (int i = savedFPRs; i >= 1; --i) mProlog->ppc_stfd(32 - i, kSP, -8 * i - 4 * savedGPRs);
  if (mSavesLR) {
    mProlog->ppc_mflr(kR0);
    mProlog->ppc_stw(kR0, kSP, 8);
  }
  if (mSavesCR) {
    mProlog->ppc_mfcr(kR0);
    mProlog->ppc_stw(kR0, kSP, 4);
  }
  mProlog->ppc_stwu(kSP, kSP, -int(size));
  unsigned anchor = 0, baseHigh = 0, baseLow = 0;
  if (model1) {
    // r2 from the function's own address: the link register after bl to
    // the next instruction, plus the distance the linker fills in.
    mProlog->ppc_bl(4);
    anchor = mProlog->Length();
    mProlog->ppc_mflr(kTOC);
    baseHigh = mProlog->Length();
    mProlog->ppc_lis(kR0, 0);
    baseLow = mProlog->Length();
    mProlog->ppc_ori(kR0, kR0, 0);
    mProlog->ppc_add(kTOC, kTOC, kR0);
    mProlog->ppc_stw(kTOC, kSP, kSavedTOCOffset);
  }
  unsigned prologLength = mProlog->Length();

  // 6., 7. Fix-ups and lines move behind the prolog.
  AdjustImportListOffsets(int(prologLength));
  mFunc->mLineIndex.Adjust(int(prologLength));
  if (model1) {
    int body = int(Length());
    MarkImport(Import::kImportPICAnchor, mFunc->mName, int(anchor) - body);
    MarkImport(Import::kImportPICBaseHigh, mFunc->mName, int(baseHigh) - body);
    MarkImport(Import::kImportPICBaseLow, mFunc->mName, int(baseLow) - body);
  }
  // 8.
  MakeImportListPermanent(mFunc);
  mFunc->mDebugWord = kLinkageAreaSize + mParameterAreaSize;

  // 9. The epilog.
  ppc_addi(kSP, kSP, int(size));
  if (mSavesCR) {
    ppc_lwz(kR0, kSP, 4);
    ppc_mtcr(kR0);
  }
  if (mSavesLR) {
    ppc_lwz(kR0, kSP, 8);
    ppc_mtlr(kR0);
  }
  if (savedGPRs) ppc_lmw(32 - savedGPRs, kSP, -4 * savedGPRs);
  for (int i = savedFPRs; i >= 1; --i) ppc_lfd(32 - i, kSP, -8 * i - 4 * savedGPRs);
  ppc_blr();
  // 10.
  if (mOptions.mTracebackTables) GenerateTracebackTable(int(prologLength), savedGPRs, savedFPRs);

  // 11. Prolog and body into the block.
  mFunc->Append(reinterpret_cast<char const*>(mProlog->Buffer()), prologLength);
  mFunc->Append(reinterpret_cast<char const*>(Buffer()), Length());
  Reset();
  // 12.
  EndFunction();
}

void CGPPC::GenerateTracebackTable(int prologLength, int savedGPRs, int savedFPRs) {
  unsigned tableStart = unsigned(prologLength) + Length();
  ppc_Write32(0);  // the end of the code
  ppc_Write8(0);   // format
  ppc_Write8(0);   // language
  ppc_Write8(0x20 | (savedFPRs > 0 ? 0x02 : 0));
  ppc_Write8(0x40 | (mSavesCR ? 0x02 : 0) | (mSavesLR ? 0x01 : 0));
  ppc_Write8(savedFPRs | (mSavesLR ? 0x80 : 0));
  ppc_Write8(savedGPRs);
  ppc_Write8(0);  // fixed-point parameters
  ppc_Write8(0);  // floating-point parameters
  ppc_Write32(tableStart);
  string const& name = mFunc->mName;
  // The length field has 16 bits.
  unsigned n = name.Length() > 0xFFFF ? 0xFFFF : unsigned(name.Length());
  ppc_Write8((n >> 8) & 0xFF);
  ppc_Write8(n & 0xFF);
  char const* text = name.CString();
  for (unsigned i = 0; i < n; ++i) ppc_Write8(static_cast<unsigned char>(text[i]));
  ppc_Write8(0);
  while (Length() % 4) ppc_Write8(0);
}
