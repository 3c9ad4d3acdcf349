// CGPPC operands: constants into registers, the base and displacement of a
// variable by storage class, loads and stores by type (narrow integers
// re-extended on every read), 64-bit pairs, variable addresses and
// structure copies.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include <cstring>

#include "Universal/assertToDebugStr.h"

bool ConstImmed(TacAddr const* addr) {
  if (!addr->IsConstant()) return false;
  // Only values that live whole in the 32-bit part: no floats, no text
  // (whose numeric part is 0), no 64-bit values.
  IRDataType const& type = addr->mType;
  if (type.Null() || type.IsFloat() || type.GetMainType() == kStringType) return false;
  if (type.StorageSize() > 4) return false;
  int32_t v = addr->GetValue().uSInt32;
  return v >= -32767 && v <= 32767;
}

void CGPPC::LoadInt32(int value, int reg) {
  if (value >= -32767 && value <= 32767) {
    ppc_li(reg, value);
    return;
  }
  ppc_lis(reg, value >> 16);
  ppc_ori(reg, reg, value & 0xFFFF);
}

void CGPPC::LoadConstant(TacAddr const* constant, int reg) {
  QX_ASSERT(constant->IsConstant());
  IRValue const& value = constant->GetValue();
  SimpleDataType type = constant->mType.GetMainType();
  switch (type) {
    case kSingleType: {
      uint32_t bits;
      std::memcpy(&bits, &value.uFloat32, 4);
      // Through the word just below the stack pointer.
      ppc_lis(kR0, int(bits >> 16));
      if (bits & 0xFFFF) ppc_ori(kR0, kR0, int(bits & 0xFFFF));
      ppc_stw(kR0, kSP, -4);
      ppc_lfs(reg, kSP, -4);
      return;
    }
    case kDoubleType: {
      uint64_t bits;
      std::memcpy(&bits, &value.uFloat64, 8);
      // Only +0.0 takes the short form: -0.0 keeps its sign.
      if (bits == 0) {
        ppc_xor(kR0, kR0, kR0);
        ppc_stw(kR0, kSP, -8);
      } else {
        ppc_lis(kR0, int(bits >> 48));
        if ((bits >> 32) & 0xFFFF) ppc_ori(kR0, kR0, int((bits >> 32) & 0xFFFF));
        ppc_stw(kR0, kSP, -8);
        ppc_lis(kR0, int((bits >> 16) & 0xFFFF));
        if (bits & 0xFFFF) ppc_ori(kR0, kR0, int(bits & 0xFFFF));
      }
      ppc_stw(kR0, kSP, -4);
      ppc_lfd(reg, kSP, -8);
      return;
    }
    case kStringType:
      if (value.uString.Length() == 0) {
        ppc_xor(reg, reg, reg);
      } else if (mOptions.mLongStringOffsets) {
        MarkImport(Import::kImportStringHigh, value.uString, 0);
        ppc_lis(kR0, 0);
        MarkImport(Import::kImportStringLow, value.uString, 0);
        ppc_ori(kR0, kR0, 0);
        QX_ASSERT_AT(mOptions.mLinkageModel <= 1, __FILE__, __LINE__, "linkage model 0 or 1");
        // Model 0 keeps the literal's address in the global area, model 1
        // the literal itself.
        if (mOptions.mLinkageModel == 0) ppc_lwzx(reg, kTOC, kR0);
        else ppc_add(reg, kTOC, kR0);
      } else {
        MarkImport(Import::kImportStringLow, value.uString, 0);
        ppc_lwz(reg, kTOC, 0);
      }
      return;
    case kBooleanType:
    case kSInt8Type:
    case kUInt8Type:
    case kSInt16Type:
    case kUInt16Type:
      // Narrow constants load as their 32-bit value, like the wider ones.
      LoadInt32(value.uSInt32, reg);
      return;
    default:
      if (!IsWordType(type)) FailOperandType("No load support for datatype ", constant, __FILE__, __LINE__);
      LoadInt32(value.uSInt32, reg);
      return;
  }
}

void CGPPC::MarkLocalDataReference() { mFrameReferences.push_back(Length()); }

void CGPPC::LoadGlobal(TacAddr const* var) {
  QX_ASSERT_AT(mCode, __FILE__, __LINE__, "mCode");
  QX_ASSERT(!var->IsConstant());
  MarkImport(Import::kImportPPCGlobal, var->LinkID(), 0);
  NoteGlobal(var);
}

