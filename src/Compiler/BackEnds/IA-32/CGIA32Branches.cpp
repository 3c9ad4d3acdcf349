// CGIA32 comparisons (EQ, NE, LT, LE into a Boolean, for 32-bit, 64-bit,
// Currency and floating-point operands), labels and branches. Every branch
// is a 32-bit relative jump; one to a label not yet placed is written with
// displacement 0 and patched when the label arrives.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Universal/assertToDebugStr.h"

namespace {

enum CompareOp { kOpEQ, kOpNE, kOpLT, kOpLE };
enum BranchCondition { kBranchEQ, kBranchNE, kBranchLT, kBranchLTU };

int32_t LabelId(TacAddr const* label) {
  QX_ASSERT(label->IsConstant());
  QX_ASSERT(kSInt32Type == label->mType.GetMainType());
  return label->GetValue().uSInt32;
}

}  // namespace

int CGIA32::FindLabel(int32_t id, int delta) {
  QX_ASSERT(mFunc);
  uint32_t length = mFunc->Length();
  for (unsigned long i = 0; i < mLabelPositions.size(); ++i) {
    if (mLabelPositions[i].mLabel == id)
      return int(mLabelPositions[i].mOffset - (length + delta + 4));
  }
  LabelPosition pending;
  pending.mLabel = id;
  pending.mOffset = length + delta;
  mPendingLabelRefs.push_back(pending);
  return 0;
}

void CGIA32::tac_Label(TacLine const& line) {
  int32_t id = LabelId(line.opA);
  QX_ASSERT(mFunc);
  // Control may arrive from elsewhere.
  InvalidateRegisters();
  uint32_t here = mFunc->Length();
  LabelPosition placed;
  placed.mLabel = id;
  placed.mOffset = here;
  mLabelPositions.push_back(placed);
  unsigned long i = 0;
  while (i < mPendingLabelRefs.size()) {
    LabelPosition ref = mPendingLabelRefs[i];
    if (ref.mLabel == id) {
      mFunc->Set32(ref.mOffset, here - (ref.mOffset + 4));
      mPendingLabelRefs.deleteIdx(i);
    } else {
      ++i;
    }
  }
}

void CGIA32::tac_Jump(TacLine const& line) {
  ia32_jmp_rel(FindLabel(LabelId(line.result), 1));
}

void CGIA32::BranchIf(TacLine const& line, int condition) {
  QX_ASSERT_AT(!ExprIsInt64(line), __FILE__, __LINE__, "not yet supported for Int64");
  QX_ASSERT(!line.opA->mType.IsFloat() && !line.opB->mType.IsFloat());
  int32_t id = LabelId(line.result);
  int a = LoadTacAddr(line.opA, kSelectAnyGPR);
  int b = LoadTacAddr(line.opB, SchemeExclude(a, kSelectAnyGPR));
  ia32_cmp(kModRegister, a, b);
  int distance = FindLabel(id, 2);
  switch (condition) {
    case kBranchEQ: ia32_je(distance); break;
    case kBranchNE: ia32_jne(distance); break;
    case kBranchLT: ia32_jl(distance); break;
    default: ia32_jb(distance); break;
  }
}

void CGIA32::tac_IfEQI(TacLine const& line) { BranchIf(line, kBranchEQ); }
void CGIA32::tac_IfNEI(TacLine const& line) { BranchIf(line, kBranchNE); }
void CGIA32::tac_IfLTI(TacLine const& line) { BranchIf(line, kBranchLT); }
void CGIA32::tac_IfLTU(TacLine const& line) { BranchIf(line, kBranchLTU); }

