// CGIA32 functions and frames: Enter opens a function, GetParam collects its
// parameters, Leave (and Stop) writes the prolog into a fresh block once the
// body is known, appends the body, loads the return value and writes the
// epilogue; Pragma selects the calling convention.
//
// Frame, from EBP downwards: the caller's EBP at 0, the locals (L bytes),
// the saved-ESP slot at EBP - (L + 4), alignment filler, then the saved
// EBX/ESI/EDI. Every call and handler entry reloads ESP from that slot.
#include "Compiler/BackEnds/IA-32/CGIA32.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "Compiler/BackEnds/OperandTypes.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

unsigned int CGIA32::LocalBytes() const {
  if (mFrameLaidOut) return mFrameBytes;
  // Locals may end in a byte (a delegate's invoker keeps its Int8 parameter
  // last); the saved-ESP slot and the stack below it stay word-aligned.
  return AlignBytes(unsigned(mLocals ? mLocals->GetTotalStorage() : 0), 4);
}

unsigned int CGIA32::StoredESPOffset() const { return LocalBytes() + 4; }

void CGIA32::tac_Enter(TacLine const& line) {
  QX_ASSERT(!mLocals);
  mLocals = EnterFunction(line);
  mEnterLine = line.lineNumber;
}

void CGIA32::tac_GetParam(TacLine const& line) {
  QX_ASSERT(!line.result->IsConstant());
  // The prolog copies parameters before the body's fix-ups are shifted, so
  // a copy must not need one: parameters live in the frame.
  QX_ASSERT(kStackDataStorage == line.result->GetStorageClass());
  mParameters.push_back(line.result);
}

void CGIA32::tac_Pragma(TacLine const& line) {
  if (line.opA->GetValue().uSInt32 == 0) mCallingConvention = uint32_t(line.opB->GetValue().uSInt32);
}

void CGIA32::tac_Stop(TacLine const& line) { tac_Leave(line); }

