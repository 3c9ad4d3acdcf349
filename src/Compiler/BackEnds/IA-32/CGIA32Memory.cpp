// CGIA32 memory access through a pointer (Peek, Poke) and byte-order swaps
// (EndianSwap). The pointer is a 32-bit value in a register p; the offset is
// absent ([p]), a constant ([p + c]) or a variable o ([p + o] with a SIB
// byte, or p advanced by o where the instruction has no indexed form).
#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Universal/assertToDebugStr.h"

namespace {

// Passed to PointerMove as a plain int; the number in each name is the width in bits. The 8 and 16
// bit loads change only the low part of the register, so the caller has to clear or sign-extend
// the rest.
enum PointerMoveKind { kLoad8, kLoad16, kLoad32, kStore8, kStore16, kStore32 };

}  // namespace

// Yields one of three states: absent (no constant, no register), a constant in disp, or a register
// in reg. A constant emits no code here. A variable is loaded into a register allowed by scheme,
// so the caller must exclude from it every register it still needs. A constant 0 still counts as
// constant.
CGIA32::PointerOffset CGIA32::LoadPointerOffset(TacAddr const* offset, int scheme) {
  PointerOffset at{false, 0, kNoRegister};
  if (offset == nilTacAddr) return at;
  if (offset->IsConstant()) {
    QX_ASSERT(kSInt32Type == offset->mType.GetMainType());
    at.constant = true;
    at.disp = offset->GetValue().uSInt32;
    return at;
  }
  at.reg = LoadTacAddr(offset, scheme);
  return at;
}

// Emits one move between reg and memory at p plus the offset. The extra bytes are folded into the
// displacement, which works only without a register offset; PointerMovePair advances the register
// itself instead.
void CGIA32::PointerMove(int move, int reg, int p, PointerOffset const& at, int extra) {
  if (at.reg != kNoRegister) {
    // [p + o]: SIB with scale 1; p and o are never ESP or EBP.
    QX_ASSERT(extra == 0);
    // The 4 in the r/m place announces the SIB byte, then come scale, index and base. In that
    // encoding index 4 would mean no index and base 5 a bare address, hence the ban on ESP and
    // EBP.
    switch (move) {
      case kLoad8: ia32_mov8(kModIndirect, reg, 4, 0, at.reg, p); break;
      case kLoad16: ia32_mov16(kModIndirect, reg, 4, 0, at.reg, p); break;
      case kLoad32: ia32_mov(kModIndirect, reg, 4, 0, at.reg, p); break;
      case kStore8: ia32_mov8_store(kModIndirect, reg, 4, 0, at.reg, p); break;
      case kStore16: ia32_mov16_store(kModIndirect, reg, 4, 0, at.reg, p); break;
      default: ia32_mov_store(kModIndirect, reg, 4, 0, at.reg, p); break;
    }
    return;
  }
  // The high word of a pair at constant offset 8 gets 8 + 4 = 12. With no offset it gets 4, and so
  // takes the displacement form below instead of the bare [p].
  int disp = at.disp + extra;
  if (!at.constant && disp == 0) {
    switch (move) {
      case kLoad8: ia32_mov8(kModIndirect, reg, p); break;
      case kLoad16: ia32_mov16(kModIndirect, reg, p); break;
      case kLoad32: ia32_mov(kModIndirect, reg, p); break;
      case kStore8: ia32_mov8_store(kModIndirect, reg, p); break;
      case kStore16: ia32_mov16_store(kModIndirect, reg, p); break;
      default: ia32_mov_store(kModIndirect, reg, p); break;
    }
    return;
  }
  IA32Mod mod = ModDisp(disp);
  switch (move) {
    case kLoad8: ia32_mov8(mod, reg, p, disp); break;
    case kLoad16: ia32_mov16(mod, reg, p, disp); break;
    case kLoad32: ia32_mov(mod, reg, p, disp); break;
    case kStore8: ia32_mov8_store(mod, reg, p, disp); break;
    case kStore16: ia32_mov16_store(mod, reg, p, disp); break;
    default: ia32_mov_store(mod, reg, p, disp); break;
  }
}

