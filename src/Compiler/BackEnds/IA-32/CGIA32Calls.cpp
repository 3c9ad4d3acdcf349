// CGIA32 calls: PutParam collects arguments, the call lines push them (last
// first), call by link name, through a register, through an object's method
// table or by intrinsic number, reload ESP from the frame's saved-ESP slot
// and take the result from EAX, EDX:EAX or the x87 top. FuncPtr loads a
// function's address. The callee keeps EBX, ESI, EDI and EBP; everything
// else, every variable included, is assumed changed by a call.
#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/BackEnds/OperandTypes.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

bool IsStructureVariable(TacAddr const* addr) {
  return addr != nilTacAddr && !addr->IsConstant() &&
         addr->mType.GetMainType() == kStructureType;
}

unsigned int ArgumentBytes(TacAddr const* arg) {
  if (arg->mType.GetMainType() == kStructureType)
    return CodeGenerator::AlignBytes(arg->mType.StorageSize(), 4);
  unsigned int size = arg->mType.StorageSize();
  return size == 8 ? 8 : 4;
}

string ConstantText(TacAddr const* addr) {
  if (addr == nilTacAddr) return string();
  QX_ASSERT(addr->IsConstant());
  return addr->GetValue().uString;
}

}  // namespace

void CGIA32::tac_PutParam(TacLine const& line) { mArguments.push_back(line.opA); }

void CGIA32::PushTacAddr(TacAddr const* value) {
  QX_ASSERT_AT(mOptions.mUseSSE2FloatingPointMath || !value->mType.IsFloat(), __FILE__, __LINE__,
               "mOptions.mUseSSE2FloatingPointMath or not value->mType.IsFloat()");
  SimpleDataType type = value->mType.GetMainType();
  if (!IsGPRType(type)) {
    RejectOperands();
    return;
  }
  if (value->IsConstant()) {
    if (type == kStringType) {
      ia32_push_imm32(0);
      if (value->GetValue().uString.Length() > 0)
        MarkImmediate(Import::kImportStringAddress, value->GetValue().uString);
    } else {
      ia32_push_imm32(value->GetValue().uSInt32);
    }
    return;
  }
  int reg;
  bool narrow = type >= kBooleanType && type <= kUInt16Type;
  if (narrow || LocateLoadedAddr(value, kSelectFunctionResult, &reg)) {
    // A register that a wider store recorded may hold more than the
    // argument's bits: the load normalises it for the argument's type.
    ia32_push(LoadTacAddr(value, kSelectAnyGPR));
    return;
  }
  if (value->GetStorageClass() == kStaticDataStorage) {
    ia32_push(kModIndirect, kEBP, 0);
    GlobalInDisplacement(value);
    return;
  }
  MemOperand m = VariableOperand(value, kSelectAnyGPR);
  ia32_push(m.mod, m.rm, m.disp);
}

void CGIA32::PushStructTacAddr(TacAddr const* var) {
  if (var->IsConstant()) {
    RejectOperands();
    return;
  }
  unsigned int size = var->mType.StorageSize();
  int a = LoadSymbolAddress(var, kSelectAnyGPR);
  unsigned int whole = size & ~3u;
  unsigned int tail = size - whole;
  if (tail) {
    // The last word is built from the bytes the structure has, so that
    // nothing past its end is read.
    int w = AllocateRegister(SchemeExclude(a, kSelectAnyGPR), kNoRegister);
    int d = int(whole);
    if (tail == 1) {
      ia32_movzx8(ModDisp(d), w, a, d);
    } else {
      ia32_movzx16(ModDisp(d), w, a, d);
      if (tail == 3) {
        int t = AllocateRegister(SchemeExclude2(a, w, kSelectAnyGPR), kNoRegister);
        ia32_movzx8(ModDisp(d + 2), t, a, d + 2);
        ia32_sal_imm8(kModRegister, t, 16);
        ia32_or(kModRegister, w, t);
      }
    }
    ia32_push(w);
  }
  for (int off = int(whole) - 4; off >= 0; off -= 4) ia32_push(ModDisp(off), a, off);
}

void CGIA32::PushFloatAsDouble(TacAddr const* value) {
  PushFloatTacAddr(value);
  ia32_sub_imm32(kModRegister, kESP, 8);
  ia32_fstp64(kModIndirect, kESP);
}