void CGIA32::tac_Leave(TacLine const& line) {
  // The stack check at the entry keeps a margin for one frame this large.
  // Reported where the translators report a frame's named variables: at
  // the method's line (TAC counts lines from 0), for the main body at none.
  if (LocalBytes() > kMaxStackStepBytes) {
    SimpleVector<string> parameters;
    parameters.push_back(ultoa(long(LocalBytes() / 1024)));
    parameters.push_back(ultoa(long(kMaxStackStepBytes / 1024)));
    bool mainBody = mFunc->mName.CompareWithCase(string(kMainBodyFunctionName)) == 0;
    mLocation = mainBody ? SourceLocation() : SourceLocation(mEnterLine + 1, -1, mEnterLine + 1, -1);
    Error(kStackOffsetOutOfRange, parameters);
  }
  FunctionBlock* body = mFunc;
  QX_ASSERT(body);
  mStackReloadsOpen = false;
  QX_ASSERT(mFunc);
  mFunc = mCode->MakeFunctionBlock();
  QX_ASSERT(mFunc);
  mFunc->mName = body->mName;
  // The joined function in one piece: the body, the prolog (18 bytes at
  // most, and about 14 per parameter copy) and the usual exit (13).
  mFunc->growby(body->Length() + 32 + 14 * unsigned(mParameters.size()));

  // Frame size: the locals and the saved-ESP slot, completed to 16 bytes
  // together with the return address, EBP and the saved registers.
  static int const kSaved[3] = {kEBX, kESI, kEDI};
  unsigned int frame = StoredESPOffset();
  if (mOptions.mAlignStack16) {
    unsigned int total = frame + 8;
    for (int reg : kSaved)
      if (mRegisters[reg].mInUse) total += 4;
    unsigned int rest = total % 16;
    if (rest) frame = frame - rest + 16;
  }
  bool saved[3];
  int savedBytes = 0;
  for (int i = 0; i < 3; ++i) {
    saved[i] = mRegisters[kSaved[i]].mInUse != 0;
    if (saved[i]) savedBytes += 4;
  }
  // ESP as the prolog leaves it, which the calls' reloads compute.
  for (uint32_t at : mStackReloads) body->Set32(at, uint32_t(-int(frame) - savedBytes));
  mStackReloads.clear();

  // Prolog.
  ia32_push(kEBP);
  ia32_mov(kModRegister, kEBP, kESP);
  ia32_sub_imm32(kModRegister, kESP, int(frame));
  for (int i = 0; i < 3; ++i)
    if (saved[i]) ia32_push(kSaved[i]);
  ia32_mov_store(kModDisp32, kESP, kEBP, -int(StoredESPOffset()));

  // Parameter copies, the one collected last lying nearest the return address.
  unsigned int argBytes = 0;
  while (mParameters.size()) {
    TacAddr const* p = mParameters.pop_back();
    int s = int(argBytes + 8);
    if (ParameterHome(p->StorageOffset())) {
      argBytes += 4;
      continue;
    }
    ia32_mov(kModRegister, kEAX, kEBP);
    TouchRegister(kEAX);
    if (p->mType.IsFloat()) {
      unsigned int size = p->mType.StorageSize();
      QX_ASSERT_AT(size == 4 || size == 8, __FILE__, __LINE__, "unknown float size");
      if (size == 4) ia32_fld32(ModDisp(s), kEAX, s);
      else ia32_fld64(ModDisp(s), kEAX, s);
      PopFloatTacAddr(p);
      argBytes += size;
    } else if (AddrIsInt64(p)) {
      ia32_mov(ModDisp(s + 4), kEDX, kEAX, s + 4);
      ia32_mov(ModDisp(s), kEAX, kEAX, s);
      StoreInt64TacAddr(kEDX, kEAX, p);
      argBytes += 8;
    } else if (AddrIsStruct(p)) {
      unsigned int size = p->mType.StorageSize();
      ia32_add_imm32(kModRegister, kEAX, s);
      TouchRegister(kEAX);
      int dest = LoadSymbolAddress(p, 6);
      CopyStructure(dest, kEAX, size, 7);
      argBytes += AlignBytes(size, 4);
    } else {
      ia32_mov(ModDisp(s), kEAX, kEAX, s);
      TouchRegister(kEAX);
      StoreTacAddr(kEAX, p);
      argBytes += 4;
    }
  }
  // The copies run at entry; what they recorded says nothing about the end
  // of the body.
  InvalidateRegisters();

  // Join: the body moves behind the prolog with its fix-ups and lines.
  uint32_t prologLength = mFunc->Length();
  AdjustImportListOffsets(int(prologLength));
  body->mLineIndex.Adjust(int(prologLength));
  mFunc->Append(body);
  mFunc->mLineIndex.Reserve(mFunc->mLineIndex.Count() + body->mLineIndex.Count());
  for (unsigned long i = 0; i < body->mLineIndex.Count(); ++i) {
    CodeOffsetToLineIndex::Entry const& e = body->mLineIndex.Item(i);
    mFunc->mLineIndex.AddEntry(e.offset, e.line);
  }
  // The body's room serves the next function's body.
  mCode->RecycleFunctionBlock(body);

  // Return value.
  TacAddr const* result = line.opA;
  if (result != nilTacAddr) {
    if (result->mType.IsFloat()) {
      PushFloatTacAddr(result);
    } else if (AddrIsStruct(result)) {
      // The caller passed the result's address; the body wrote through it.
    } else if (result->mType.GetMainType() != kNoType && result->mType.StorageSize() == 8) {
      int hi, lo;
      LoadInt64TacAddr(result, &hi, &lo, 5);
      if (hi == kEAX && lo == kEDX) {
        ia32_xchg(kEDX);
      } else {
        QX_ASSERT_AT(kEAX == lo && kEDX == hi, __FILE__, __LINE__, "kEAX == rL and kEDX == rH");
      }
    } else {
      int reg = LoadTacAddr(result, kSelectFunctionResult);
      QX_ASSERT_AT(kEAX == reg, __FILE__, __LINE__,
                   "kEAX == LoadTacAddr( line.opA, kSelectFunctionResult )");
    }
  }
  MakeImportListPermanent(mFunc);

  // Epilogue: ESP already equals the value the prolog saved.
  for (int i = 2; i >= 0; --i)
    if (saved[i]) ia32_pop(kSaved[i]);
  ia32_add_imm32(kModRegister, kESP, int(frame));
  ia32_pop(kEBP);
  if (mCallingConvention == 1 && argBytes >= 1) {
    ia32_pop(kECX);
    ia32_add_imm32(kModRegister, kESP, int(argBytes));
    ia32_push(kECX);
  }
  ia32_ret_near();
  PlacePool(prologLength);
  EndFunction();
}

void CGIA32::EndFunction() {
  FinishFunction();
  QX_ASSERT(mCode);
  mLocals = nullptr;
  mCallingConvention = 0;
  if (mPendingLabelRefs.size()) {
    mPendingLabelRefs.deleteAll();
    Error(kUnresolvedLabel);
  }
  QX_ASSERT(!mArguments.size());
  QX_ASSERT(!mParameters.size());
}