void CGPPC::MarkDataReference(TacAddr const* var, int* base, int* offset, int baseScheme,
                              int extra) {
  QX_ASSERT(var && base && offset);
  QX_ASSERT(!var->IsConstant());
  switch (var->GetStorageClass()) {
    case kStackDataStorage:
      *base = kSP;
      *offset = int(var->StorageOffset()) + kLinkageAreaSize + extra;
      MarkLocalDataReference();
      return;
    case kObjectDataStorage: {
      QX_ASSERT_AT(nilTacAddr != mObjectBase, __FILE__, __LINE__, "nilTacAddr != mObjectBase");
      *base = LoadTacAddrFrom(mObjectBase, baseScheme);
      *offset = int(var->StorageOffset()) + mObjectBaseOffset + extra;
      if (*offset != int16_t(*offset)) {
        // A field beyond the 16-bit displacement: its high part goes into a
        // register of its own, the base keeps the object.
        int far = AllocateRegister(false, SchemeExclude(*base, baseScheme));
        *base = AddHighHalf(far, *base, offset);
      }
      return;
    }
    case kStaticDataStorage:
      *base = kTOC;
      *offset = extra;  // the fix-up adds the variable's offset
      LoadGlobal(var);
      return;
  }
  QX_ASSERT(!"unknown storage class");
}

int CGPPC::AddHighHalf(int reg, int base, int* offset) {
  // The low half is read signed: the high half rounds to make up for it.
  int low = int16_t(*offset & 0xFFFF);
  ppc_addis(reg, base, (*offset - low) >> 16);
  TouchGPR(reg);
  *offset = low;
  return reg;
}

void CGPPC::LoadTacAddr(TacAddr const* addr, int reg) {
  SimpleDataType type = addr->mType.GetMainType();
  bool isFloat = addr->mType.IsFloat();
  int cached = LocateLoadedAddr(addr);
  if (cached) {
    if (isFloat) {
      if (cached != reg) ppc_fmr(reg, cached);
    } else {
      // A register recorded by a store may hold more than the narrow
      // variable's bits: every read gives what a reload would.
      switch (type) {
        case kSInt8Type: ppc_extsb(reg, cached); break;
        case kBooleanType:
        case kUInt8Type: ppc_andi(reg, cached, 255); mSavesCR = true; break;
        case kSInt16Type: ppc_extsh(reg, cached); break;
        case kUInt16Type: ppc_andi(reg, cached, 65535); mSavesCR = true; break;
        default:
          if (cached != reg) ppc_mr(reg, cached);
          break;
      }
    }
  } else if (addr->IsConstant()) {
    LoadConstant(addr, reg);
  } else {
    if (IsPairType(addr->mType))
      FailOperandType("Don't use LoadTacAddr for a 64-bit int on a 32-bit machine", addr, __FILE__,
               __LINE__);
    AccessForms forms = MemoryForms(type, false);
    if (!forms.displacement || type == kNilType)
      FailOperandType("No load support for datatype ", addr, __FILE__, __LINE__);
    int base, offset;
    MarkDataReference(addr, &base, &offset);
    (this->*forms.displacement)(reg, base, offset);
    if (type == kSInt8Type) ppc_extsb(reg, reg);
    if (type == kSInt16Type) ppc_extsh(reg, reg);
  }
  RegisterState* state = isFloat ? &mFPRs[reg] : &mGPRs[reg];
  Touch(state);
  Touch(state, addr);
}

int CGPPC::LoadTacAddrFrom(TacAddr const* addr, int scheme) {
  int reg = LocateLoadedAddr(addr);
  SimpleDataType type = addr->mType.GetMainType();
  bool narrow = IsByteType(type) || type == kSInt16Type || type == kUInt16Type;
  if (!reg) reg = AllocateRegister(addr->mType.IsFloat(), scheme);
  else if (!narrow) return reg;
  LoadTacAddr(addr, reg);
  return reg;
}

int CGPPC::LoadTacAddr(TacAddr const* addr) { return LoadTacAddrFrom(addr, kSchemeAny); }

void CGPPC::StoreTacAddr(int reg, TacAddr const* dest) {
  QX_ASSERT_AT(reg >= 0 && reg < 32, __FILE__, __LINE__, "rSource >= 0 && rSource < 32");
  QX_ASSERT_AT(!dest->IsConstant(), __FILE__, __LINE__, "!dest->IsConstant()");
  SimpleDataType type = dest->mType.GetMainType();
  bool isFloat = dest->mType.IsFloat();
  if (IsPairType(dest->mType))
    FailOperandType("Don't use StoreTacAddr for a 64-bit int on a 32-bit machine", dest, __FILE__,
             __LINE__);
  // Every register that held the old value, under this or another operand
  // of the same storage, no longer does.
  ForgetStorage(dest);
  AccessForms forms = MemoryForms(type, true);
  if (!forms.displacement) FailOperandType("unstorable type ", dest, __FILE__, __LINE__);
  // stfs only drops bits: rounding to single is frsp's. Before the
  // reference mark, which belongs to the store.
  int source = reg;
  if (type == kSingleType) {
    ppc_frsp(kF0, reg);
    source = kF0;
  }
  int base, offset;
  MarkDataReference(dest, &base, &offset, isFloat ? kSchemeAny : SchemeExclude(reg, kSchemeAny));
  (this->*forms.displacement)(source, base, offset);
  // reg keeps the unrounded value, which is not the Single's: only a reload
  // gives that.
  if (type != kSingleType) Touch(isFloat ? &mFPRs[reg] : &mGPRs[reg], dest);
}