void CGIA32::PushCallParameters(TacAddr const* result) {
  QX_ASSERT(result);
  bool structResult = IsStructureVariable(result);
  if (mOptions.mAlignStack16) {
    unsigned int total = structResult ? 4 : 0;
    for (unsigned long i = 0; i < mArguments.size(); ++i) total += ArgumentBytes(mArguments[i]);
    for (; total % 16; total += 4) ia32_push(kEAX);
  }
  for (unsigned long i = mArguments.size(); i-- > 0;) {
    TacAddr const* arg = mArguments[i];
    if (arg->mType.IsFloat() && FloatsInXMM()) {
      PushFloatArgument(arg);
    } else if (arg->mType.IsFloat()) {
      bool isDouble = arg->mType.GetMainType() == kDoubleType;
      PushFloatTacAddr(arg);
      ia32_sub_imm32(kModRegister, kESP, isDouble ? 8 : 4);
      if (isDouble) ia32_fstp64(kModIndirect, kESP);
      else ia32_fstp32(kModIndirect, kESP);
    } else if (arg->mType.GetMainType() == kStructureType) {
      PushStructTacAddr(arg);
    } else if (IsPairType(arg->mType)) {
      PushInt64TacAddr(arg);
    } else {
      PushTacAddr(arg);
    }
  }
  if (structResult) ia32_push(LoadSymbolAddress(result, kSelectAnyGPR));
}

void CGIA32::ClearCallParameters() {
  // Emptied, not freed: the next call collects into the same room.
  while (mArguments.size()) mArguments.pop_back();
  if (mOptions.mComputedStackReload && mStackReloadsOpen) {
    // lea esp, [ebp - d]: the saved ESP's value without a load (d is known
    // once the frame is, and written in when the function ends).
    ia32_lea(kModDisp32, kESP, kEBP, 0);
    mStackReloads.push_back(CodeBufferLength() - 4);
    return;
  }
  int disp = -int(StoredESPOffset());
  ia32_mov(ModDisp(disp), kESP, kEBP, disp);
}

void CGIA32::BackFromFunctionCall(TacAddr const* result, CalleeFloat leftover) {
  ClearCallParameters();
  InvalidateRegisters();
  if (result == nilTacAddr) {
    // A Double or Single that nobody takes must not stay on the x87 stack.
    if (mOptions.mX87CheckByCallee && leftover != CalleeFloat::kUnknown) {
      if (leftover == CalleeFloat::kOne) ia32_fpop();
      return;
    }
    // It is empty at every call, so a non-zero TOP means the callee left one.
    ia32_fnstsw();
    ia32_WriteOpcode(0xF6, 0xC4);  // test ah, 0x38 (TOP)
    ia32_Write8(0x38);
    ia32_WriteOpcode(0x74, 0x02);  // jz over the pop
    ia32_fpop();
    TouchRegister(kEAX);
    return;
  }
  GetReturnedResult(result);
}

void CGIA32::GetReturnedResult(TacAddr const* result) {
  if (result == nilTacAddr) return;
  if (result->IsConstant()) {
    RejectOperands();
    return;
  }
  SimpleDataType type = result->mType.GetMainType();
  if (result->mType.IsFloat()) {
    PopFloatTacAddr(result);
  } else if (type == kStructureType) {
    // The callee wrote it through the hidden pointer.
  } else if (IsPairType(result->mType)) {
    StoreInt64TacAddr(kEDX, kEAX, result);
  } else if (IsGPRType(type)) {
    switch (type) {
      case kBooleanType: ia32_and_imm8_se(kModRegister, kEAX, 1); break;
      case kSInt8Type: ia32_cbw(); ia32_cwde(); break;
      case kSInt16Type: ia32_cwde(); break;
      case kUInt16Type: ia32_and_imm32(kModRegister, kEAX, 0xFFFF); break;
      case kUInt8Type: ia32_and_imm32(kModRegister, kEAX, 0xFF); break;
      default: break;
    }
    TouchRegister(kEAX);
    // The last code of the line: nothing branches past what waits in EAX.
    mResultMayWait = true;
    StoreTacAddr(kEAX, result);
    mResultMayWait = false;
  } else {
    RejectOperands();
  }
}

void CGIA32::CallExternal(string const& linkName, TacAddr const* result, CalleeFloat leftover) {
  PushCallParameters(result);
  CallPushed(linkName, result, leftover);
}

