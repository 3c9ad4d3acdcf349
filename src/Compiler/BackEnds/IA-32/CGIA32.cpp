// CGIA32 life cycle, the encoder's byte sinks, per-function reset and the
// register cache (allocation, look-up, invalidation).
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include <algorithm>

#include "Universal/assertToDebugStr.h"

int SchemeExclude(int reg, int scheme) {
  QX_ASSERT(reg >= 0 && reg < 8);
  return scheme & ~SchemeOf(reg);
}

CGIA32::CGIA32() : mObjectBase(nilTacAddr) {
  for (int r = 0; r < kRegisterCount; ++r) mRegisters[r].SetHoldingMask(&mHoldingRegisters, 1u << r);
  for (int r = 0; r < kXMMRegisterCount; ++r)
    mXMMRegisters[r].SetHoldingMask(&mHoldingRegisters, 1u << (kRegisterCount + r));
}

CGIA32::~CGIA32() = default;

void CGIA32::Configure(CGIA32Options const& options, SimpleVector<string> const& linkNames) {
  mOptions = options;
  mIntrinsicLinkNames = linkNames;
}

void CGIA32::ia32_Write8(int value) {
  QX_ASSERT(mFunc);
  mFunc->Append8(uint32_t(value) & 0xFF);
}

void CGIA32::ia32_Write16(int value) {
  QX_ASSERT(mFunc);
  mFunc->Append16(uint32_t(value) & 0xFFFF);
}

void CGIA32::ia32_Write32(int value) {
  QX_ASSERT(mFunc);
  mFunc->Append32(uint32_t(value));
}

void CGIA32::ia32_WriteGathered(unsigned char const* bytes, unsigned count) {
  // Little-endian as gathered: the block's order for this processor. The
  // common case calls nothing, so it needs no frame.
  if (mFunc && mFunc->TryAppendBytes(bytes, count)) return;
  GrowAndWriteGathered(bytes, count);
}

void CGIA32::GrowAndWriteGathered(unsigned char const* bytes, unsigned count) {
  QX_ASSERT(mFunc);
  mFunc->GrowAndAppendBytes(bytes, count);
}

uint32_t CGIA32::CodeBufferLength() {
  QX_ASSERT(mFunc);
  return mFunc->Length();
}

void CGIA32::CompileLineBefore(TacLine const& line) {
  ++mLinePosition;
  // The flow speaks of the lines it scanned, in their order, or of none.
  if (mFlowValid && (size_t(mLinePosition) >= mFlowLines.size() ||
                     mFlowLines[size_t(mLinePosition)] != &line))
    mFlowValid = false;
  bool plain = mFlowValid && PlainLine(line);
  if (mWaitingStackCheck) SettleStackCheck(line, plain);
  if (mFunc) mFunc->mLineIndex.AddEntry(mFunc->Length(), line.lineNumber);
  mPlainLine = plain;
  mOperandsRead = false;
  mStoreLeftOut = false;
  // Code that may call or branch within itself finds every value in memory.
  // A call pushes its arguments before it calls: values this line reads
  // wait in their registers (or are written back if a push needs one).
  if (mFunc && !mPlainLine && AnyDirty()) FlushDirty(!PushesThenCalls(line));
}

bool CGIA32::AnyDirty() const {
  for (auto const& d : mDirty)
    if (!d.empty()) return true;
  return false;
}

void CGIA32::BeginFunction(string name) {
  NewFunction(name);
  mPlacedLabels.Clear();
  mLabelPlaces.clear();
  mPendingLabelRefs.deleteAll();
  // Empty after every function that ended; their room is kept for the next.
  while (mParameters.size()) mParameters.pop_back();
  while (mArguments.size()) mArguments.pop_back();
  mLocals = nullptr;
  mObjectBase = nilTacAddr;
  mObjectBaseOffset = 0;
  mCallingConvention = 0;
  ResetRegisters();
  mPool.clear();
  mPoolOffsets[0].clear();
  mPoolOffsets[1].clear();
  mPoolFields.clear();
  mStackReloads.clear();
  mStackReloadsOpen = true;
  mEntryLeftOutAt = -1;
  mWaitingStackCheck = nullptr;
  mStackCheckAtLabel.clear();
  SelectSurveyOf(name);
  // The function's lines follow the Enter being compiled (or, for the main
  // body opened before the walk, start the TAC unless an Enter begins it).
  TacLine const* first = nullptr;
  if (mCursor && mCursor->Value()) first = mCursor->Value();
  else if (mSource && mSource->mFirst && mSource->mFirst->opcode != TacOpcode::Enter)
    first = mSource->mFirst;
  static string const sMainBody(kMainBodyFunctionName);
  bool mainBody = name.CompareWithCase(sMainBody) == 0;
  AnalyseFunction(first, mainBody);
  FindLazyElementEntries();
  FindBorrowedReceivers(first, mainBody);
  FindParameterHomes(first);
  LayOutFrame();
}

// ---- register cache ----

void CGIA32::Touch(RegisterState& state) {
  state.mInUse = 1;
  // Only unwritten values need a look (most registers hold none).
  if (&state >= mRegisters && &state < mRegisters + kRegisterCount &&
      !mDirty[&state - mRegisters].empty())
    SpillRegister(int(&state - mRegisters), !mOperandsRead);
  state.Clear();
}

