// Optimizer: line counts per function (total and body) and the candidate
// rule of procedure integration.
#include "Compiler/Optimizer/optimizer.h"

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

// Scans a block of three-address code once, counting lines per function between Enter and Leave,
// then marks a function with 1 when its lines outside the body are at least as many as those
// inside. The block itself is returned unchanged.
TacBlock const* Optimizer::Optimize(TacBlock const* code, Ref<LocalSymbolTableList> symbols) {
  QX_ASSERT(code);
  QX_ASSERT(symbols);
  return IntegrateProcedures(code, symbols);
}

TacBlock const* Optimizer::IntegrateProcedures(TacBlock const* code,
                                               Ref<LocalSymbolTableList> symbols) {
  // symbols is only held: integration itself is not done, the analysis is.
  (void)symbols;
  StringMap<unsigned char> candidates;
  AnalyzeProcedureIntegration(code, candidates);
  return code;
}

// For example, one GetParam, one Baseref, three ordinary lines and Leave give total 6 and body 3;
// 6 - 3 >= 3, so the mark is 1. A fourth ordinary line gives 7 - 4 = 3, less than 4, so 0.
void Optimizer::AnalyzeProcedureIntegration(TacBlock const* code,
                                            StringMap<unsigned char>& candidates) {
  QX_ASSERT(code);
  StringMap<int32_t> totals;
  StringMap<int32_t> bodies;
  string name;
  int32_t total = 0;
  int32_t body = 0;
  TacBlockIterator it(code);
  while (it.Next()) {
    TacLine const* line = it.Value();
    switch (line->opcode) {
      case TacOpcode::Enter:
        total = 0;
        body = 0;
        name = line->opA->GetValue().uString;
        break;
      case TacOpcode::Leave:
        ++total;
        totals.AddEntry(name, total);
        bodies.AddEntry(name, body);
        break;
      case TacOpcode::GetParam:
      case TacOpcode::Baseref:
        ++total;
        break;
      case TacOpcode::Intrinsic:
        ++total;
        // The stack check counts as overhead, not as body.
        if (line->opA->GetValue().uSInt32 != kIntrinsicRuntimeCheckStack) ++body;
        break;
      // A call adds to neither count, so it cannot shift the comparison.
      case TacOpcode::Call:
        break;
      default:
        ++total;
        ++body;
        break;
    }
  }

  StringMapIterator<int32_t>* entries = totals.NewIterator();
  while (entries->Next()) {
    string function = entries->Key();
    int32_t functionTotal = 0;
    int32_t functionBody = 0;
    entries->Value(functionTotal);
    bool hasBody = bodies.GetEntry(function, functionBody);
    QX_ASSERT(hasBody);
    candidates.AddEntry(function, functionTotal - functionBody >= functionBody ? 1 : 0);
  }
  delete entries;
}
