// CGIA32 comparisons (EQ, NE, LT, LE into a Boolean, for 32-bit, 64-bit,
// Currency and floating-point operands), labels and branches. Every branch
// is a 32-bit relative jump; one to a label not yet placed is written with
// displacement 0 and patched when the label arrives.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include "Universal/assertToDebugStr.h"

#include <utility>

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
  int placed = mPlacedLabels.Find(LabelKey(id));
  if (placed >= 0) return int(mLabelPlaces[size_t(placed)] - (length + delta + 4));
  mPendingLabelRefs.Add(id, length + delta);
  return 0;
}

void CGIA32::tac_Label(TacLine const& line) {
  int32_t id = LabelId(line.opA);
  QX_ASSERT(mFunc);
  FlowLabel const* flow = mFlowValid && mOptions.mLoopRegisters ? LabelFlow(id) : nullptr;
  if (flow && flow->position == mLinePosition && flow->before == 0 && !flow->handler) {
    // Reached by the fall-through and branches back from later lines only:
    // the registers keep what every back-edge can reload.
    if (flow->after > 0) Preload(id);
    LoopHead head = KeepReloadable(false);
    if (flow->after > 0) mLoopHeads[id] = head;
  } else if (!CacheAtLabelReached(id)) {
    // Control may arrive from elsewhere.
    InvalidateRegisters();
  }
  uint32_t here = mFunc->Length();
  // A label placed again keeps its first place.
  int placed = mPlacedLabels.Number(LabelKey(id));
  if (size_t(placed) == mLabelPlaces.size()) mLabelPlaces.push_back(here);
  FunctionBlock* code = mFunc;
  mPendingLabelRefs.Resolve(id, [code, here](uint32_t offset) {
    code->Set32(offset, here - (offset + 4));
  });
  // A branch came here before the stack check: every path here runs it (a
  // second check on a path that had one costs only time).
  if (mStackCheckAtLabel.erase(id)) {
    EmitWaitingStackCheck();
    mFunc->mLineIndex.AddEntry(mFunc->Length(), line.lineNumber);
  }
}

void CGIA32::tac_Jump(TacLine const& line) {
  int32_t id = LabelId(line.result);
  // To the label that comes next: nothing to jump over.
  TacLine const* next = mOptions.mFuseCompareBranch ? line.next : nullptr;
  if (next && next->opcode == TacOpcode::Label && next->opA->IsConstant() &&
      next->opA->GetValue().uSInt32 == id && mLoopHeads.find(id) == mLoopHeads.end())
    return;
  BranchTo(-1, ThreadedTarget(id));
}

// cmp of two 32-bit operands, the constant one as an immediate; returns the
// condition to test, exchanged when the operands were.
int CGIA32::Compare32(TacAddr const* opA, TacAddr const* opB, int condition) {
  int32_t value;
  if (ImmediateOf(opA, &value) && !opB->IsConstant()) {
    std::swap(opA, opB);
    condition = SwapCondition(condition);
  }
  if (ImmediateOf(opB, &value)) {
    int a = LoadTacAddr(opA, kSelectAnyGPR);
    mOperandsRead = true;
    AluImmediate(7, a, value);
    return condition;
  }
  int a = LoadTacAddr(opA, kSelectAnyGPR);
  int b = LoadTacAddr(opB, SchemeExclude(a, kSelectAnyGPR));
  mOperandsRead = true;
  ia32_cmp(kModRegister, a, b);
  return condition;
}

void CGIA32::BranchIf(TacLine const& line, int condition) {
  QX_ASSERT_AT(!ExprIsInt64(line), __FILE__, __LINE__, "not yet supported for Int64");
  QX_ASSERT(!line.opA->mType.IsFloat() && !line.opB->mType.IsFloat());
  int32_t id = LabelId(line.result);
  if (&line == mFusedBranch) {
    // The comparison before it branched already.
    mFusedBranch = nullptr;
    return;
  }
  int cc;
  switch (condition) {
    case kBranchEQ: cc = kCondE; break;
    case kBranchNE: cc = kCondNE; break;
    case kBranchLT: cc = kCondL; break;
    default: cc = kCondB; break;
  }
  BranchTo(Compare32(line.opA, line.opB, cc), id);
}

