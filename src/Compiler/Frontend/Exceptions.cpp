// Script exceptions in translation: Raise, Try with its Catch and Finally
// clauses (also written at the end of a method body without Try), and the
// catch-all wrapper of finalisations. The runtime searches forward from a
// raising call for the first landing point outside complete Try regions, so
// the order of the lines laid out here decides which handler runs.
#include "Compiler/Frontend/Exceptions.h"

#include <vector>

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
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

// The Try statements open in the compile, innermost last, each with the
// variables its handlers land in.
struct TryRecords {
  struct Open {
    Symbol* method;
    std::vector<TacAddr const*> landings;
  };
  std::vector<Open> open;
};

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

std::vector<TryRecords::Open>& OpenTries() {
  if (!gContext->mTries) gContext->mTries = std::make_shared<TryRecords>();
  return gContext->mTries->open;
}

// The innermost Try of the method being translated, or null.
TryRecords::Open* InnermostTry() {
  std::vector<TryRecords::Open>& open = OpenTries();
  if (open.empty() || open.back().method != gContext->blocks.CurrentMethod()) return nullptr;
  return &open.back();
}

// A handler's variable may still hold what an earlier pass caught: the
// exception went on to a later handler of the same method, past the code
// that releases it. The landing would overwrite it, so the Try's entry
// releases it.
void ReleasedAtTryEntry(TacAddr const* landing) {
  if (TryRecords::Open* innermost = InnermostTry()) innermost->landings.push_back(landing);
}

}  // namespace

IRDataType RuntimeExceptionType(SourceLocation const& location) {
  QX_ASSERT(gContext);
  string const name("RuntimeException");
  Symbol* root = gContext->blocks.Root();
  TypeSymbol* found = root ? static_cast<ModuleSymbol*>(root)->LookupType(name) : nullptr;
  if (!found || !found->IsA(Symbol::kClass)) {
    Error(kUnknownType, location);
    return IRDataType(name);
  }
  RecordTypeDependency(found);
  return found->InstanceType();
}

TacAddr const* NewHandlerVariable(IRDataType const& type, SemBase* code, bool scoped) {
  QX_ASSERT(gContext && code);
  LocalSymbolTable* current = gContext->mSymbols;
  if (!gContext->blocks.CurrentMethod()) gContext->mSymbols = MainFrameTable();
  TacAddr const* variable = code->NewTemp(type, nullptr)->GetAddr();
  gContext->mSymbols = current;
  if (!scoped) {
    // Its handler writes it before every read and releases what it caught.
    VariableSymbol* made = (*code->Temporaries())[code->Temporaries()->size() - 1];
    made->ProhibitInitialization();
    made->ProhibitFinalization();
  }
  return variable;
}

// statement = "Try" EOL ...
SemBase* CompileTry() {
  QX_ASSERT(gContext);
  OpenTries().push_back(TryRecords::Open{gContext->blocks.CurrentMethod(), {}});
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  code->AddLine(TacOpcode::BeginTry, nilTacAddr, nilTacAddr, nilTacAddr);
  return CompileDebugEntry(code);
}

// statement = "Try" EOL statements catch_blocks opt_finally_block try_end EOL
SemBase* CompileEndTry(SemBase* tryCode, SemBase* rest) {
  QX_ASSERT(gContext && tryCode);
  SemCode* code = SemCode::New(IRDataType(), &tryCode->Location());
  if (TryRecords::Open* innermost = InnermostTry()) {
    for (TacAddr const* landing : innermost->landings) ReleaseVariable(landing, code);
    OpenTries().pop_back();
  }
  code->Append(tryCode);
  if (rest && rest->Code()) code->Append(rest);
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
  bool refused = type && !(type->GetType().GetMainType() == kObjectType &&
                            IsExceptionClass(type->GetType().Declaration()));
  if (refused) Error(kCatchTypeNotException, type->Location());

  TacAddr const* end = NewLabel();
  bool moved = exception != nilTacAddr && exception->GetStorageClass() != kStackDataStorage;
  TacAddr const* landing = moved ? NewHandlerVariable(exception->GetType(), code, false) : exception;
  code->AddLine(TacOpcode::HandleException, landing, nilTacAddr, end);
  // A variable of a type that failed to resolve holds no counted value.
  bool counted = exception != nilTacAddr && exception->GetType().RefCounted();
  if (moved) {
    if (counted) ReleaseVariable(exception, code);
    code->AddLine(TacOpcode::Store, landing, nilTacAddr, exception);
    code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, landing);
  }
  if (counted) ReleasedAtTryEntry(exception);
  // A refused type gets no test: it would only report the same fault again.
  if (type && variable && !refused) {
    TacAddr const* next = NewLabel();
    SemBase* test = CompileIsA(variable, type);
    if (test && test->Code()) code->Append(test);
    if (test && test->GetAddr() != nilTacAddr)
      code->AddLine(TacOpcode::IfNEI, test->GetAddr(), gTacFalse, next);
    // Passed on. The variable may hold the only reference, so it is released
    // only when the re-raise comes back: no handler took the exception, and
    // the clause is still not one for it.
    Reraise(exception, code);
    if (counted) ReleaseVariable(exception, code);
    code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, end);
    code->AddLine(TacOpcode::Label, next, nilTacAddr, nilTacAddr);
  }
  if (body && body->Code()) code->Append(body);
  // The clause is done with what it caught.
  if (counted) ReleaseVariable(exception, code);
  code->AddLine(TacOpcode::Label, end, nilTacAddr, nilTacAddr);
  return code;
}

// finally_block = "Finally" EOL block; also every method's finalisation
SemBase* MakeDefaultExceptionHandler(SemBase* body) {
  QX_ASSERT(gContext);
  SemCode* code = SemCode::New(IRDataType(), body ? &body->Location() : nullptr);
  bool finally = InnermostTry() != nullptr;
  TacAddr const* exception = NewHandlerVariable(IRDataType(kObjectType), code, finally);
  if (finally) {
    // A Finally: its frame zeroed the variable, and an earlier pass may have
    // left an exception in it, which the landing would overwrite.
    ReleaseVariable(exception, code);
  } else {
    // A finalisation runs once per call, with a variable made after the
    // frame was zeroed.
    code->AddLine(TacOpcode::Store, gTacZero, nilTacAddr, exception);
  }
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
  SemBase* exception = CompileRefAs(value, RuntimeExceptionType(value->Location()), code);
  code->AddLine(TacOpcode::PutParam, exception->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeRaiseException), nilTacAddr,
                nilTacAddr);
  return code;
}
