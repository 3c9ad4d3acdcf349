// CGPPC exception-region marks and the operations without code. BeginTry and
// EndTry plant two words, a branch over the mark and the mark word. A
// handler block is four words:
//   +0   b            the normal path: to the continuation label, or +16
//   +4   0x411        handler mark
//   +8   the exception variable's offset from r1 (rebased with the frame), 0 = none
//   +12  lwz r2, 20(r1)  the handler's entry: the runtime arrives with any r2
#include "Compiler/BackEnds/PowerPC/CGPPC.h"
#include "Universal/assertToDebugStr.h"

namespace {

constexpr int kMarkBlockLength = 8;
constexpr int kHandlerBlockLength = 16;
constexpr int kFrameOffsetLimit = 32768;

}  // namespace

void CGPPC::RegionMark(uint32_t mark) {
  ppc_b(kMarkBlockLength);
  ppc_Write32(mark);
}

void CGPPC::tac_BeginTry(TacLine const& line) {
  (void)line;
  RegionMark(ExceptionMark::kTryBeginMark);
}

void CGPPC::tac_EndTry(TacLine const& line) {
  (void)line;
  RegionMark(ExceptionMark::kTryEndMark);
}

void CGPPC::tac_HandleException(TacLine const& line) {
  // Entered from the runtime with registers the cache cannot describe.
  InvalidateRegisters(false);
  if (line.result != nilTacAddr) {
    QX_ASSERT(line.result->IsConstant());
    QX_ASSERT(kSInt32Type == line.result->mType.GetMainType());
    ppc_b(FindLabel(line.result->GetValue().uSInt32, false));
  } else {
    ppc_b(kHandlerBlockLength);
  }
  ppc_Write32(ExceptionMark::kHandlerMark);
  int32_t slot = 0;
  if (line.opA != nilTacAddr) {
    QX_ASSERT(!line.opA->IsConstant());
    QX_ASSERT(kStackDataStorage == line.opA->GetStorageClass());
    slot = int32_t(line.opA->StorageOffset()) + kLinkageAreaSize;
    if (slot >= kFrameOffsetLimit) {
      // The field is rebased as a 16-bit displacement.
      FrameTooLarge();
      slot = 0;
    } else {
      MarkLocalDataReference();
    }
  }
  ppc_Write32(uint32_t(slot));
  ppc_lwz(kTOC, kSP, kSavedTOCOffset);
}

void CGPPC::tac_Noop(TacLine const& line) {
  (void)line;
  ppc_noop();
}

void CGPPC::tac_Debugout(TacLine const& line) {
  (void)line;
  QX_ASSERT(0);  // never produced by the translators
}

void CGPPC::tac_Pragma(TacLine const& line) { (void)line; }
