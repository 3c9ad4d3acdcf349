// CGPPC calls. PutParam collects the arguments; each call builds one
// argument block from them: word k in r(k + 3) for k below 8, beyond that at
// 24 + 4k in the outgoing parameter area; floating values in f1..f13 (their
// block words stay unused), later ones in their block slots. A structure
// result's address takes r3 and the block starts at word 1. After the
// branch r2 comes back from its save slot and the result is taken from r3,
// r3:r4 or f1. Calls by name and runtime calls are kind-0 fix-ups; calls
// through a pointer or a method table go through r12.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

constexpr unsigned kArgumentGPRWords = 8;  // r3..r10
constexpr int kArgumentFPRs = 13;          // f1..f13
// Callees with variable argument lists may read a whole register save area.
constexpr unsigned kVarArgsParameterArea = 104;
char const kPointerGlue[] = "%__ptr_glue";

bool IsStructureResult(TacAddr const* result) {
  return result != nilTacAddr && !result->IsConstant() &&
         result->mType.GetMainType() == kStructureType;
}

unsigned ArgumentBytes(TacAddr const* arg) {
  return CodeGenerator::AlignBytes(arg->mType.StorageSize(), 4);
}

string ConstantText(TacAddr const* addr) {
  if (addr == nilTacAddr) return string();
  QX_ASSERT(addr->IsConstant());
  return addr->GetValue().uString;
}

int ArgumentGPR(unsigned word) { return int(word) + 3; }
int SlotOffset(unsigned blockOffset) { return int(blockOffset) + CGPPC::kLinkageAreaSize; }

}  // namespace

void CGPPC::tac_PutParam(TacLine const& line) {
  QX_ASSERT(line.opA != nilTacAddr);
  mArguments.push_back(line.opA);
}

void CGPPC::PushStructureArgument(TacAddr const* arg, unsigned blockOffset) {
  unsigned size = arg->mType.StorageSize();
  // The address register must survive the argument registers it fills.
  int p = AllocateRegister(false, kSchemeAboveArgGPRs);
  LoadSymbolAddress(arg, p);
  int t = -1;
  if (blockOffset + AlignBytes(size, 4) > 4 * kArgumentGPRWords)
    t = AllocateRegister(false, SchemeExclude(p, kSchemeAboveArgGPRs));
  for (unsigned k = 0; k < size; k += 4) {
    // A large structure alone can carry a waiting branch out of reach.
    if (k && k % 1024 == 0) KeepBranchesInReach();
    unsigned word = (blockOffset + k) / 4;
    int w = word < kArgumentGPRWords ? ArgumentGPR(word) : t;
    int k16 = int(k);
    unsigned tail = size - k;
    if (tail >= 4) {
      ppc_lwz(w, p, k16);
    } else {
      // The last word is made of the bytes the structure has, in its high
      // bytes, so nothing past its end is read.
      if (tail == 1) {
        ppc_lbz(w, p, k16);
        ppc_slwi(w, w, 24);
      } else {
        ppc_lhz(w, p, k16);
        ppc_slwi(w, w, 16);
        if (tail == 3) {
          ppc_lbz(kR0, p, k16 + 2);
          ppc_slwi(kR0, kR0, 8);
          ppc_or(w, w, kR0);
        }
      }
    }
    if (word < kArgumentGPRWords) TouchGPR(w);
    else ppc_stw(t, kSP, SlotOffset(blockOffset + k));
  }
}