int CGIA32::AllocateRegister(int scheme, int preferred) {
  QX_ASSERT(0 != scheme);
  RegisterState* bank = mRegisters;
  if (IsXMMScheme(scheme)) {
    bank = mXMMRegisters;
    preferred = kNoRegister;
  } else if (preferred != kNoRegister && RegMatchesScheme(preferred, scheme) &&
             !mRegisters[preferred].Valid()) {
    Touch(mRegisters[preferred]);
    return preferred;
  }
  // First empty register, else the one whose contents were least recently
  // reused, one without unwritten values first.
  int chosen = kNoRegister;
  bool chosenDirty = false;
  for (int r = 0; r < 8; ++r) {
    if (!RegMatchesScheme(r, scheme)) continue;
    if (!bank[r].Valid()) {
      chosen = r;
      break;
    }
    bool dirty = bank == mRegisters && !mDirty[r].empty();
    if (chosen == kNoRegister || (chosenDirty && !dirty) ||
        (dirty == chosenDirty && bank[r].mUseStamp < bank[chosen].mUseStamp)) {
      chosen = r;
      chosenDirty = dirty;
    }
  }
  QX_ASSERT(chosen != kNoRegister);
  Touch(bank[chosen]);
  return chosen;
}

void CGIA32::AllocateInt64Registers(int* hi, int* lo, int scheme) {
  *lo = AllocateRegister(scheme, kNoRegister);
  *hi = AllocateRegister(SchemeExclude(*lo, scheme), kNoRegister);
}

bool CGIA32::LocateLoadedAddr(TacAddr const* addr, int scheme, int* reg) {
  bool xmm = IsXMMScheme(scheme);
  RegisterState* bank = xmm ? mXMMRegisters : mRegisters;
  int found = kNoRegister;
  // The bank's registers that hold anything, in order.
  uint32_t holding = (mHoldingRegisters >> (xmm ? kRegisterCount : 0)) & 0xFF;
  for (; holding != 0; holding &= holding - 1) {
    int r = __builtin_ctz(holding);
    if (!bank[r].Contains(addr)) continue;
    found = r;
    if (RegMatchesScheme(r, scheme)) break;
  }
  if (found == kNoRegister) return false;
  bank[found].mUseStamp = HitClock();
  *reg = found;
  return true;
}

void CGIA32::ForgetStorage(TacAddr const* dest) {
  // Only the registers that hold anything: the general ones, then the XMM ones.
  uint32_t holding = mHoldingRegisters;
  if (holding == 0) return;
  // As StorageOverlaps, on the extents each entry keeps: integer compares
  // (and a static's link ID), no call per entry.
  SymbolAddr const* d = dest->IsConstant() ? nullptr : static_cast<SymbolAddr const*>(dest);
  int32_t dClass = d ? int32_t(d->mStorage) : RegisterState::kConstantEntry;
  uint32_t dStart = d ? d->mOffset : 0;
  uint32_t dSize = d ? d->mType.StorageSize() : 0;
  bool dStatic = d && d->mStorage == kStaticDataStorage;
  for (; holding != 0; holding &= holding - 1) {
    int k = __builtin_ctz(holding);
    RegisterState& state = k < kRegisterCount ? mRegisters[k] : mXMMRegisters[k - kRegisterCount];
    int count = state.Count();
    TacAddr const* const* items = state.mCachedTacAddrs;
    RegisterState::Extent const* extents = state.mExtents;
    for (int i = 0; i < count; ++i) {
      if (items[i] != dest) {
        RegisterState::Extent const& e = extents[i];
        if (!d || e.storage != dClass) continue;
        if (dStatic && static_cast<SymbolAddr const*>(items[i])->mLinkID != d->mLinkID) continue;
        bool overlaps = (e.size == 0 || dSize == 0)
                            ? e.start == dStart
                            : e.start < dStart + dSize && dStart < e.start + e.size;
        if (!overlaps) continue;
      }
      if (k < kRegisterCount) {
        // dest's old value is overwritten; the others it held still count.
        std::vector<TacAddr const*>& dirty = mDirty[k];
        if (!dirty.empty()) {
          dirty.erase(std::remove(dirty.begin(), dirty.end(), dest), dirty.end());
          SpillRegister(k, !mOperandsRead);
        }
      }
      state.Clear();
      break;
    }
  }
}

void CGIA32::ResetRegisters() {
  for (auto& d : mDirty) d.clear();
  for (int r = 0; r < 8; ++r) {
    mRegisters[r].Clear();
    mRegisters[r].mInUse = 0;
    mRegisters[r].mUseStamp = 0;
    mXMMRegisters[r].Clear();
    mXMMRegisters[r].mInUse = 0;
    mXMMRegisters[r].mUseStamp = 0;
  }
}

void CGIA32::InvalidateRegisters() {
  // What is still unwritten nobody reads: values that may be read later
  // were written back before the code that ends what the cache knows.
  for (auto& d : mDirty) d.clear();
  for (uint32_t holding = mHoldingRegisters; holding != 0; holding &= holding - 1) {
    int k = __builtin_ctz(holding);
    (k < kRegisterCount ? mRegisters[k] : mXMMRegisters[k - kRegisterCount]).Clear();
  }
}
