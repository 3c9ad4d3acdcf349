// The assembly of the whole program: the main body (its frame, runtime
// start, "% initialize", top-level statements, the catch-all handler,
// "% finalize", runtime exit) followed by every method. Relies on the
// compilation context and the translators' symbol initialisation and release
// and default handler.
#include "Compiler/Frontend/Parser.h"

#include "Compiler/BackEnds/codegenerator.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

namespace {

// The items of the start rule: a list, one item, or none.
SimpleVector<SemBase*> TopLevelItems(SemBase* items) {
  SimpleVector<SemBase*> result;
  if (!items) return result;
  if (items->IsList()) {
    for (SemBase* member = items->GetContents(); member; member = member->GetNext())
      result.push_back(member);
  } else {
    result.push_back(items);
  }
  return result;
}

bool IsMethodBlock(SemBase* item) { return item->Code() && BlockIsFunction(item->Code()); }

}  // namespace

// program = %empty | items
SemBase* CompileProgram(SemBase* items) {
  QX_ASSERT(gContext);
  SemCode* main = gContext->mMainBody;
  SimpleVector<SemBase*> list = TopLevelItems(items);
  if (!gContext->mNoTopLevelWrapper) {
    LocalSymbolTable* frame = MainFrameTable();
    // Made before the frame is zeroed, so its variable is counted with the rest.
    SemBase* catchAll = MakeDefaultExceptionHandler(nullptr);
    unsigned long frameIndex = gContext->mLocalTables->AddTable(frame);
    main->AddLine(TacOpcode::Enter, gContext->GetLiteral(string(CodeGenerator::kMainBodyFunctionName)),
                  gContext->GetLiteral(static_cast<long long>(frameIndex), kSInt32Type), nilTacAddr);
    InitializeSymbols(frame, main);
    main->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeInit), nilTacAddr, nilTacAddr);
    main->AddLine(TacOpcode::Call, gContext->GetLiteral(string("% initialize")), nilTacAddr, nilTacAddr);
    for (unsigned long i = 0; i < list.size(); ++i)
      if (list[i]->Code() && !IsMethodBlock(list[i])) main->Append(list[i]);
    GlobalSymbolTable* root = static_cast<GlobalSymbolTable*>(gContext->blocks.Root());
    // Without the global table (a bare parse) no Return can reach the label.
    if (root) main->AddLine(TacOpcode::Label, gContext->blocks.FindExitAddr(BlockContext::kModule, nullptr),
                            nilTacAddr, nilTacAddr);
    // An exception no handler took lands here: the re-raise finds no script
    // handler above the main body, so the run reports it once, and the
    // program ends as after its last statement.
    if (catchAll && catchAll->Code()) main->Append(catchAll);
    main->AddLine(TacOpcode::Call, gContext->GetLiteral(string("% finalize")), nilTacAddr, nilTacAddr);
    FinalizeSymbols(gContext->mSymbols, main);
    if (root) {
      PropertySymbolIterator it = root->IterateProperties();
      while (it.Next()) {
        // A top-level Dim is a variable of the root table too, released above.
        LocalSymbolTable* holder = nullptr;
        VariableSymbol* variable = nullptr;
        if (gContext->mSymbols->LookupVariable(it.Value()->Name(), &holder, &variable) &&
            holder == gContext->mSymbols)
          continue;
        FinalizeStaticProperty(it.Value(), main);
      }
    }
    FinalizeSymbols(frame, main);
    SemBase* status = main->NewTemp(IRDataType(kSInt32Type), nullptr);
    main->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeExit), nilTacAddr,
                  status->GetAddr());
    main->AddLine(TacOpcode::Stop, status->GetAddr(), nilTacAddr, nilTacAddr);
    CheckStackSteps(frame, main, SourceLocation());
  }
  for (unsigned long i = 0; i < list.size(); ++i)
    if (IsMethodBlock(list[i])) main->Append(list[i]);
  if (gContext->mInvokerStubs && gContext->mInvokerStubs->Code()) main->Append(gContext->mInvokerStubs);
  return nullptr;
}
