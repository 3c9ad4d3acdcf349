// CGIA32 operand access: how a variable of each storage class (stack frame,
// object field, static data) or a constant is brought into a register,
// written back, pushed onto the x87 stack, widened to 64 bits, addressed,
// and how structures are copied and cleared.
#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Universal/assertToDebugStr.h"

// Moves values between registers and memory for stack, object and static variables and for
// constants. Most methods turn the variable into a MemOperand, emit the instruction and then mark
// its 32-bit field if it names a static. They share one record of which register holds which
// variable: LoadTacAddr reads and fills it, stores call ForgetStorage before the memory changes,
// and a register about to hold something else is touched. A mark is placed relative to the end of
// the last instruction, so it must directly follow the instruction it belongs to.
int CGIA32::StackDisplacement(TacAddr const* var) const {
  // A parameter may have a home of its own, which replaces the computed frame slot; a result of 0
  // from ParameterHome means it has none.
  if (!mParameterHomes.empty()) {
    if (int home = ParameterHome(var->StorageOffset())) return home;
  }
  // Frame variables lie below EBP and the displacement names their lowest byte: frame offset 8
  // with size 4 gives -12, covering EBP-12 to EBP-9.
  return -int(FrameOffset(var) + var->mType.StorageSize());
}

// Gives the operand of a variable, with extra added to reach a later part of it, such as 4 for a
// high half. For an object field this may itself emit a load of the object base into a register of
// baseScheme, so call it before emitting the instruction that uses the operand, and keep registers
// that must survive out of baseScheme.
CGIA32::MemOperand CGIA32::VariableOperand(TacAddr const* var, int baseScheme, int extra) {
  switch (var->GetStorageClass()) {
    case kStackDataStorage:
      return At(kEBP, StackDisplacement(var) + extra);
    case kObjectDataStorage: {
      QX_ASSERT(mObjectBase != nilTacAddr);
      int base = LoadTacAddr(mObjectBase, baseScheme);
      return At(base, int(var->StorageOffset() + mObjectBaseOffset) + extra);
    }
    case kStaticDataStorage:
      // With mod 0, rm 5 means an absolute 32-bit address, not EBP. The field holds just extra, so
      // the caller has to mark it with the static's name.
      return MemOperand{kModIndirect, kEBP, extra};
  }
  QX_ASSERT(!"unknown storage class");
  return MemOperand{kModIndirect, kEBP, 0};
}

// The writer remembers the displacement only of its last instruction. With 106 bytes in the buffer
// and the field starting 4 bytes before the end, the import lands at offset 102; an immediate
// after the displacement is counted in that distance.
void CGIA32::MarkDisplacement(Import::Type type, string const& name) {
  MarkImportAt(type, name, string(), CodeBufferLength() - ia32_DisplacementFromEnd());
}

void CGIA32::MarkImmediate(Import::Type type, string const& name, string const& library) {
  MarkImportAt(type, name, library, CodeBufferLength() - ia32_Immediate32FromEnd());
}

// Besides marking the field, this notes the static so that the module lays it out.
void CGIA32::GlobalInDisplacement(TacAddr const* var) {
  QX_ASSERT(!var->IsConstant());
  MarkDisplacement(Import::kImportDataAddress, var->LinkID());
  NoteGlobal(var);
}

void CGIA32::GlobalInImmediate(TacAddr const* var) {
  QX_ASSERT(!var->IsConstant());
  MarkImmediate(Import::kImportDataAddress, var->LinkID());
  NoteGlobal(var);
}

// cbw and cwde work on EAX alone, so a value in another register travels through EAX, whose own
// content is kept on the stack meanwhile. Size 1 needs both steps: AL 0xFE becomes AX 0xFFFE, then
// EAX 0xFFFFFFFE.
void CGIA32::SignExtend(int reg, int size) {
  QX_ASSERT(reg != kNoRegister);
  QX_ASSERT(1 == size || 2 == size);
  if (reg != kEAX) {
    ia32_push(kEAX);
    ia32_mov(kModRegister, kEAX, reg);
  }
  if (size == 1) ia32_cbw();
  ia32_cwde();
  if (reg != kEAX) {
    ia32_mov(kModRegister, reg, kEAX);
    ia32_pop(kEAX);
  }
}