void CGPPC::PushCallParameters(TacAddr const* result) {
  QX_ASSERT(result);
  unsigned o = 0;
  int floats = 0;
  if (IsStructureResult(result)) {
    LoadSymbolAddress(result, kR3);
    o = 4;
  }
  for (unsigned long i = 0; i < mArguments.size(); ++i) {
    KeepBranchesInReach();
    TacAddr const* a = mArguments[i];
    unsigned w = o / 4;
    if (a->mType.IsFloat()) {
      if (floats < kArgumentFPRs) {
        LoadTacAddr(a, kF1 + floats);
      } else {
        int t = AllocateRegister(true, kSchemeAboveArgFPRs);
        LoadTacAddr(a, t);
        // A Single keeps its 4-byte slot (the block is laid out by sizes),
        // rounded as a store of it would be.
        if (a->mType.GetMainType() == kSingleType) {
          ppc_frsp(kF0, t);
          ppc_stfs(kF0, kSP, SlotOffset(o));
        } else {
          ppc_stfd(t, kSP, SlotOffset(o));
        }
      }
      ++floats;
    } else if (AddrIsInt64(a)) {
      if (w + 1 < kArgumentGPRWords) {
        LoadInt64TacAddr(a, ArgumentGPR(w), ArgumentGPR(w + 1));
      } else if (w + 1 == kArgumentGPRWords) {
        int lo = AllocateRegister(false, kSchemeAboveArgGPRs);
        LoadInt64TacAddr(a, ArgumentGPR(w), lo);
        ppc_stw(lo, kSP, SlotOffset(o + 4));
      } else {
        int hi, lo;
        AllocateInt64Registers(&hi, &lo, kSchemeAboveArgGPRs);
        LoadInt64TacAddr(a, hi, lo);
        ppc_stw(hi, kSP, SlotOffset(o));
        ppc_stw(lo, kSP, SlotOffset(o + 4));
      }
    } else if (AddrIsStruct(a)) {
      PushStructureArgument(a, o);
    } else if (w < kArgumentGPRWords) {
      LoadTacAddr(a, ArgumentGPR(w));
    } else {
      int t = AllocateRegister(false, kSchemeAboveArgGPRs);
      LoadTacAddr(a, t);
      ppc_stw(t, kSP, SlotOffset(o));
    }
    o += ArgumentBytes(a);
    if (o > mParameterAreaSize) mParameterAreaSize = o;
  }
}

void CGPPC::BackFromFunctionCall(TacAddr const* result) {
  ppc_lwz(kTOC, kSP, kSavedTOCOffset);
  InvalidateRegisters(true);
  // Any call may write through an address taken earlier in the function,
  // also into fields that other operands name; the list lives as long as
  // the function.
  for (unsigned long i = 0; i < mAddressTaken.size(); ++i) ForgetStorage(mAddressTaken[i]);
  mArguments.deleteAll();
  mSavesLR = true;
  if (result == nilTacAddr || result->IsConstant()) return;
  if (result->mType.IsFloat()) StoreTacAddr(kF1, result);
  else if (AddrIsInt64(result)) StoreInt64TacAddr(kR3, kR4, result);
  else if (!AddrIsStruct(result)) StoreTacAddr(kR3, result);
  else ForgetStorage(result);  // written through the address in r3
}

void CGPPC::CallRuntimeEntry(string const& linkName, TacAddr const* result) {
  QX_ASSERT(mFunc);
  PushCallParameters(result);
  MarkImport(Import::kImportPPCBranch, linkName, 0);
  ppc_bl(0);
  BackFromFunctionCall(result);
}

void CGPPC::CallIntrinsic(unsigned id, TacAddr const* result) {
  QX_ASSERT(id < mIntrinsicLinkNames.size());
  CallRuntimeEntry(mIntrinsicLinkNames[id], result);
}

void CGPPC::tac_Intrinsic(TacLine const& line) {
  QX_ASSERT_AT(line.opA->IsConstant() && line.opA->mType.GetMainType() == kSInt32Type, __FILE__,
               __LINE__, "line.opA->mType == kSInt32Type");
  long functionID = line.opA->GetValue().uSInt32;
  QX_ASSERT(functionID >= 0);
  QX_ASSERT(functionID < kQtyIntrinsics);
  QX_ASSERT_AT(long(mIntrinsicLinkNames.size()) > functionID, __FILE__, __LINE__,
               "mIntrinsicLinkNames.size() > functionID");
  CallIntrinsic(unsigned(functionID), line.result);
  if (IntrinsicHasVarArgs(int(functionID)) && mParameterAreaSize < kVarArgsParameterArea)
    mParameterAreaSize = kVarArgsParameterArea;
}

