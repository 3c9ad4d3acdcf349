// CGPPC memory access through a pointer (Peek, Poke), variable addresses
// (Varptr) and byte-order swaps (EndianSwap). The pointer is a 32-bit value
// in a register p; the offset is absent ([p], the indexed form with rA 0),
// a small constant (the displacement form) or a register q (the indexed
// form). Structures are copied between p, advanced by the offset, and the
// variable's address. Swaps go through the byte-reversed indexed loads.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Universal/assertToDebugStr.h"

CGPPC::PointerOffset CGPPC::LoadPointerOffset(TacAddr const* offset, int scheme) {
  PointerOffset at;
  if (offset == nilTacAddr) return at;
  at.present = true;
  if (ConstImmed(offset)) {
    at.immediate = true;
    at.value = offset->GetValue().uSInt32;
    return at;
  }
  at.value = LoadTacAddrFrom(offset, scheme);
  return at;
}

void CGPPC::AdvancePointer(int p, PointerOffset const& at) {
  if (!at.present) return;
  if (at.immediate) ppc_addi(p, p, at.value);
  else ppc_add(p, at.value, p);
  TouchGPR(p);
}

void CGPPC::PointerAccess(AccessForms const& forms, int reg, int p, PointerOffset const& at) {
  PPCOpWriter* w = this;
  if (!at.present) (w->*forms.indexed)(reg, 0, p);
  else if (at.immediate) (w->*forms.displacement)(reg, p, at.value);
  else (w->*forms.indexed)(reg, at.value, p);
}

CGPPC::AccessForms CGPPC::MemoryForms(SimpleDataType type, bool store) {
  using W = PPCOpWriter;
  switch (type) {
    case kBooleanType: case kSInt8Type: case kUInt8Type:
      return store ? AccessForms{&W::ppc_stb, &W::ppc_stbx} : AccessForms{&W::ppc_lbz, &W::ppc_lbzx};
    case kSInt16Type: case kUInt16Type:
      return store ? AccessForms{&W::ppc_sth, &W::ppc_sthx} : AccessForms{&W::ppc_lhz, &W::ppc_lhzx};
    case kSingleType:
      return store ? AccessForms{&W::ppc_stfs, &W::ppc_stfsx} : AccessForms{&W::ppc_lfs, &W::ppc_lfsx};
    case kDoubleType:
      return store ? AccessForms{&W::ppc_stfd, &W::ppc_stfdx} : AccessForms{&W::ppc_lfd, &W::ppc_lfdx};
    default:
      if (!IsWordType(type)) return AccessForms{nullptr, nullptr};
      return store ? AccessForms{&W::ppc_stw, &W::ppc_stwx} : AccessForms{&W::ppc_lwz, &W::ppc_lwzx};
  }
}

void CGPPC::tac_Varptr(TacLine const& line) {
  QX_ASSERT(!line.opA->IsConstant());
  int r = LoadSymbolAddress(line.opA);
  StoreTacAddr(r, line.result);
  // Whoever holds the address may change opA in any call: no register
  // keeps it across one.
  if (!AddressTaken(line.opA)) mAddressTaken.push_back(line.opA);
}

void CGPPC::tac_Peek(TacLine const& line) {
  TacAddr const* dest = line.result;
  QX_ASSERT(dest != nilTacAddr);
  QX_ASSERT(line.opA != nilTacAddr);
  int p = LoadTacAddr(line.opA);
  int others = SchemeExclude(p, kSchemeAny);

  if (AddrIsInt64(dest)) {
    int hi, lo, q = 0;
    if (line.opB != nilTacAddr) {
      q = LoadTacAddrFrom(line.opB, others);
      others = SchemeExclude(q, others);
    }
    AllocateInt64Registers(&hi, &lo, others);
    if (!q) {
      ppc_lwzx(hi, 0, p);
      ppc_lwz(lo, p, 4);
    } else {
      ppc_lwzux(hi, q, p);  // q becomes p + q
      ppc_lwz(lo, q, 4);
      TouchGPR(q);
    }
    StoreInt64TacAddr(hi, lo, dest);
    return;
  }

  if (AddrIsStruct(dest)) {
    // Written behind the cache's back, fields included.
    ForgetStorage(dest);
    int d = AllocateRegister(false, others);
    LoadSymbolAddress(dest, d);
    AdvancePointer(p, LoadPointerOffset(line.opB, SchemeExclude(d, others)));
    TouchGPR(p);
    unsigned size = dest->mType.StorageSize();
    if (size) CopyStructure(d, p, size);
    TouchGPR(d);
    return;
  }

  PointerOffset at = LoadPointerOffset(line.opB, others);
  bool isFloat = dest->mType.IsFloat();
  int scheme = others;
  if (isFloat) scheme = kSchemeAny;
  else if (at.present && !at.immediate) scheme = SchemeExclude(at.value, others);
  int d = AllocateRegister(isFloat, scheme);
  SimpleDataType type = dest->mType.GetMainType();
  AccessForms forms = MemoryForms(type, false);
  QX_ASSERT_AT(forms.indexed, __FILE__, __LINE__, "peek unknown datatype");
  if (type == kUInt8Type || type == kUInt16Type) ppc_xor(d, d, d);
  PointerAccess(forms, d, p, at);
  if (type == kSInt8Type) {
    ppc_extsb(d, d);
  } else if (type == kSInt16Type) {
    ppc_extsh(d, d);
  } else if (type == kBooleanType) {
    // Any non-zero byte reads as True.
    ppc_cmpwi(0, d, 0);
    ppc_mfcr(d);
    ppc_rlwinm(d, d, 3, 31, 31);
    ppc_xori(d, d, 1);
    mSavesCR = true;
  }
  StoreTacAddr(d, dest);
}