// Returns a register within scheme that holds the value, widened to 32 bits if it is a narrow
// integer. A register already recorded for the operand is reused, or copied if it lies outside
// scheme; otherwise one is allocated and filled from memory or from the constant. The result is
// recorded, so a caller that changes the register must touch it.
int CGIA32::LoadTacAddr(TacAddr const* addr, int scheme) {
  SimpleDataType type = addr->mType.GetMainType();
  int preferred = kNoRegister;
  if (type == kBooleanType || type == kUInt8Type) {
    scheme = ByteRegisters(scheme);
  } else if (type == kSInt8Type) {
    scheme = ByteRegisters(scheme);
    // In EAX, SignExtend needs no push, moves or pop around its conversion.
    preferred = kEAX;
  } else if (type == kSInt16Type) {
    preferred = kEAX;
  }
  QX_ASSERT(scheme);
  bool isFloat = addr->mType.IsFloat();
  if (isFloat) QX_ASSERT(IsXMMScheme(scheme));

  int reg = kNoRegister;
  if (LocateLoadedAddr(addr, scheme, &reg)) {
    bool moved = false;
    if (!RegMatchesScheme(reg, scheme)) {
      int to = AllocateRegister(scheme, preferred);
      if (isFloat) ia32_movsd(kModRegister, to, reg);
      else ia32_mov(kModRegister, to, reg);
      reg = to;
      moved = true;
    }
    // A register recorded by a store of a narrow variable may hold more than
    // the variable's bits; a hit must give what a reload would. What else it
    // holds unwritten goes to memory before the bits change.
    bool narrow = type == kBooleanType || type == kUInt8Type || type == kUInt16Type ||
                  type == kSInt8Type || type == kSInt16Type;
    if (narrow && !isFloat) SpillRegister(reg, !mOperandsRead);
    bool normalised = true;
    switch (type) {
      case kBooleanType: ia32_and_imm8_se(kModRegister, reg, 1); break;
      case kUInt8Type: ia32_and_imm32(kModRegister, reg, 0xFF); break;
      case kUInt16Type: ia32_and_imm32(kModRegister, reg, 0xFFFF); break;
      case kSInt8Type: SignExtend(reg, 1); break;
      case kSInt16Type: SignExtend(reg, 2); break;
      default: normalised = false; break;
    }
    RegisterState& state = isFloat ? mXMMRegisters[reg] : mRegisters[reg];
    // Masking or extending may have made the register differ from other variables recorded for it,
    // so the old records go and only this operand is entered.
    if (normalised || moved) {
      Touch(state);
      state.Record(addr);
    }
    return reg;
  }

  reg = AllocateRegister(scheme, preferred);
  if (!addr->IsConstant()) {
    MemOperand m;
    // A float's result is an XMM register and cannot collide with the base in a general register,
    // so only integer fields need the choice below.
    if (addr->GetStorageClass() == kObjectDataStorage && !isFloat) {
      QX_ASSERT(mObjectBase != nilTacAddr);
      int baseScheme = SchemeExclude(reg, scheme);
      int base;
      if (baseScheme) {
        base = LoadTacAddr(mObjectBase, baseScheme);
      } else {
        // No second register: load the base into the result register and
        // read the field over it (every load form reads before it writes).
        base = LoadTacAddr(mObjectBase, scheme);
        QX_ASSERT(reg == base);
        // The field is about to overwrite the base, so the register must no longer be recorded as
        // holding it.
        Touch(mRegisters[reg]);
      }
      m = At(base, int(addr->StorageOffset() + mObjectBaseOffset));
    } else {
      m = VariableOperand(addr, kSelectAnyGPR);
    }
    bool isStatic = addr->GetStorageClass() == kStaticDataStorage;
    switch (type) {
      case kBooleanType: case kSInt8Type: case kUInt8Type:
        // A byte load leaves the upper 24 bits as they were, possibly part of the base address,
        // hence the masking or extension after it. The static's mark comes first, while the load
        // is still the last instruction.
        ia32_mov8(m.mod, reg, m.rm, m.disp);
        if (isStatic) GlobalInDisplacement(addr);
        if (type == kBooleanType) ia32_and_imm8_se(kModRegister, reg, 1);
        else if (type == kSInt8Type) SignExtend(reg, 1);
        else ia32_and_imm32(kModRegister, reg, 0xFF);
        break;
      case kSInt16Type:
        ia32_mov16(m.mod, reg, m.rm, m.disp);
        if (isStatic) GlobalInDisplacement(addr);
        SignExtend(reg, 2);
        break;
      case kUInt16Type:
        // movzx: clearing the register first would destroy a base it shares.
        ia32_movzx16(m.mod, reg, m.rm, m.disp);
        if (isStatic) GlobalInDisplacement(addr);
        break;
      case kSingleType:
        ia32_movss(m.mod, reg, m.rm, m.disp);
        if (isStatic) GlobalInDisplacement(addr);
        break;
      case kDoubleType:
        ia32_movsd(m.mod, reg, m.rm, m.disp);
        if (isStatic) GlobalInDisplacement(addr);
        break;
      default:
        if (!IsWordType(type)) FailOperandType("No load support for datatype ", addr, __FILE__, __LINE__);
        ia32_mov(m.mod, reg, m.rm, m.disp);
        if (isStatic) GlobalInDisplacement(addr);
        break;
    }
  } else {
    IRValue const& value = addr->GetValue();
    if (type == kStringType) {
      // The address field is written as 0 and the import names the string; an empty string gets no
      // import and the register stays 0.
      ia32_mov_imm32(reg, 0);
      if (value.uString.Length() > 0) MarkImmediate(Import::kImportStringAddress, value.uString);
    } else if (isFloat) {
      QX_ASSERT(mOptions.mUseSSE2FloatingPointMath);
      // From the constant pool: no store and reload through the stack.
      MemOperand m = FloatConstantOperand(addr);
      if (type == kDoubleType) ia32_movsd(m.mod, reg, m.rm, m.disp);
      else ia32_movss(m.mod, reg, m.rm, m.disp);
      FixUp(m);
    } else if (IsWordType(type) || IsByteType(type) || type == kSInt16Type ||
               type == kUInt16Type) {
      int32_t low = value.uSInt32;
      // The xor is shorter than a move of 0 but changes the flags, as do the masks above, so no
      // load may be emitted between a comparison and the jump that tests it.
      if (low == 0) ia32_xor(kModRegister, reg, reg);
      else ia32_mov_imm32(reg, low);
    } else {
      FailOperandType("No load support for datatype ", addr, __FILE__, __LINE__);
    }
  }
  if (isFloat) {
    mXMMRegisters[reg].Record(addr);
  } else {
    QX_ASSERT(RegMatchesScheme(reg, kSelectAnyGPR));
    mRegisters[reg].Record(addr);
  }
  return reg;
}