// The branch right after a comparison that tests its Boolean against a
// constant, when nothing else reads the Boolean; null otherwise.
TacLine const* CGIA32::FusableBranch(TacLine const& compare, bool* onTrue) const {
  if (!mOptions.mFuseCompareBranch) return nullptr;
  TacLine const* next = NextLine();
  FlowVar const* f = Flow(compare.result);
  if (!next || !f || !f->tracked || f->reads != 1) return nullptr;
  if (next->opcode != TacOpcode::IfEQI && next->opcode != TacOpcode::IfNEI) return nullptr;
  if (next->opA != compare.result || !next->opB->IsConstant() || !PlainLine(*next)) return nullptr;
  int32_t k = next->opB->GetValue().uSInt32;
  if (next->opB->mType.StorageSize() > 4 || (k != 0 && k != 1)) return nullptr;
  // IfNEI b, False and IfEQI b, True jump when the comparison holds.
  *onTrue = (next->opcode == TacOpcode::IfNEI) == (k == 0);
  return next;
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
      int cc;
      switch (op) {
        case kOpEQ: cc = kCondE; break;
        case kOpNE: cc = kCondNE; break;
        case kOpLT: cc = isSigned ? kCondL : kCondB; break;
        default: cc = isSigned ? kCondLE : kCondBE; break;
      }
      bool onTrue = false;
      if (TacLine const* branch = FusableBranch(line, &onTrue)) {
        cc = Compare32(line.opA, line.opB, cc);
        mFusedBranch = branch;
        BranchTo(onTrue ? cc : NegateCondition(cc), LabelId(branch->result));
        return;
      }
      int32_t immediate;
      if (ImmediateOf(line.opA, &immediate) || ImmediateOf(line.opB, &immediate)) {
        cc = Compare32(line.opA, line.opB, cc);
        r = AllocateRegister(kSelect8BitGPR, kNoRegister);
        // mov keeps the flags the compare set; setcc writes only the low byte.
        Setcc(cc, r);
        ia32_WriteOpcode(0x0F, 0xB6);  // movzx r, r8
        ia32_WriteModRM(kModRegister, r, r);
        break;
      }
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
      if (FloatsInXMM()) {
        CompareXMM(line, op);
        return;
      }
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

// ucomisd sets ZF, PF and CF all for unordered operands. The senses are
// those of the x87 code: EQ only for equal ordered values, NE also for a
// NaN, LT only for ordered opA below opB, and LE as not (opB below opA),
// so also for a NaN. EQ and NE need two flags.
void CGIA32::CompareXMM(TacLine const& line, int op) {
  SimpleDataType type = line.opA->mType.GetMainType() == kDoubleType ||
                                line.opB->mType.GetMainType() == kDoubleType
                            ? kDoubleType
                            : kSingleType;
  // LT compares opB with opA: "above" holds only when ordered.
  TacAddr const* first = op == kOpLT ? line.opB : line.opA;
  TacAddr const* second = op == kOpLT ? line.opA : line.opB;
  int a = LoadFloatAs(first, type, kSelectAnyXMM);
  int b = LoadFloatAs(second, type, SchemeExclude(a, kSelectAnyXMM));
  mOperandsRead = true;
  if (type == kDoubleType) ia32_ucomisd(kModRegister, a, b);
  else ia32_ucomiss(kModRegister, a, b);
  bool onTrue = false;
  if (TacLine const* branch = FusableBranch(line, &onTrue)) {
    mFusedBranch = branch;
    int32_t id = LabelId(branch->result);
    // Taken when the comparison's value equals onTrue.
    bool equal = op == kOpEQ || op == kOpNE;
    bool jumpOnEqual = equal && (op == kOpEQ) == onTrue;
    if (!equal) {
      int cc = op == kOpLT ? kCondA : kCondBE;
      BranchTo(onTrue ? cc : NegateCondition(cc), id);
    } else if (jumpOnEqual) {
      int skip = ShortBranchForward(&IA32OpWriter::ia32_jp8);
      BranchTo(kCondE, id);
      LandShortBranch(skip);
    } else {
      BranchTo(kCondNE, id);
      BranchTo(kCondP, id);
    }
    return;
  }
  int r = AllocateRegister(kSelect8BitGPR, kNoRegister);
  switch (op) {
    case kOpLT: Setcc(kCondA, r); break;
    case kOpLE: Setcc(kCondBE, r); break;
    default: {
      int t = AllocateRegister(SchemeExclude(r, kSelect8BitGPR), kNoRegister);
      if (op == kOpEQ) {
        Setcc(kCondE, r);
        Setcc(kCondNP, t);
        ia32_WriteOpcode(0x20);  // and r8, t8
      } else {
        Setcc(kCondNE, r);
        Setcc(kCondP, t);
        ia32_WriteOpcode(0x08);  // or r8, t8
      }
      ia32_WriteModRM(kModRegister, t, r);
      break;
    }
  }
  ia32_WriteOpcode(0x0F, 0xB6);  // movzx r, r8
  ia32_WriteModRM(kModRegister, r, r);
  StoreTacAddr(r, line.result);
}

void CGIA32::tac_EQ(TacLine const& line) { CompareAndSet(line, kOpEQ); }
void CGIA32::tac_NE(TacLine const& line) { CompareAndSet(line, kOpNE); }
void CGIA32::tac_LT(TacLine const& line) { CompareAndSet(line, kOpLT); }
void CGIA32::tac_LE(TacLine const& line) { CompareAndSet(line, kOpLE); }