// The low word at [p + offset], the high word 4 bytes above it; a register
// offset is advanced in between (it is the caller's scratch).
void CGIA32::PointerMovePair(int move, int hi, int lo, int p, PointerOffset const& at) {
  // With p = 1000 and o = 16 the low word is at 1016; o then becomes 20 and the high word is at
  // 1020. On a load, lo is overwritten while p and o are still needed, so all four registers must
  // differ.
  PointerMove(move, lo, p, at, 0);
  if (at.reg != kNoRegister) {
    ia32_add_imm8_se(kModRegister, at.reg, 4);
    TouchRegister(at.reg);
    PointerMove(move, hi, p, at, 0);
  } else {
    PointerMove(move, hi, p, at, 4);
  }
}

// Folds the offset into p for users that take a bare address, such as CopyStructure. p no longer
// holds the pointer variable's value afterwards, hence the TouchRegister; an absent offset leaves
// p as it is.
void CGIA32::AdvancePointer(int p, PointerOffset const& at) {
  if (at.reg != kNoRegister) {
    ia32_add(kModRegister, p, at.reg);
    TouchRegister(p);
  } else if (at.constant) {
    ia32_add_imm32(kModRegister, p, at.disp);
    TouchRegister(p);
  }
}

// The destination's type decides the width and the path: 64-bit pair, structure, float, then
// scalars of up to 32 bits. opA is the pointer and opB the offset.
void CGIA32::tac_Peek(TacLine const& line) {
  TacAddr const* dest = line.result;
  QX_ASSERT(dest != nilTacAddr);
  QX_ASSERT(line.opA != nilTacAddr);
  if (ElementPeekLeftOut(line)) return;
  SimpleDataType type = dest->mType.GetMainType();

  // A Double or an 8-byte structure has this size too, but must not be split into a register pair;
  // each goes on to its own branch.
  if (dest->mType.StorageSize() == 8 && !dest->mType.IsFloat() && !AddrIsStruct(dest)) {
    QX_ASSERT_AT(IsPairType(dest->mType), __FILE__, __LINE__, "peek unknown 64-bit type");
    int p = LoadTacAddr(line.opA, kSelectAnyGPR);
    int hi, lo;
    AllocateInt64Registers(&hi, &lo, SchemeExclude(p, kSelectAnyGPR));
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude3(p, hi, lo, kSelectAnyGPR));
    PointerMovePair(kLoad32, hi, lo, p, at);
    StoreInt64TacAddr(hi, lo, dest);
    return;
  }

  if (AddrIsStruct(dest)) {
    // The copy writes dest through its address, not through StoreTacAddr, so what is known of its
    // old value is dropped first.
    ForgetStorage(dest);
    int p = LoadTacAddr(line.opA, kSelectAnyGPR);
    int d = LoadSymbolAddress(dest, SchemeExclude(p, kSelectAnyGPR));
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude2(p, d, kSelectAnyGPR));
    AdvancePointer(p, at);
    CopyStructure(d, p, dest->mType.StorageSize(), kSelectAnyGPR);
    return;
  }

  if (dest->mType.IsFloat()) {
    int p = LoadTacAddr(line.opA, kSelectAnyGPR);
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude(p, kSelectAnyGPR));
    int disp = at.disp;
    if (at.reg != kNoRegister) {
      // The x87 loads have no indexed form here: advance p instead.
      ia32_add(kModRegister, p, at.reg);
      TouchRegister(p);
    }
    bool isDouble = type == kDoubleType;
    // A register offset is already part of p here and leaves constant false, so it shares the bare
    // [p] form with an absent offset.
    if (at.constant) {
      if (isDouble) ia32_fld64(ModDisp(disp), p, disp);
      else ia32_fld32(ModDisp(disp), p, disp);
    } else {
      if (isDouble) ia32_fld64(kModIndirect, p);
      else ia32_fld32(kModIndirect, p);
    }
    PopFloatTacAddr(dest);
    return;
  }

  int r;
  int move;
  bool isUnsigned = false;
  // Width in bytes of a signed narrow value, 0 for none. The byte 0xFF becomes 255 as UInt8,
  // through the cleared register, but -1 as SInt8, through SignExtend.
  int extend = 0;
  switch (type) {
    case kBooleanType: case kUInt8Type:
      // Only EAX, ECX, EDX and EBX have a low byte that an 8-bit move can name in 32-bit code.
      r = AllocateRegister(kSelect8BitGPR, kNoRegister);
      isUnsigned = true;
      move = kLoad8;
      break;
    case kSInt8Type:
      r = AllocateRegister(kSelect8BitGPR, kEAX);
      move = kLoad8;
      extend = 1;
      break;
    case kUInt16Type:
      r = AllocateRegister(kSelectAnyGPR, kNoRegister);
      isUnsigned = true;
      move = kLoad16;
      break;
    case kSInt16Type:
      r = AllocateRegister(kSelectAnyGPR, kEAX);
      move = kLoad16;
      extend = 2;
      break;
    default:
      if (!IsWordType(type)) {
        QX_ASSERT_AT(false, __FILE__, __LINE__, "peek unknown type");
        return;
      }
      // A 32-bit load replaces the whole register, so nothing needs clearing and the choice can
      // wait until p is loaded.
      r = kNoRegister;
      move = kLoad32;
      break;
  }
  int p;
  if (r == kNoRegister) {
    p = LoadTacAddr(line.opA, kSelectAnyGPR);
    r = AllocateRegister(SchemeExclude(p, kSelectAnyGPR), kNoRegister);
  } else {
    // Cleared before the address is loaded: the narrow load keeps the rest.
    if (isUnsigned) ia32_xor(kModRegister, r, r);
    p = LoadTacAddr(line.opA, SchemeExclude(r, kSelectAnyGPR));
  }
  // r is excluded because it may already be cleared: an offset loaded into it would leave its
  // upper bits in the result.
  PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude2(p, r, kSelectAnyGPR));
  PointerMove(move, r, p, at, 0);
  if (extend) SignExtend(r, extend);
  StoreTacAddr(r, dest);
}