// Writes reg to dest, or leaves the store out when it can be deferred. Either way older records of
// dest are dropped first, so that no register is later taken for its current value.
void CGIA32::StoreTacAddr(int reg, TacAddr const* dest) {
  QX_ASSERT(reg >= 0 && reg < 8);
  QX_ASSERT(!dest->IsConstant());
  QX_ASSERT(mFunc);
  SimpleDataType type = dest->mType.GetMainType();
  bool isFloat = dest->mType.IsFloat();
  if (isFloat) QX_ASSERT(mOptions.mUseSSE2FloatingPointMath);
  // Only EAX to EBX have a low byte to store: in a byte instruction, register number 6 means DH,
  // not the low byte of ESI.
  if (IsByteType(type) && !RegMatchesScheme(reg, kSelect8BitGPR)) {
    int byteReg = AllocateRegister(SchemeExclude(reg, kSelect8BitGPR), kNoRegister);
    ia32_mov(kModRegister, byteReg, reg);
    reg = byteReg;
  }
  // Every register that held the old value, under this or another operand
  // of the same storage, no longer does.
  ForgetStorage(dest);

  // No instruction is emitted here. If the block reads dest later, the register goes on the dirty
  // list, as memory is now behind it; otherwise neither a store nor a record is made. Floats are
  // not deferred, which lets the x87 code read them straight from memory.
  if (!isFloat && Deferrable(dest)) {
    mStoreLeftOut = true;
    // The module still lays the static out (and sees two types of one name).
    if (dest->GetStorageClass() == kStaticDataStorage) NoteGlobal(dest);
    // Read later in this block: the register holds it until then.
    if (ReadLater(dest)) {
      mRegisters[reg].Record(dest);
      mDirty[reg].push_back(dest);
    }
    return;
  }

  MemOperand m;
  // The static goes into the operand itself so that FixUp can mark the store. Without immediate
  // operands, its address is first loaded into a register.
  if (dest->GetStorageClass() == kStaticDataStorage && mOptions.mImmediateOperands) {
    m = MemOperand{kModIndirect, kEBP, 0, dest};
  } else if (dest->GetStorageClass() == kStaticDataStorage) {
    // The address must not land on the value still to be stored; a float value sits in an XMM
    // register, so any general register will do.
    int address = AllocateRegister(isFloat ? kSelectAnyGPR : SchemeExclude(reg, kSelectAnyGPR),
                                   kNoRegister);
    ia32_mov_imm32(address, 0);
    GlobalInImmediate(dest);
    m = At(address, 0);
  } else {
    QX_ASSERT(dest->GetStorageClass() != kObjectDataStorage || nilTacAddr != mObjectBase);
    m = VariableOperand(dest, isFloat ? kSelectAnyGPR : SchemeExclude(reg, kSelectAnyGPR));
  }
  switch (type) {
    case kBooleanType: case kSInt8Type: case kUInt8Type:
      ia32_mov8_store(m.mod, reg, m.rm, m.disp);
      break;
    case kSInt16Type: case kUInt16Type:
      ia32_mov16_store(m.mod, reg, m.rm, m.disp);
      break;
    case kSingleType:
      ia32_movss_store(m.mod, reg, m.rm, m.disp);
      break;
    case kDoubleType:
      ia32_movsd_store(m.mod, reg, m.rm, m.disp);
      break;
    default:
      if (!IsWordType(type)) FailOperandType("unstorable type ", dest, __FILE__, __LINE__);
      ia32_mov_store(m.mod, reg, m.rm, m.disp);
      break;
  }
  FixUp(m);
  // Recorded last: loading an object base or address register may have
  // reused nothing of reg, but the store itself is what makes reg current.
  if (isFloat) mXMMRegisters[reg].Record(dest);
  else mRegisters[reg].Record(dest);
}