void CGPPC::LoadInt64TacAddr(TacAddr const* addr, int hi, int lo) {
  IRDataType const& type = addr->mType;
  QX_ASSERT(type.IsInteger() || type.GetMainType() == kCurrencyType);
  QX_ASSERT_AT(hi != lo, __FILE__, __LINE__, "*hiReg != *loReg");
  if (type.StorageSize() < 8) {
    if (!type.Signed()) {
      ppc_xor(hi, hi, hi);
      // hi no longer holds what it cached; the load below must not find it there.
      TouchGPR(hi);
    }
    LoadTacAddr(addr, lo);
    if (type.Signed()) ppc_srawi(hi, lo, 31);
  } else if (addr->IsConstant()) {
    uint64_t v = uint64_t(addr->GetValue().uSInt64);
    ppc_lis(lo, int((v >> 16) & 0xFFFF));
    ppc_ori(lo, lo, int(v & 0xFFFF));
    ppc_lis(hi, int((v >> 48) & 0xFFFF));
    ppc_ori(hi, hi, int((v >> 32) & 0xFFFF));
  } else {
    PairAccess(&PPCOpWriter::ppc_lwz, hi, lo, addr);
  }
  // Used and recent, but a 64-bit value is never found in the cache.
  TouchGPR(hi);
  TouchGPR(lo);
}

void CGPPC::LoadInt64TacAddr(TacAddr const* addr, int* hi, int* lo) {
  AllocateInt64Registers(hi, lo, kSchemeAny);
  LoadInt64TacAddr(addr, *hi, *lo);
}

void CGPPC::StoreInt64TacAddr(int hi, int lo, TacAddr const* dest) {
  IRDataType const& type = dest->mType;
  QX_ASSERT(type.IsInteger() || type.GetMainType() == kCurrencyType);
  QX_ASSERT_AT(!dest->IsConstant(), __FILE__, __LINE__, "!dest->IsConstant()");
  if (type.StorageSize() != 8) {
    StoreTacAddr(lo, dest);
    return;
  }
  ForgetStorage(dest);
  PairAccess(&PPCOpWriter::ppc_stw, hi, lo, dest);
}

void CGPPC::PairAccess(void (PPCOpWriter::*form)(int, int, int), int hi, int lo, TacAddr const* var) {
  // The high word first; an object base stays out of the pair.
  int scheme = SchemeExclude2(hi, lo, kSchemeAny);
  int base, offset;
  MarkDataReference(var, &base, &offset, scheme);
  (this->*form)(hi, base, offset);
  MarkDataReference(var, &base, &offset, scheme, 4);
  (this->*form)(lo, base, offset);
}

void CGPPC::LoadSymbolAddress(TacAddr const* var, int reg) {
  QX_ASSERT(!var->IsConstant());
  switch (var->GetStorageClass()) {
    case kStackDataStorage:
      MarkLocalDataReference();
      ppc_la(reg, kSP, int(var->StorageOffset()) + kLinkageAreaSize);
      break;
    case kObjectDataStorage: {
      QX_ASSERT_AT(nilTacAddr != mObjectBase, __FILE__, __LINE__, "nilTacAddr != mObjectBase");
      int base = LoadTacAddr(mObjectBase);
      int offset = int(var->StorageOffset()) + mObjectBaseOffset;
      if (offset != int16_t(offset)) base = AddHighHalf(reg, base, &offset);
      ppc_la(reg, base, offset);
      break;
    }
    case kStaticDataStorage:
      LoadGlobal(var);
      ppc_la(reg, kTOC, 0);
      break;
  }
  // After the instruction: the base may have been loaded into reg itself.
  TouchGPR(reg);
}

int CGPPC::LoadSymbolAddress(TacAddr const* var) {
  int reg = AllocateRegister(false, kSchemeAny);
  LoadSymbolAddress(var, reg);
  return reg;
}

void CGPPC::CopyStructure(int rDest, int rSrc, unsigned bytes) {
  QX_ASSERT(rDest != rSrc);
  QX_ASSERT(bytes > 0);
  if (bytes > 16) {
    int counter = AllocateRegister(false, SchemeExclude2(rDest, rSrc, kSchemeAny));
    LoadInt32(int(bytes / 16), counter);
    ppc_mtctr(counter);
    for (int k = 0; k < 16; k += 4) {
      ppc_lwz(kR0, rSrc, k);
      ppc_stw(kR0, rDest, k);
    }
    ppc_addi(rDest, rDest, 16);
    ppc_addi(rSrc, rSrc, 16);
    ppc_bdnz(-40);
    // Both pointers moved on.
    TouchGPR(rDest);
    TouchGPR(rSrc);
    bytes %= 16;
  }
  int at = 0;
  for (; bytes >= 4; bytes -= 4, at += 4) {
    ppc_lwz(kR0, rSrc, at);
    ppc_stw(kR0, rDest, at);
  }
  if (bytes >= 2) {
    ppc_lhz(kR0, rSrc, at);
    ppc_sth(kR0, rDest, at);
    bytes -= 2;
    at += 2;
  }
  if (bytes) {
    ppc_lbz(kR0, rSrc, at);
    ppc_stb(kR0, rDest, at);
  }
}
