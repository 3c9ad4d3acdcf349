// CGIA32 whole-value moves: Noop, Store (scalars, 64-bit values, floats,
// structures), Zero, Varptr, and Baseref, which names the object whose
// fields the following lines address.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Universal/assertToDebugStr.h"

void CGIA32::tac_Noop(TacLine const& line) {
  (void)line;
  ia32_nop();
}

void CGIA32::tac_Debugout(TacLine const& line) {
  (void)line;
  QX_ASSERT(0);  // never produced by the translators
}

bool CGIA32::DeadResult(TacAddr const* dest) {
  if (!mOptions.mSkipDeadStores || mInProlog) return false;
  FlowVar const* f = Flow(dest);
  if (!f || !(f->tracked && f->local ? !ReadLater(dest) : DeadWrite())) return false;
  ForgetStorage(dest);
  if (dest->GetStorageClass() == kStaticDataStorage) NoteGlobal(dest);
  mStoreLeftOut = true;
  return true;
}

void CGIA32::tac_Store(TacLine const& line) {
  QX_ASSERT(!line.result->IsConstant());
  // Nil into a variable that holds Nil already.
  if (KnownNil(line.result) && NilValue(line.opA)) return;
  // A value nobody reads.
  if (!ExprIsStruct(line) && DeadResult(line.result)) return;
  // A borrowed receiver's release clears the slot only: no need to fill it.
  if (ClearedRelease(line)) return;
  // Nothing reads the exception variable of a default handler whose normal
  // path goes straight past its test.
  if (DefaultHandlerBypassed(line)) {
    mStoreLeftOut = true;
    return;
  }
  if (ExprIsFloat(line)) {
    if (FloatsInXMM()) {
      StoreTacAddr(LoadFloatAs(line.opA, line.result->mType.GetMainType(), kSelectAnyXMM), line.result);
    } else {
      // The x87 converts between Single and Double on the way.
      PushFloatTacAddr(line.opA);
      PopFloatTacAddr(line.result);
    }
  } else if (ExprIsInt64(line)) {
    int hi, lo;
    LoadInt64TacAddr(line.opA, &hi, &lo, kSelectAnyGPR);
    StoreInt64TacAddr(hi, lo, line.result);
  } else if (ExprIsStruct(line)) {
    ForgetStorage(line.result);
    int d = LoadSymbolAddress(line.result, kSelectAnyGPR);
    int s = LoadSymbolAddress(line.opA, SchemeExclude(d, kSelectAnyGPR));
    CopyStructure(d, s, line.result->mType.StorageSize(), kSelectAnyGPR);
  } else {
    int r = LoadTacAddr(line.opA, kSelectAnyGPR);
    StoreTacAddr(r, line.result);
  }
}

void CGIA32::tac_Zero(TacLine const& line) {
  QX_ASSERT(line.result != nilTacAddr);
  QX_ASSERT(!line.result->IsConstant());
  TacAddr const* dest = line.result;
  if (KnownNil(dest)) return;
  if (BorrowedArrayClear(dest)) {
    ForgetStorage(dest);
    mStoreLeftOut = true;
    return;
  }
  if (!AddrIsStruct(dest) && DeadResult(dest)) return;
  if (dest->mType.IsFloat() && mOptions.mImmediateOperands && !mOptions.mUseSSE2FloatingPointMath &&
      dest->GetStorageClass() == kStackDataStorage) {
    // +0.0 is all zero bits: stored as words, without the x87.
    int z = LoadTacAddr(gTacZero, kSelectAnyGPR);
    int disp = StackDisplacement(dest);
    for (unsigned at = 0; at < dest->mType.StorageSize(); at += 4)
      ia32_mov_store(ModDisp(disp + int(at)), z, kEBP, disp + int(at));
  } else if (dest->mType.IsFloat() && FloatsInXMM()) {
    // +0.0 is all zero bits in either type.
    int z = AllocateRegister(kSelectAnyXMM, kNoRegister);
    ia32_xorpd(kModRegister, z, z);
    StoreTacAddr(z, dest);
  } else if (dest->mType.IsFloat()) {
    // Through the x87 also under SSE2: the shared 0.0 is a Double, and the
    // x87 narrows it for a Single where an XMM move would not.
    PushFloatTacAddr(gTacFloatZero);
    PopFloatTacAddr(dest);
  } else if (AddrIsInt64(dest)) {
    int hi, lo;
    LoadInt64TacAddr(gTacZero, &hi, &lo, kSelectAnyGPR);
    StoreInt64TacAddr(hi, lo, dest);
  } else if (AddrIsStruct(dest)) {
    ClearStructure(dest);
  } else {
    StoreTacAddr(LoadTacAddr(gTacZero, kSelectAnyGPR), dest);
  }
}

void CGIA32::tac_Varptr(TacLine const& line) {
  QX_ASSERT(!line.opA->IsConstant());
  QX_ASSERT(mFunc);
  int r = LoadSymbolAddress(line.opA, kSelectAnyGPR);
  StoreTacAddr(r, line.result);
}

void CGIA32::tac_Baseref(TacLine const& line) {
  mObjectBase = line.opA;
  if (line.opB->IsConstant() && line.opB != nilTacAddr)
    mObjectBaseOffset = uint32_t(line.opB->GetValue().uSInt32);
}