void CGIA32::CallPushed(string const& linkName, TacAddr const* result, CalleeFloat leftover) {
  QX_ASSERT(mFunc);
  ia32_call_disp32(0);
  MarkImmediate(Import::kImportIA32Call, linkName);
  BackFromFunctionCall(result, leftover);
}

void CGIA32::CallIntrinsic(int number, TacAddr const* result) {
  QX_ASSERT(number > 0 && number < long(mIntrinsicLinkNames.size()));
  CallExternal(mIntrinsicLinkNames[number], result, FloatOfIntrinsic(number));
}

void CGIA32::tac_Intrinsic(TacLine const& line) {
  QX_ASSERT(line.opA->IsConstant());
  long functionID = line.opA->GetValue().uSInt32;
  QX_ASSERT(functionID >= 0);
  QX_ASSERT(functionID < kQtyIntrinsics);
  QX_ASSERT(functionID < long(mIntrinsicLinkNames.size()));
  if (functionID == kIntrinsicZORVYieldToQX && mOptions.mInlineYield) {
    InlineYield();
    return;
  }
  if (functionID == kIntrinsicRuntimeCheckStack && mOptions.mInlineStackCheck) {
    if (mOptions.mStackCheckWaits && mFlowValid) {
      mWaitingStackCheck = &line;
      mStackCheckLine = line.lineNumber;
    } else {
      InlineStackCheck();
    }
    return;
  }
  CallIntrinsic(int(functionID), line.result);
}

void CGIA32::tac_Call(TacLine const& line) {
  QX_ASSERT(line.opA->IsConstant());
  PushCallParameters(line.result);
  QX_ASSERT(mFunc);
  ia32_call_disp32(0);
  MarkImmediate(Import::kImportIA32Call, ConstantText(line.opA), ConstantText(line.opB));
  BackFromFunctionCall(line.result, FloatOfFunction(line));
}

// Through a pointer: a script method, an invoker stub or an array operation,
// none of which returns a value that the translators leave untaken.
void CGIA32::tac_CallPtr(TacLine const& line) {
  if (line.opcode == TacOpcode::CallPtrVarargs && InlineElement(line)) return;
  // An element call whose table Peeks were left out, which could not be
  // inlined after all, finds its entry from the array argument.
  bool write = line.result == nilTacAddr;
  size_t n = write ? 3 : 2;
  TacAddr const* array = nullptr;
  if (mEntryLeftOutAt == mLinePosition && mArguments.size() >= n) array = mArguments[mArguments.size() - n];
  PushCallParameters(line.result);
  // Loaded after the pushes, which may have used every register.
  int r = array ? LoadElementEntry(array, write) : LoadTacAddr(line.opA, kSelectAnyGPR);
  ia32_call(kModRegister, r);
  BackFromFunctionCall(line.result, CalleeFloat::kNone);
}

void CGIA32::tac_CallPtrVarargs(TacLine const& line) { tac_CallPtr(line); }

void CGIA32::tac_CallVirtual(TacLine const& line) {
  QX_ASSERT(mArguments.size() > 0);
  QX_ASSERT_AT(line.opA->IsConstant() && kSInt32Type == line.opA->mType.GetMainType(), __FILE__,
               __LINE__, "line.opA->IsConstant() and kSInt32Type == line.opA->mType.GetMainType()");
  TacAddr const* object = mArguments[0];
  if (kObjectType != object->mType.GetMainType()) {
    while (mArguments.size()) mArguments.pop_back();
    RejectOperands();
    return;
  }
  PushCallParameters(line.result);
  int r = LoadTacAddr(object, kSelectAnyGPR);
  TouchRegister(r);
  ia32_mov(kModDisp8, r, r, 0);  // the method table
  int disp = 8 * line.opA->GetValue().uSInt32;
  ia32_call(ModDisp(disp), r, disp);
  BackFromFunctionCall(line.result, CalleeFloat::kNone);
}

void CGIA32::tac_FuncPtr(TacLine const& line) {
  int r = AllocateRegister(kSelectAnyGPR, kNoRegister);
  QX_ASSERT(mFunc);
  ia32_mov_imm32(r, 0);
  MarkImmediate(Import::kImportCodeAddress, ConstantText(line.opA), ConstantText(line.opB));
  StoreTacAddr(r, line.result);
}

void CGIA32::RejectOperands() { Error(kTypeMismatchError); }