// Loads an integer or currency value as a hi:lo pair, widening one that is not 8 bytes long.
// Neither half stays recorded at the end, so the caller may change both registers freely.
void CGIA32::LoadInt64TacAddr(TacAddr const* addr, int* hi, int* lo, int scheme) {
  QX_ASSERT_AT(addr->mType.IsInteger() || kCurrencyType == addr->mType.GetMainType(), __FILE__,
               __LINE__, "source->mType.IsInteger() or kCurrencyType == source->mType.GetMainType()");
  if (addr->mType.StorageSize() == 8) {
    AllocateInt64Registers(hi, lo, scheme);
    if (addr->IsConstant()) {
      int64_t v = addr->GetValue().uSInt64;
      // The constant 0x0000000100000002 gives lo 2 and hi 1.
      ia32_mov_imm32(*lo, int(uint32_t(v)));
      ia32_mov_imm32(*hi, int(uint32_t(uint64_t(v) >> 32)));
    } else if (addr->GetStorageClass() == kStaticDataStorage) {
      ia32_mov(kModIndirect, *lo, kEBP, 0);
      GlobalInDisplacement(addr);
      ia32_mov(kModIndirect, *hi, kEBP, 4);
      GlobalInDisplacement(addr);
    } else {
      // The base stays within the caller's scheme, which may keep a register
      // of its own out of reach.
      MemOperand m = VariableOperand(addr, SchemeExclude2(*hi, *lo, scheme));
      ia32_mov(m.mod, *lo, m.rm, m.disp);
      // The mod is chosen again for the high half: a displacement of 124 fits in 8 bits, but 128
      // does not.
      ia32_mov(ModDisp(m.disp + 4), *hi, m.rm, m.disp + 4);
    }
  } else {
    // Within the caller's scheme: a pair loaded before may still be live.
    *lo = LoadTacAddr(addr, scheme);
    *hi = AllocateRegister(SchemeExclude(*lo, scheme), kNoRegister);
    // Shifting right by 31 copies the sign into every bit: -5 gives hi 0xFFFFFFFF and 5 gives 0.
    // An unsigned value always gets 0.
    if (addr->mType.Signed()) {
      ia32_mov(kModRegister, *hi, *lo);
      ia32_sar_imm8(kModRegister, *hi, 31);
    } else {
      ia32_xor(kModRegister, *hi, *hi);
    }
  }
  Touch(mRegisters[*hi]);
  Touch(mRegisters[*lo]);
}

