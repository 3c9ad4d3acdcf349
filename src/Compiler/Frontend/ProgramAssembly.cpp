// Statement wrappers and the assembly of the whole program: the debugger hook
// in front of a statement, the release of a statement's temporaries, and the
// main body (runtime start, "% initialize", top-level statements, "% finalize",
// runtime exit) followed by every method. Relies on the compilation context
// and the expression translators' symbol initialisation and release.
#include "Compiler/Frontend/Parser.h"

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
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

SemBase* FilterTemporaryVariables(SemBase* code) {
  QX_ASSERT(gContext);
  if (!code || !code->Code()) return code;
  SimpleVector<VariableSymbol*>* temps = code->Temporaries();
  if (temps->size() == 0) return code;
  SemCode* wrapper = SemCode::NewValueWrapper(code, &code->Location());
  wrapper->Append(code);
  SimpleVector<VariableSymbol*>* moved = wrapper->Temporaries();
  for (unsigned long i = 0; i < moved->size(); ++i) FinalizeVariable((*moved)[i], wrapper);
  // Released here, so no enclosing statement releases them again.
  moved->deleteAll();
  return wrapper;
}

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
    main->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeInit), nilTacAddr, nilTacAddr);
    main->AddLine(TacOpcode::Call, gContext->GetLiteral(string("% initialize")), nilTacAddr, nilTacAddr);
    for (unsigned long i = 0; i < list.size(); ++i)
      if (list[i]->Code() && !IsMethodBlock(list[i])) main->Append(list[i]);
    GlobalSymbolTable* root = static_cast<GlobalSymbolTable*>(gContext->blocks.Root());
    // Without the global table (a bare parse) no Return can reach the label.
    if (root) main->AddLine(TacOpcode::Label, gContext->blocks.FindExitAddr(BlockContext::kModule, nullptr),
                            nilTacAddr, nilTacAddr);
    main->AddLine(TacOpcode::Call, gContext->GetLiteral(string("% finalize")), nilTacAddr, nilTacAddr);
    FinalizeSymbols(gContext->mSymbols, main);
    if (root) {
      PropertySymbolIterator it = root->IterateProperties();
      while (it.Next()) FinalizeStaticProperty(it.Value(), main);
    }
    SemBase* status = main->NewTemp(IRDataType(kSInt32Type), nullptr);
    main->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeExit), nilTacAddr,
                  status->GetAddr());
    main->AddLine(TacOpcode::Stop, status->GetAddr(), nilTacAddr, nilTacAddr);
  }
  for (unsigned long i = 0; i < list.size(); ++i)
    if (IsMethodBlock(list[i])) main->Append(list[i]);
  if (gContext->mInvokerStubs && gContext->mInvokerStubs->Code()) main->Append(gContext->mInvokerStubs);
  return nullptr;
}
