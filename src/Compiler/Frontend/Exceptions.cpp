// Script exceptions in translation: Raise, Try with its Catch and Finally
// clauses (also written at the end of a method body without Try), and the
// catch-all wrapper of finalisations. The runtime searches forward from a
// raising call for the first landing point outside complete Try regions, so
// the order of the lines laid out here decides which handler runs.
#include "Compiler/Frontend/Exceptions.h"

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Finalization.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

void Reraise(TacAddr const* exception, SemBase* code) {
  code->AddLine(TacOpcode::PutParam, exception, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeReraiseException), nilTacAddr,
                nilTacAddr);
}

// Whether the class or one of its ancestors is named "RuntimeException".
bool IsExceptionClass(TypeSymbol* type) {
  if (!type || !type->IsA(Symbol::kClass)) return false;
  for (ClassSymbol* c = static_cast<ClassSymbol*>(type); c; c = c->GetParent())
    if (c->Name() == "RuntimeException") return true;
  return false;
}

}  // namespace

TacAddr const* NewHandlerVariable(IRDataType const& type, SemBase* code) {
  QX_ASSERT(gContext && code);
  LocalSymbolTable* current = gContext->mSymbols;
  if (!gContext->blocks.CurrentMethod()) gContext->mSymbols = MainFrameTable();
  TacAddr const* variable = code->NewTemp(type, nullptr)->GetAddr();
  gContext->mSymbols = current;
  // Its handler writes it before every read and releases what it caught.
  VariableSymbol* made = (*code->Temporaries())[code->Temporaries()->size() - 1];
  made->ProhibitInitialization();
  made->ProhibitFinalization();
  return variable;
}

// statement = "Try" EOL ...
SemBase* CompileTry() {
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  code->AddLine(TacOpcode::BeginTry, nilTacAddr, nilTacAddr, nilTacAddr);
  return CompileDebugEntry(code);
}

// statement = "Try" EOL statements catch_blocks opt_finally_block try_end EOL
SemBase* CompileEndTry(SemBase* tryCode, SemBase* rest) {
  QX_ASSERT(tryCode);
  SemBase* code = ConcatCode(tryCode, rest);
  code->AddLine(TacOpcode::EndTry, nilTacAddr, nilTacAddr, nilTacAddr);
  return code;
}

// catch_block = catch_keyword EOL block
// catch_block = catch_keyword IDENTIFIER EOL catch_variable block
// catch_block = catch_keyword IDENTIFIER "As" type_name EOL catch_typed_variable block
SemBase* CompileExceptionBlock(SemBase* body, SemBase* variable, SemBase* type) {
  QX_ASSERT(gContext);
  SemCode* code = SemCode::New(IRDataType(), body ? &body->Location() : nullptr);
  TacAddr const* exception = nilTacAddr;
  // The grammar declared the variable in the clause's own table. In
  // top-level code it is static, but a landing point stores into a frame
  // slot, so there the exception lands in a slot and moves over.
  VariableSymbol* declared = nullptr;
  if (variable && gContext->mSymbols->LookupVariable(variable->toString(), nullptr, &declared))
    exception = declared->GetAddr();
  if (type && !(type->GetType().GetMainType() == kObjectType && IsExceptionClass(type->GetType().Declaration())))
    Error(kCompileError35, type->Location());

  TacAddr const* end = NewLabel();
  bool moved = exception != nilTacAddr && exception->GetStorageClass() != kStackDataStorage;
  TacAddr const* landing = moved ? NewHandlerVariable(exception->GetType(), code) : exception;
  code->AddLine(TacOpcode::HandleException, landing, nilTacAddr, end);
  if (moved) {
    // A variable of a type that failed to resolve holds no counted value.
    if (exception->GetType().RefCounted()) ReleaseVariable(exception, code);
    code->AddLine(TacOpcode::Store, landing, nilTacAddr, exception);
    code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, landing);
  }
  if (type && variable) {
    TacAddr const* next = NewLabel();
    SemBase* test = CompileIsA(variable, type);
    if (test && test->Code()) code->Append(test);
    if (test && test->GetAddr() != nilTacAddr)
      code->AddLine(TacOpcode::IfNEI, test->GetAddr(), gTacFalse, next);
    Reraise(exception, code);
    code->AddLine(TacOpcode::Label, next, nilTacAddr, nilTacAddr);
  }
  if (body && body->Code()) code->Append(body);
  code->AddLine(TacOpcode::Label, end, nilTacAddr, nilTacAddr);
  return code;
}

// finally_block = "Finally" EOL block; also every method's finalisation
SemBase* MakeDefaultExceptionHandler(SemBase* body) {
  QX_ASSERT(gContext);
  SemCode* code = SemCode::New(IRDataType(), body ? &body->Location() : nullptr);
  TacAddr const* exception = NewHandlerVariable(IRDataType(kObjectType), code);
  code->AddLine(TacOpcode::Store, gTacZero, nilTacAddr, exception);
  code->AddLine(TacOpcode::HandleException, exception, nilTacAddr, nilTacAddr);
  if (body && body->Code()) code->Append(body);
  TacAddr const* done = NewLabel();
  code->AddLine(TacOpcode::IfEQI, exception, gTacZero, done);
  Reraise(exception, code);
  // Reached only when no handler took the exception again.
  ReleaseVariable(exception, code);
  code->AddLine(TacOpcode::Label, done, nilTacAddr, nilTacAddr);
  return code;
}

// statement = "Raise" expression
SemBase* CompileRaiseException(SemBase* value) {
  QX_ASSERT(gContext && value);
  SemCode* code = SemCode::New(IRDataType(), &value->Location());
  SemBase* type = CompileType(SemIdentifier::New(string("RuntimeException"), value->Location()));
  SemBase* exception = CompileRefAs(value, type->GetType(), code);
  code->AddLine(TacOpcode::PutParam, exception->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeRaiseException), nilTacAddr,
                nilTacAddr);
  return code;
}
