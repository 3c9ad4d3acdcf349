// CGPPC life cycle, options, writer overflow, the object base and the
// register cache (allocation, look-up, invalidation).
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Universal/assertToDebugStr.h"

void PrologBufWriter::ppc_BufferFullError() { mOwner->ppc_BufferFullError(); }

CGPPC::CGPPC()
    : PPCOpBufWriter(kBodyBufferSize),
      mProlog(new PrologBufWriter(kPrologBufferSize, this)),
      mObjectBase(nilTacAddr) {}

CGPPC::~CGPPC() { delete mProlog; }

void CGPPC::Configure(CGPPCOptions const& options, SimpleVector<string> const& linkNames) {
  mOptions = options;
  mIntrinsicLinkNames = linkNames;
}

void CGPPC::ppc_BufferFullError() {
  // Once: every later word of the function is dropped as well.
  if (!mAbort) Error(kTooManyFixups);
}

void CGPPC::tac_Baseref(TacLine const& line) {
  // A cached field belongs to the object it was read from.
  ForgetObjectFields();
  mObjectBase = line.opA;
  if (line.opB->IsConstant() && line.opB != nilTacAddr) mObjectBaseOffset = line.opB->GetValue().uSInt32;
}

// ---- register cache ----

int CGPPC::SchemeExclude(int reg, int scheme) {
  QX_ASSERT(reg >= 0 && reg < 32);
  return int(uint32_t(scheme) & ~(1u << reg));
}

void CGPPC::Touch(RegisterState* state, TacAddr const* addr) {
  state->Record(addr);
  state->mUseStamp = HitClock();
}

void CGPPC::Touch(RegisterState* state) {
  state->Clear();
  state->mInUse = 1;
}

void CGPPC::TouchGPR(int reg) {
  QX_ASSERT(reg >= 0 && reg < kGPRCount);
  Touch(&mGPRs[reg]);
  Touch(&mGPRs[reg], nilTacAddr);
}

void CGPPC::TouchFPR(int reg) {
  QX_ASSERT(reg >= 0 && reg < kFPRCount);
  Touch(&mFPRs[reg]);
  Touch(&mFPRs[reg], nilTacAddr);
}

int CGPPC::AllocateRegister(bool isFloat, int scheme) {
  RegisterState* bank = isFloat ? mFPRs : mGPRs;
  int lowest = isFloat ? 1 : 3;
  int chosen = -1;
  uint32_t oldest = 0x7FFFFFFF;
  // An empty register at once, else the least recently used; among equal
  // stamps the highest-numbered one.
  for (int r = 31; r >= lowest; --r) {
    if (!RegMatchesScheme(r, scheme)) continue;
    if (!bank[r].Valid()) {
      chosen = r;
      break;
    }
    if (bank[r].mUseStamp < oldest) {
      oldest = bank[r].mUseStamp;
      chosen = r;
    }
  }
  QX_ASSERT_AT(chosen >= 0, __FILE__, __LINE__, "rDest >= 0");
  // Holds no operand yet, but is taken and most recent: the next allocation
  // must pass it by, also when every register caches something.
  Touch(&bank[chosen]);
  Touch(&bank[chosen], nilTacAddr);
  return chosen;
}

void CGPPC::AllocateInt64Registers(int* hi, int* lo, int scheme) {
  QX_ASSERT_AT(hi, __FILE__, __LINE__, "hiReg");
  QX_ASSERT_AT(lo, __FILE__, __LINE__, "loReg");
  *hi = AllocateRegister(false, scheme);
  *lo = AllocateRegister(false, SchemeExclude(*hi, scheme));
  QX_ASSERT_AT(*hi != *lo, __FILE__, __LINE__, "*hiReg != *loReg");
}

int CGPPC::LocateLoadedAddr(TacAddr const* addr) {
  bool isFloat = addr->mType.IsFloat();
  RegisterState* bank = isFloat ? mFPRs : mGPRs;
  int lowest = isFloat ? 1 : 3;
  for (int r = 31; r >= lowest; --r) {
    if (bank[r].Valid() && bank[r].Contains(addr)) {
      bank[r].mUseStamp = HitClock();
      return r;
    }
  }
  return 0;
}

void CGPPC::ForgetStorage(TacAddr const* dest) {
  for (int r = 0; r < 64; ++r) {
    RegisterState& state = r < 32 ? mGPRs[r] : mFPRs[r - 32];
    for (int i = 0; i < state.Count(); ++i) {
      if (StorageOverlaps(state.Item(i), dest)) {
        state.Clear();
        break;
      }
    }
  }
}

void CGPPC::ForgetObjectFields() {
  for (int r = 0; r < 64; ++r) {
    RegisterState& state = r < 32 ? mGPRs[r] : mFPRs[r - 32];
    for (int i = state.Count() - 1; i >= 0; --i) {
      TacAddr const* held = state.Item(i);
      if (!held->IsConstant() && held->GetStorageClass() == kObjectDataStorage) state.Clear(held);
    }
  }
}

bool CGPPC::AddressTaken(TacAddr const* var) const {
  for (unsigned long i = 0; i < mAddressTaken.size(); ++i)
    if (mAddressTaken[i] == var) return true;
  return false;
}

void CGPPC::InvalidateRegisters(bool afterCall) {
  for (int r = 0; r < kGPRCount; ++r) {
    RegisterState& state = mGPRs[r];
    if (!afterCall || r < 13) {
      state.Clear();
      continue;
    }
    // Non-volatile across the call: constants and stack variables whose
    // address nobody took keep their value.
    for (int i = state.Count() - 1; i >= 0; --i) {
      TacAddr const* held = state.Item(i);
      bool keep = held != nilTacAddr &&
                  (held->IsConstant() ||
                   (held->GetStorageClass() == kStackDataStorage && !AddressTaken(held)));
      if (!keep) state.Clear(held);
    }
  }
  for (int r = 0; r < kFPRCount; ++r) mFPRs[r].Clear();
}

void CGPPC::ResetRegisters() {
  for (int r = 0; r < 32; ++r) {
    RegisterState* states[2] = {&mGPRs[r], &mFPRs[r]};
    for (RegisterState* state : states) {
      state->Clear();
      state->mInUse = 0;
      state->mUseStamp = 0;
    }
  }
  mClock = 0;
}