void CGIA32::StoreInt64TacAddr(int hi, int lo, TacAddr const* dest) {
  QX_ASSERT_AT(dest->mType.IsInteger() || kCurrencyType == dest->mType.GetMainType(), __FILE__,
               __LINE__, "dest->mType.IsInteger() or kCurrencyType == dest->mType.GetMainType()");
  QX_ASSERT(!dest->IsConstant());
  // A narrower destination takes the low half alone; hi is dropped.
  if (dest->mType.StorageSize() != 8) {
    StoreTacAddr(lo, dest);
    return;
  }
  ForgetStorage(dest);
  if (dest->GetStorageClass() == kStaticDataStorage) {
    ia32_mov_store(kModIndirect, lo, kEBP, 0);
    GlobalInDisplacement(dest);
    ia32_mov_store(kModIndirect, hi, kEBP, 4);
    GlobalInDisplacement(dest);
  } else {
    // The base is kept apart from both halves, since loading it over either would destroy a value
    // not yet stored.
    MemOperand m = VariableOperand(dest, SchemeExclude2(hi, lo, kSelectAnyGPR));
    ia32_mov_store(m.mod, lo, m.rm, m.disp);
    ia32_mov_store(ModDisp(m.disp + 4), hi, m.rm, m.disp + 4);
  }
}

void CGIA32::PushInt64TacAddr(TacAddr const* addr) {
  int hi, lo;
  LoadInt64TacAddr(addr, &hi, &lo, kSelectAnyGPR);
  // The high half goes first, so that the low half ends at the lower address and ESP points to a
  // normal little-endian 64-bit value.
  ia32_push(hi);
  ia32_push(lo);
}