void CGPPC::tac_Call(TacLine const& line) {
  QX_ASSERT(line.opA->IsConstant());
  QX_ASSERT(kStringType == line.opA->mType.GetMainType());
  QX_ASSERT(line.opA->GetValue().uString.Length() > 0);
  QX_ASSERT(mFunc);
  PushCallParameters(line.result);
  MarkImport(Import::kImportPPCBranch, ConstantText(line.opA), ConstantText(line.opB), 0);
  ppc_bl(0);
  BackFromFunctionCall(line.result);
}

void CGPPC::CallThroughR12() {
  switch (mOptions.mLinkageModel) {
    case 0:
      // The glue switches r2 to the callee's and saves ours at 20(r1).
      MarkImport(Import::kImportPPCBranch, string(kPointerGlue), 0);
      ppc_bl(0);
      break;
    case 1:
      ppc_mtctr(kR12);
      ppc_bctrl();
      break;
    default:
      QX_ASSERT_AT(false, __FILE__, __LINE__, "unknown linkage model");
  }
}

void CGPPC::tac_CallPtr(TacLine const& line) {
  QX_ASSERT(mFunc);
  PushCallParameters(line.result);
  LoadTacAddr(line.opA, kR12);
  CallThroughR12();
  BackFromFunctionCall(line.result);
}

void CGPPC::tac_CallPtrVarargs(TacLine const& line) {
  tac_CallPtr(line);
  if (mParameterAreaSize < kVarArgsParameterArea) mParameterAreaSize = kVarArgsParameterArea;
}

void CGPPC::tac_CallVirtual(TacLine const& line) {
  QX_ASSERT(mFunc);
  QX_ASSERT(mArguments.size() > 0);
  QX_ASSERT_AT(line.opA->IsConstant() && kSInt32Type == line.opA->mType.GetMainType(), __FILE__,
               __LINE__, "line.opA->IsConstant() and kSInt32Type == line.opA->mType.GetMainType()");
  if (kObjectType != mArguments[0]->mType.GetMainType()) {
    mArguments.deleteAll();
    Error(kTypeMismatchError);
    return;
  }
  int object = IsStructureResult(line.result) ? kR4 : kR3;
  PushCallParameters(line.result);
  // The method table is the object's first word; its entries are 8 bytes
  // apart with the function pointer first.
  ppc_lwz(kR12, object, 0);
  int32_t disp = 8 * line.opA->GetValue().uSInt32;
  int32_t low = int16_t(disp & 0xFFFF);
  if (disp != low) ppc_addis(kR12, kR12, (disp - low) >> 16);
  ppc_lwz(kR12, kR12, low);
  CallThroughR12();
  BackFromFunctionCall(line.result);
}

void CGPPC::tac_FuncPtr(TacLine const& line) {
  QX_ASSERT(mFunc);
  QX_ASSERT(line.opA->IsConstant() && kStringType == line.opA->mType.GetMainType());
  string name = ConstantText(line.opA);
  string library = ConstantText(line.opB);
  int r = AllocateRegister(false, kSchemeAny);
  switch (mOptions.mLinkageModel) {
    case 0:
      // The function's descriptor lies in the global area.
      if (mOptions.mLongFunctionPointerOffsets) {
        MarkImport(Import::kImportCodeAddressHigh, name, library, 0);
        ppc_lis(r, 0);
        MarkImport(Import::kImportCodeAddressLow, name, library, 0);
        ppc_ori(r, r, 0);
        MarkImport(Import::kImportCodeAddressBase, name, library, 0);
        ppc_add(r, kTOC, r);
      } else {
        MarkImport(Import::kImportCodeAddressLow, name, library, 0);
        ppc_la(r, kTOC, 0);
      }
      break;
    case 1:
      MarkImport(Import::kImportCodeAddressHigh, name, library, 0);
      ppc_lis(r, 0);
      MarkImport(Import::kImportCodeAddressLow, name, library, 0);
      ppc_ori(r, r, 0);
      break;
    default:
      QX_ASSERT_AT(false, __FILE__, __LINE__, "unknown linkage model");
  }
  StoreTacAddr(r, line.result);
}