// Here line.result is the address to write through: it is read, not assigned. opA is the value,
// whose type decides the width, and opB the offset.
void CGIA32::tac_Poke(TacLine const& line) {
  TacAddr const* value = line.opA;
  QX_ASSERT(value != nilTacAddr);
  QX_ASSERT(line.result != nilTacAddr);
  SimpleDataType type = value->mType.GetMainType();

  if (value->mType.StorageSize() == 8 && !value->mType.IsFloat() && !AddrIsStruct(value)) {
    QX_ASSERT_AT(IsPairType(value->mType), __FILE__, __LINE__, "poke of unknown 64-bit type");
    int p = LoadTacAddr(line.result, kSelectAnyGPR);
    int hi, lo;
    LoadInt64TacAddr(value, &hi, &lo, SchemeExclude(p, kSelectAnyGPR));
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude3(p, hi, lo, kSelectAnyGPR));
    PointerMovePair(kStore32, hi, lo, p, at);
  } else if (AddrIsStruct(value)) {
    int p = LoadTacAddr(line.result, kSelectAnyGPR);
    int s = LoadSymbolAddress(value, SchemeExclude(p, kSelectAnyGPR));
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude2(p, s, kSelectAnyGPR));
    AdvancePointer(p, at);
    CopyStructure(p, s, value->mType.StorageSize(), kSelectAnyGPR);
  } else if (value->mType.IsFloat()) {
    // The value waits on the x87 stack while the address is worked out in general registers; the
    // fstp below stores and pops it, leaving the stack balanced.
    PushFloatTacAddr(value);
    int p = LoadTacAddr(line.result, kSelectAnyGPR);
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude(p, kSelectAnyGPR));
    if (at.reg != kNoRegister) {
      ia32_add(kModRegister, p, at.reg);
      TouchRegister(p);
    }
    bool isDouble = type == kDoubleType;
    if (at.constant) {
      if (isDouble) ia32_fstp64(ModDisp(at.disp), p, at.disp);
      else ia32_fstp32(ModDisp(at.disp), p, at.disp);
    } else {
      if (isDouble) ia32_fstp64(kModIndirect, p);
      else ia32_fstp32(kModIndirect, p);
    }
  } else {
    int scheme;
    int move;
    // Signed and unsigned share a case, unlike in tac_Peek: a narrow store ignores the upper bits.
    if (type == kBooleanType || type == kSInt8Type || type == kUInt8Type) {
      scheme = kSelect8BitGPR;
      move = kStore8;
    } else if (type == kSInt16Type || type == kUInt16Type) {
      scheme = kSelectAnyGPR;
      move = kStore16;
    } else {
      // A write that silently did nothing would lose the script's data.
      QX_ASSERT_AT(IsWordType(type), __FILE__, __LINE__, "poke unknown type");
      scheme = kSelectAnyGPR;
      move = kStore32;
    }
    int v = LoadTacAddr(value, scheme);
    int p = LoadTacAddr(line.result, SchemeExclude(v, kSelectAnyGPR));
    // v and p are both live until the move, so the offset may take neither.
    PointerOffset at = LoadPointerOffset(line.opB, SchemeExclude2(v, p, kSelectAnyGPR));
    PointerMove(move, v, p, at, 0);
  }
  // The write may have changed any variable, cached or not.
  InvalidateRegisters();
}