// Leaves the value on top of the x87 stack. A constant is built on the processor stack from its
// bit pattern, high half first, loaded through ESP and removed again: the double 1.0 pushes
// 0x3FF00000 and then 0.
void CGIA32::PushFloatTacAddr(TacAddr const* value) {
  QX_ASSERT(value->mType.IsFloat());
  bool isDouble = value->mType.GetMainType() == kDoubleType;
  if (value->IsConstant()) {
    IRValue const& v = value->GetValue();
    if (isDouble) {
      uint64_t bits;
      __builtin_memcpy(&bits, &v.uFloat64, 8);
      ia32_push_imm32(int(uint32_t(bits >> 32)));
      ia32_push_imm32(int(uint32_t(bits)));
      ia32_fld64(kModIndirect, kESP);
      ia32_add_imm32(kModRegister, kESP, 8);
    } else {
      uint32_t bits;
      __builtin_memcpy(&bits, &v.uFloat32, 4);
      ia32_push_imm32(int(bits));
      ia32_fld32(kModIndirect, kESP);
      ia32_add_imm32(kModRegister, kESP, 4);
    }
    return;
  }
  MemOperand m = FloatOperand(value);
  if (isDouble) ia32_fld64(m.mod, m.rm, m.disp);
  else ia32_fld32(m.mod, m.rm, m.disp);
  FixUp(m);
}

// x87 loads and stores need a memory operand. A static is named in the displacement if immediate
// operands are allowed, otherwise its address is put in a register; the caller calls FixUp after
// the instruction in both cases.
CGIA32::MemOperand CGIA32::FloatOperand(TacAddr const* var) {
  if (var->GetStorageClass() != kStaticDataStorage) return VariableOperand(var, kSelectAnyGPR);
  if (mOptions.mImmediateOperands) return MemOperand{kModIndirect, kEBP, 0, var};
  int r = AllocateRegister(kSelectAnyGPR, kNoRegister);
  ia32_mov_imm32(r, 0);
  GlobalInImmediate(var);
  return At(r, 0);
}

void CGIA32::PopFloatTacAddr(TacAddr const* var) {
  QX_ASSERT(var->mType.IsFloat());
  QX_ASSERT(!var->IsConstant());
  // An XMM register may still be recorded with the old value, which the x87 store does not update.
  ForgetStorage(var);
  bool isDouble = var->mType.GetMainType() == kDoubleType;
  MemOperand m = FloatOperand(var);
  if (isDouble) ia32_fstp64(m.mod, m.rm, m.disp);
  else ia32_fstp32(m.mod, m.rm, m.disp);
  FixUp(m);
}

// The register returned holds an address and is not recorded as any variable, so the caller may
// advance it. For an object field it is the base register itself with the field's offset added.
int CGIA32::LoadSymbolAddress(TacAddr const* var, int scheme) {
  QX_ASSERT(!var->IsConstant());
  int r;
  switch (var->GetStorageClass()) {
    case kStackDataStorage:
      r = AllocateRegister(scheme, kNoRegister);
      ia32_lea(ModDisp(StackDisplacement(var)), r, kEBP, StackDisplacement(var));
      return r;
    case kObjectDataStorage:
      QX_ASSERT(mObjectBase != nilTacAddr);
      r = LoadTacAddr(mObjectBase, scheme);
      Touch(mRegisters[r]);  // about to stop holding the base
      ia32_add_imm32(kModRegister, r, int(var->StorageOffset() + mObjectBaseOffset));
      return r;
    case kStaticDataStorage:
      r = AllocateRegister(scheme, kNoRegister);
      ia32_mov_imm32(r, 0);
      GlobalInImmediate(var);
      return r;
  }
  QX_ASSERT(!"unknown storage class");
  return kNoRegister;
}