void CGPPC::tac_Poke(TacLine const& line) {
  TacAddr const* value = line.opA;
  QX_ASSERT(value != nilTacAddr);
  QX_ASSERT(line.result != nilTacAddr);

  if (AddrIsInt64(value)) {
    int hi, lo;
    LoadInt64TacAddr(value, &hi, &lo);
    int others = SchemeExclude2(hi, lo, kSchemeAny);
    int p = LoadTacAddrFrom(line.result, others);
    if (line.opB == nilTacAddr) {
      ppc_stwx(hi, 0, p);
      ppc_stw(lo, p, 4);
    } else {
      int q = LoadTacAddrFrom(line.opB, SchemeExclude(p, others));
      ppc_stwux(hi, q, p);  // q becomes p + q
      ppc_stw(lo, q, 4);
      TouchGPR(q);
    }
  } else if (AddrIsStruct(value)) {
    int p = LoadTacAddr(line.result);
    int s = AllocateRegister(false, SchemeExclude(p, kSchemeAny));
    LoadSymbolAddress(value, s);
    AdvancePointer(p, LoadPointerOffset(line.opB, SchemeExclude2(p, s, kSchemeAny)));
    TouchGPR(p);
    unsigned size = value->mType.StorageSize();
    if (size) CopyStructure(p, s, size);
    TouchGPR(s);
  } else {
    int v = LoadTacAddr(value);
    int others = value->mType.IsFloat() ? kSchemeAny : SchemeExclude(v, kSchemeAny);
    int p = LoadTacAddrFrom(line.result, others);
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude(p, others));
    SimpleDataType type = value->mType.GetMainType();
    AccessForms forms = MemoryForms(type, true);
    // A write that silently did nothing would lose the script's data.
    QX_ASSERT_AT(forms.indexed, __FILE__, __LINE__, "poke of unknown datatype");
    if (type == kSingleType) {
      // stfs drops bits; the Single is the rounded value.
      ppc_frsp(kF0, v);
      v = kF0;
    }
    PointerAccess(forms, v, p, at);
  }
  // The pointer may lead to any variable, cached or not.
  InvalidateRegisters(false);
}

void CGPPC::tac_EndianSwap(TacLine const& line) {
  QX_ASSERT(line.opA != nilTacAddr);
  QX_ASSERT(line.result != nilTacAddr);
  QX_ASSERT(line.opA->mType == line.result->mType);
  QX_ASSERT(!line.opA->mType.RefCounted());
  unsigned size = line.opA->mType.StorageSize();
  int b, o;
  switch (size) {
    case 2: case 4: {
      MarkDataReference(line.opA, &b, &o);
      // The offset register is written by the next instruction, which the
      // reference above marks: it carries the variable's displacement.
      int r = AllocateRegister(false, SchemeExclude(b, kSchemeAny));
      ppc_li(r, o);
      if (size == 4) ppc_lwbrx(r, b, r);
      else ppc_lhbrx(r, b, r);
      MarkDataReference(line.result, &b, &o, SchemeExclude(r, kSchemeAny));
      if (size == 4) ppc_stw(r, b, o);
      else ppc_sth(r, b, o);
      break;
    }
    case 8: {
      MarkDataReference(line.opA, &b, &o);
      int f = AllocateRegister(false, SchemeExclude(b, kSchemeAny));
      int h, l;
      AllocateInt64Registers(&h, &l, SchemeExclude2(b, f, kSchemeAny));
      ppc_li(f, o);
      ppc_lwbrx(h, b, f);
      ppc_addi(f, f, 4);
      ppc_lwbrx(l, b, f);
      // Each word reversed, and the two words change places.
      int kept = SchemeExclude2(h, l, kSchemeAny);
      MarkDataReference(line.result, &b, &o, kept);
      ppc_stw(l, b, o);
      MarkDataReference(line.result, &b, &o, kept, 4);
      ppc_stw(h, b, o);
      break;
    }
    default:
      QX_ASSERT_AT(false, __FILE__, __LINE__, "illegal swap size");
      return;
  }
  // Written behind the cache's back.
  ForgetStorage(line.result);
}