void CGIA32::FindParameterHomes(TacLine const* first) {
  mParameterHomes.clear();
  if (!mOptions.mParametersInPlace || !first || first->opcode != TacOpcode::Enter) return;
  // The parameters in their order; the last lies nearest the return address.
  std::vector<HomeCandidate>& homes = mHomeCandidates;
  homes.clear();
  TacLine const* line = first->next;
  for (; line && line->opcode == TacOpcode::GetParam; line = line->next)
    homes.push_back(HomeCandidate{FrameExtent{line->result, false, 0, 0}});
  // A frame operand's bytes; none for any other operand.
  auto extent = [](TacAddr const* v) -> FrameExtent {
    if (!v || v == nilTacAddr || v->IsConstant() || v->GetStorageClass() != kStackDataStorage)
      return FrameExtent{v, false, 0, 0};
    SymbolAddr const* s = static_cast<SymbolAddr const*>(v);
    return FrameExtent{v, true, s->mOffset, s->mType.StorageSize()};
  };
  int s = 8;
  bool any = false;
  for (size_t i = homes.size(); i-- > 0;) {
    HomeCandidate& h = homes[i];
    TacAddr const* p = h.bytes.var;
    h.displacement = s;
    // As the prolog's copies count them: a narrow value fills a word.
    unsigned size = p->mType.StorageSize();
    if (AddrIsStruct(p)) s += int(AlignBytes(size, 4));
    else if (p->mType.IsFloat() || AddrIsInt64(p)) s += int(size);
    else s += 4;
    h.inPlace = p->GetStorageClass() == kStackDataStorage && IsGPRType(p->mType.GetMainType()) && size == 4 &&
                !p->mType.RefCounted() && !AddrIsStruct(p);
    h.bytes = extent(p);
    any = any || h.inPlace;
  }
  // Any other write, or an address taken, keeps the copy. Only frame
  // operands can reach a parameter's bytes.
  if (!any) return;
  // As StorageOverlaps between frame variables.
  auto overlaps = [](FrameExtent const& a, FrameExtent const& p) {
    if (a.var == p.var) return true;
    if (a.size == 0 || p.size == 0) return a.start == p.start;
    return a.start < p.start + p.size && p.start < a.start + a.size;
  };
  // The flow read every operand of these lines once: its facts serve
  // where it scanned the same lines.
  size_t position = homes.size();
  bool flowFacts = mFlowValid;
  auto operand = [&](TacAddr const* v, int k) -> FrameExtent {
    if (!flowFacts) return extent(v);
    int n = mLineOperands[3 * position + size_t(k)];
    if (n < 0 || mVariables[size_t(n)].storage != kStackDataStorage) return FrameExtent{v, false, 0, 0};
    VariableFacts const& f = mVariables[size_t(n)];
    return FrameExtent{v, true, f.offset, f.size};
  };
  // Which of the flow's variables share a byte with a parameter that may
  // stay in place: a line naming none of them changes nothing.
  std::vector<uint8_t>& touches = mHomeTouches;
  touches.clear();
  if (flowFacts) {
    touches.assign(mVariables.size(), 0);
    for (size_t n = 0; n < mVariables.size(); ++n) {
      VariableFacts const& f = mVariables[n];
      if (f.storage != kStackDataStorage) continue;
      FrameExtent const a{f.var, true, f.offset, f.size};
      for (HomeCandidate const& h : homes)
        if (h.inPlace && overlaps(a, h.bytes)) touches[n] = 1;
    }
  }
  auto touching = [&](int n) { return n >= 0 && touches[size_t(n)] != 0; };
  auto check = [&](TacLine const* line) {
    FrameExtent a = operand(line->opA, 0), b = operand(line->opB, 1), r = operand(line->result, 2);
    if (!a.frame && !b.frame && !r.frame) return;
    bool varptr = line->opcode == TacOpcode::Varptr;
    for (HomeCandidate& h : homes) {
      if (!h.inPlace) continue;
      FrameExtent const& p = h.bytes;
      bool writes = r.frame && overlaps(r, p);
      bool addressed = varptr && a.frame && overlaps(a, p);
      // Reads under another type or size are left to the copy.
      bool misread = (a.frame && overlaps(a, p) && !SameVariable(line->opA, p.var)) ||
                     (b.frame && overlaps(b, p) && !SameVariable(line->opB, p.var));
      if (writes || addressed || misread) h.inPlace = false;
    }
  };
  if (flowFacts) {
    // The flow's lines are these, up to the same end.
    for (; position < mFlowLines.size(); ++position) {
      int const* n = &mLineOperands[3 * position];
      if (touching(n[0]) || touching(n[1]) || touching(n[2])) check(mFlowLines[position]);
    }
  } else {
    for (; line; line = line->next, ++position) {
      if (line->opcode == TacOpcode::Enter) break;
      check(line);
      if (line->opcode == TacOpcode::Leave || line->opcode == TacOpcode::Stop) break;
    }
  }
  for (HomeCandidate const& h : homes)
    if (h.inPlace) mParameterHomes.push_back({h.bytes.start, h.displacement});
  std::sort(mParameterHomes.begin(), mParameterHomes.end());
}

int CGIA32::ParameterHome(unsigned offset) const {
  auto home = std::lower_bound(mParameterHomes.begin(), mParameterHomes.end(), std::make_pair(offset, INT_MIN));
  return home != mParameterHomes.end() && home->first == offset ? home->second : 0;
}