// Works on the operands' memory by address and size alone, so a float's bits are swapped as they
// are, without passing through the x87. Sizes other than 2, 4 and 8 are refused.
void CGIA32::tac_EndianSwap(TacLine const& line) {
  QX_ASSERT(line.opA != nilTacAddr);
  QX_ASSERT(line.result != nilTacAddr);
  QX_ASSERT(line.opA->mType == line.result->mType);
  QX_ASSERT(!line.opA->mType.RefCounted());
  unsigned int size = line.opA->mType.StorageSize();
  int s = LoadSymbolAddress(line.opA, kSelectAnyGPR);
  int d = LoadSymbolAddress(line.result, SchemeExclude(s, kSelectAnyGPR));
  int free = SchemeExclude2(s, d, kSelectAnyGPR);
  switch (size) {
    case 4: {
      int t = AllocateRegister(free, kNoRegister);
      ia32_mov(kModIndirect, t, s);
      ia32_bswap(t);
      ia32_mov_store(kModIndirect, t, d);
      break;
    }
    case 8: {
      // Both words are read before either is written: d may be s.
      int high = AllocateRegister(free, kNoRegister);
      int low = AllocateRegister(SchemeExclude(high, free), kNoRegister);
      ia32_mov(kModDisp8, high, s, 4);
      ia32_mov(kModIndirect, low, s);
      ia32_bswap(high);
      ia32_bswap(low);
      // The words trade places as well as being reversed: 0x1122334455667788 has high word
      // 0x11223344, which is stored first as 0x44332211, and the result is 0x8877665544332211.
      ia32_mov_store(kModIndirect, high, d);
      ia32_mov_store(kModDisp8, low, d, 4);
      break;
    }
    case 2: {
      // The swap exchanges the register's two low bytes, and only the byte-addressable registers
      // can name both. The upper half holds leftovers, which the 16-bit store does not write.
      int t = AllocateRegister(SchemeExclude2(s, d, kSelect8BitGPR), kNoRegister);
      ia32_mov16(kModIndirect, t, s);
      ia32_xchg_swap8(t);
      ia32_mov16_store(kModIndirect, t, d);
      break;
    }
    default:
      QX_ASSERT_AT(false, __FILE__, __LINE__, "illegal swap size");
      return;
  }
  // Written behind the cache's back.
  ForgetStorage(line.result);
}