void CGIA32::CompareAndSet(TacLine const& line, int op) {
  OperandCategory category = CategorizeBinop(line);
  int r;
  switch (category) {
    case kCategorySigned32:
    case kCategoryUnsigned32: {
      bool isSigned = category == kCategorySigned32;
      int a = LoadTacAddr(line.opA, kSelectAnyGPR);
      int b = LoadTacAddr(line.opB, SchemeExclude(a, kSelectAnyGPR));
      r = AllocateRegister(SchemeExclude2(a, b, kSelect8BitGPR), kNoRegister);
      ia32_cmp(kModRegister, a, b);
      switch (op) {
        case kOpEQ: ia32_sete(kModRegister, r); break;
        case kOpNE: ia32_setne(kModRegister, r); break;
        case kOpLT: isSigned ? ia32_setl(kModRegister, r) : ia32_setb(kModRegister, r); break;
        default: isSigned ? ia32_setle(kModRegister, r) : ia32_setbe(kModRegister, r); break;
      }
      ia32_and_imm8_se(kModRegister, r, 1);
      break;
    }
    case kCategorySigned64:
    case kCategoryUnsigned64:
    case kCategoryCurrency: {
      r = AllocateRegister(kSelect8BitGPR, kNoRegister);
      ia32_xor(kModRegister, r, r);
      int hiA, loA, hiB, loB;
      LoadInt64TacAddr(line.opA, &hiA, &loA, SchemeExclude(r, kSelectAnyGPR));
      LoadInt64TacAddr(line.opB, &hiB, &loB, SchemeExclude3(r, hiA, loA, kSelectAnyGPR));
      // The jumps skip a 2-byte cmp (+2) or a cmp and a 3-byte set (+5).
      bool highSigned = category != kCategoryUnsigned64;
      switch (op) {
        case kOpEQ:
          ia32_cmp(kModRegister, loA, loB);
          ia32_jne(2);
          ia32_cmp(kModRegister, hiA, hiB);
          ia32_sete(kModRegister, r);
          break;
        case kOpNE:
          ia32_cmp(kModRegister, loA, loB);
          ia32_setne(kModRegister, r);
          ia32_jne(5);
          ia32_cmp(kModRegister, hiA, hiB);
          ia32_setne(kModRegister, r);
          break;
        default:  // LT, LE: the high words decide unless equal
          ia32_cmp(kModRegister, hiA, hiB);
          highSigned ? ia32_setl(kModRegister, r) : ia32_setb(kModRegister, r);
          ia32_jne(5);
          ia32_cmp(kModRegister, loA, loB);
          op == kOpLT ? ia32_setb(kModRegister, r) : ia32_setbe(kModRegister, r);
          break;
      }
      break;
    }
    case kCategoryFloat: {
      // fcompp compares the top (loaded last) with the one below it.
      if (op == kOpLT) {
        PushFloatTacAddr(line.opB);
        PushFloatTacAddr(line.opA);
      } else {
        PushFloatTacAddr(line.opA);
        PushFloatTacAddr(line.opB);
      }
      ia32_fcompp();
      ia32_fnstsw();
      TouchRegister(kEAX);
      bool equality = op == kOpEQ || op == kOpNE;
      ia32_and_imm32(kModRegister, kEAX, equality ? 0x4400 : 0x0500);
      ia32_cmp_imm32(kModRegister, kEAX, equality ? 0x4000 : 0x0100);
      r = AllocateRegister(kSelect8BitGPR, kNoRegister);
      if (op == kOpEQ || op == kOpLT) ia32_sete(kModRegister, r);
      else ia32_setne(kModRegister, r);
      ia32_and_imm8_se(kModRegister, r, 1);
      break;
    }
    default:
      QX_ASSERT(0);
      return;
  }
  StoreTacAddr(r, line.result);
}

void CGIA32::tac_EQ(TacLine const& line) { CompareAndSet(line, kOpEQ); }
void CGIA32::tac_NE(TacLine const& line) { CompareAndSet(line, kOpNE); }
void CGIA32::tac_LT(TacLine const& line) { CompareAndSet(line, kOpLT); }
void CGIA32::tac_LE(TacLine const& line) { CompareAndSet(line, kOpLE); }
