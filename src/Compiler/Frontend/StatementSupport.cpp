// What the grammar and the translators share about statements and frames:
// the debugger hook in front of a statement, the main body's frame, and the
// bound on a single stack step. Relies on the compilation context only, so it
// sits below the translators.
#include "Compiler/Frontend/Parser.h"

#include <algorithm>

#include "Compiler/BackEnds/codegenerator.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Universal/assertToDebugStr.h"

SemBase* CompileDebugEntry(SemBase* code) {
  QX_ASSERT(gContext);
  QX_ASSERT(code);
  if (!gContext->mOptions.Debug) return code;
  SemCode* hook = SemCode::New(IRDataType(), nullptr);
  hook->Code()->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicDebuggerHook), nilTacAddr,
                        nilTacAddr, code->Location().mStartLine);
  return ConcatCode(hook, code);
}

namespace {

// Error 137 with the size in KiB and the bound.
void ReportStackStep(unsigned long bytes, SourceLocation const& location) {
  SimpleVector<string> parameters;
  parameters.push_back(ultoa(static_cast<long>(bytes / 1024)));
  parameters.push_back(ultoa(static_cast<long>(kMaxStackStepBytes / 1024)));
  Error(kStackOffsetOutOfRange, location, parameters);
}

bool IsCall(TacOpcode op) {
  return op == TacOpcode::Call || op == TacOpcode::CallPtr || op == TacOpcode::CallPtrVarargs ||
         op == TacOpcode::CallVirtual || op == TacOpcode::Intrinsic;
}

}  // namespace

LocalSymbolTable* MainFrameTable() {
  QX_ASSERT(gContext);
  if (!gContext->mMainFrame) {
    gContext->mMainFrame = new MethodSymbolTable(string(CodeGenerator::kMainBodyFunctionName));
    gContext->mLocalTables->AddTable(gContext->mMainFrame);
  }
  return gContext->mMainFrame;
}

void CheckStackSteps(LocalSymbolTable* frame, SemBase* code, SourceLocation const& location) {
  QX_ASSERT(frame && code && code->Code());
  // Temporaries may share slots in the code; the generator checks the
  // frame it lays out.
  unsigned long named = frame->GetTotalStorage() - std::min(frame->GetTotalStorage(), frame->GetTemporaryStorage());
  if (named > kMaxStackStepBytes) ReportStackStep(named, location);
  unsigned long pushed = 0;
  bool reported = false;
  TacBlockIterator it(code->Code());
  while (!reported && it.Next()) {
    TacLine const& line = *it.Value();
    if (line.opcode == TacOpcode::PutParam) {
      // A failed translation may leave an argument without a type.
      if (line.opA->mType.Null()) continue;
      pushed += (line.opA->mType.StorageSize() + 3) & ~3u;
      if (pushed > kMaxStackStepBytes) {
        ReportStackStep(pushed, line.lineNumber ? SourceLocation(line.lineNumber) : location);
        reported = true;
      }
    } else if (IsCall(line.opcode)) {
      pushed = 0;
    }
  }
}