// Copies bytes from [rSrc] to [rDest]. Above 16 bytes a loop moves 16 at a time and advances both
// pointers, so the caller cannot count on them afterwards. For 39 bytes the loop runs twice and
// the remaining 7 go as 4, 2 and 1.
void CGIA32::CopyStructure(int rDest, int rSrc, unsigned int bytes, int scheme) {
  QX_ASSERT(rDest != rSrc);
  if (bytes == 0) return;
  // An odd size ends with a byte move, so the temporary must then have a low byte.
  int tempScheme = (bytes & 1) ? SchemeExclude2(rDest, rSrc, kSelect8BitGPR)
                               : SchemeExclude2(rDest, rSrc, scheme);
  int t = AllocateRegister(tempScheme, kNoRegister);
  if (bytes > 16) {
    unsigned int iterations = bytes / 16;
    QX_ASSERT(iterations > 0);
    ia32_mov_imm32(t, int(iterations));
    uint32_t loopStart = CodeBufferLength();
    for (int k = 0; k < 16; k += 4) {
      // The temporary is busy as the loop counter, so each word goes through the stack, which
      // every pop balances again.
      ia32_push(kModDisp8, rSrc, k);
      ia32_pop(kModDisp8, rDest, k);
    }
    ia32_add_imm8_se(kModRegister, rSrc, 16);
    ia32_add_imm8_se(kModRegister, rDest, 16);
    if (t == kECX) {
      // Branch distances count from the end of the branch: loop takes 2 bytes and the jnz below
      // takes 6. loop also decrements ECX itself, so it needs no dec.
      ia32_loop(int(loopStart - (CodeBufferLength() + 2)));
    } else {
      ia32_dec(t);
      ia32_jnz(int(loopStart - (CodeBufferLength() + 6)));
    }
    bytes %= 16;
    TouchRegister(rDest);
    TouchRegister(rSrc);
  }
  unsigned int off = 0;
  while (bytes - off >= 4) {
    ia32_mov(ModDisp(int(off)), t, rSrc, int(off));
    ia32_mov_store(ModDisp(int(off)), t, rDest, int(off));
    off += 4;
  }
  if (bytes - off >= 2) {
    ia32_mov16(ModDisp(int(off)), t, rSrc, int(off));
    ia32_mov16_store(ModDisp(int(off)), t, rDest, int(off));
    off += 2;
  }
  if (bytes - off >= 1) {
    ia32_mov8(ModDisp(int(off)), t, rSrc, int(off));
    ia32_mov8_store(ModDisp(int(off)), t, rDest, int(off));
    off += 1;
  }
  QX_ASSERT(off == bytes);
}

// Fills the variable with zeros through its address, 32 bytes per round when it is larger than 32.
// For 71 bytes the loop runs twice and the last 7 are cleared as 4, 2 and 1.
void CGIA32::ClearStructure(TacAddr const* var) {
  unsigned int bytes = var->mType.StorageSize();
  ForgetStorage(var);
  // The loop counts in ECX, so neither the address nor the zero register may be ECX.
  int a = LoadSymbolAddress(var, SchemeExclude(kECX, kSelectAnyGPR));
  int zScheme = SchemeExclude2(a, kECX, (bytes & 1) ? kSelect8BitGPR : kSelectAnyGPR);
  int z = AllocateRegister(zScheme, kNoRegister);
  ia32_xor(kModRegister, z, z);
  if (bytes > 32) {
    // ECX was reserved but not allocated, so what it is recorded as holding must be given up
    // before the count overwrites it; smaller structures leave it alone.
    TouchRegister(kECX);
    unsigned int iterations = bytes / 32;
    QX_ASSERT(iterations > 0);
    ia32_mov_imm32(kECX, int(iterations));
    uint32_t loopStart = CodeBufferLength();
    for (int k = 0; k < 32; k += 4) ia32_mov_store(kModDisp8, z, a, k);
    ia32_add_imm8_se(kModRegister, a, 32);
    ia32_loop(int(loopStart - (CodeBufferLength() + 2)));
    bytes %= 32;
  }
  unsigned int off = 0;
  while (bytes - off >= 4) {
    ia32_mov_store(ModDisp(int(off)), z, a, int(off));
    off += 4;
  }
  if (bytes - off >= 2) {
    ia32_mov16_store(ModDisp(int(off)), z, a, int(off));
    off += 2;
  }
  if (bytes - off >= 1) {
    ia32_mov8_store(ModDisp(int(off)), z, a, int(off));
    off += 1;
  }
  QX_ASSERT(off == bytes);
}
