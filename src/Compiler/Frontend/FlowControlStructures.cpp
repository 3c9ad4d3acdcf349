// Conditionals, loops and jumps in translation: If with ElseIf and Else, the
// one-line If, Select Case, the For, While and Do loops, Exit, Continue,
// labels and GoTo. Everything becomes conditional jumps, jumps and labels;
// the open blocks on the compilation context's block stack give Exit and
// Continue their targets while the nested statements are translated.
//
// GoTo is checked against the local scopes: a label inside a scope that is
// not open at the GoTo would skip that scope's zeroing (error 104), and a
// GoTo out of scopes releases what they hold before it jumps. A GoTo that
// goes back yields to the host first, as the end of a loop body does.
#include "Compiler/Frontend/FlowControlStructures.h"

#include <vector>

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

// Per method: the labels placed so far and the GoTo statements whose label
// is not placed yet. A waiting GoTo keeps an empty line in front of its jump
// where the releases go once the label shows which scopes the jump leaves.
struct JumpRecords {
  struct Placed {
    string name;
    Symbol* method;
    LocalSymbolTable* scope;
  };
  struct Waiting {
    string name;
    Symbol* method;
    std::vector<LocalSymbolTable*> scopes;  // open at the GoTo, innermost first
    TacLine* releases;
    SourceLocation location;
  };
  std::vector<Placed> placed;
  std::vector<Waiting> waiting;
};

namespace {

SourceLocation CurrentLocation() { return SourceLocation(static_cast<unsigned int>(current_line())); }

SemCode* NewCode(SourceLocation const& location) { return SemCode::New(IRDataType(), &location); }

void AddLabel(SemBase* code, TacAddr const* label) {
  code->AddLine(TacOpcode::Label, label, nilTacAddr, nilTacAddr);
}

void AddJump(SemBase* code, TacAddr const* target) {
  code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, target);
}

// A conditional jump on a Boolean value compared with False.
void AddBranch(SemBase* code, TacOpcode op, TacAddr const* value, TacAddr const* target) {
  code->AddLine(op, value, gTacFalse, target);
}

// The call that lets the host run while background tasks are on.
void AddYield(SemBase* code) {
  if (TranslationOptions().BackgroundTasks)
    code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicZORVYieldToQX), nilTacAddr, nilTacAddr);
}

void AppendCode(SemBase* code, SemBase* node) {
  if (node && node->Code()) code->Append(node);
}

// Appends the node's code (a constant or variable has none); yields its value.
TacAddr const* AppendValue(SemBase* code, SemBase* node) {
  if (!node) return nilTacAddr;
  AppendCode(code, node);
  return node->GetAddr();
}

// A test whose temporaries are released right after it.
TacAddr const* AppendFilteredTest(SemBase* code, SemBase* test) {
  return AppendValue(code, FilterTemporaryVariables(test));
}

// The condition converted to Boolean, in a code node of its own whose value
// is the converted condition.
SemBase* BooleanCondition(SemBase* condition) {
  SemCode* test = NewCode(condition->Location());
  test->mResult = CompileRefAs(condition, IRDataType(kBooleanType), test);
  return test;
}

// FlattenExpression for nodes that may be faulty: an expression whose error
// was reported already (code without a value) or code yielding a constant
// still leaves a value to go on with.
SemBase* Flatten(SemBase* expression, SemBase* code) {
  if (!expression->Code()) return expression;
  TacAddr const* value = expression->GetAddr();
  if (value != nilTacAddr && !value->IsConstant()) return FlattenExpression(expression, code);
  SourceLocation location = expression->Location();
  code->Append(expression);
  return SemValue::New(value != nilTacAddr ? value : gTacZero, &location);
}

SemBase* Constant(TacAddr const* value, SourceLocation const& location) {
  return SemValue::New(value, &location);
}

SemBase* ReadVariable(SemBase* name) {
  return CompileLookup(name, nullptr, nullptr, kRequireFunctionResult, kNameNotFound, false);
}

SemBase* AssignVariable(SemBase* name, SemBase* value) {
  return CompileLookup(name, nullptr, value, kProhibitFunctionResult, kNameNotFound, false);
}

// Whether a constant step counts down. Every signed type is decided by the
// constant's sign; an unsigned step never counts down.
bool IsNegativeConstant(SemBase* value) {
  IRDataType const type = value->GetType();
  IRValue const constant = value->GetValue();
  switch (type.GetMainType()) {
    case kSingleType: return constant.uFloat32 < 0;
    case kDoubleType: return constant.uFloat64 < 0;
    default: return type.Signed() && constant.AsSInt64(type) < 0;
  }
}

// The innermost Select Case block, or -1.
long InnermostSelect() {
  BlockContextList const& blocks = gContext->blocks;
  for (unsigned long i = blocks.Count(); i-- > 0;)
    if (blocks.Block(i).GetContext() == BlockContext::kSelectCase) return static_cast<long>(i);
  return -1;
}

// The labels of a While or Do loop being closed.
struct ConditionLoop {
  TacAddr const* top;
  TacAddr const* exit;
  TacAddr const* next;
};

// Closes the innermost While or Do block and places its loop's top in code.
ConditionLoop CloseConditionLoop(BlockContext::Type type, SemBase* code) {
  BlockContextList& blocks = gContext->blocks;
  ConditionLoop loop = {NewLabel(), blocks.FindExitAddr(type, nullptr),
                        blocks.FindContinueAddr(type, nullptr)};
  blocks.Leave(type);
  AddLabel(code, loop.top);
  return loop;
}

bool SelectValueCleared() {
  long select = InnermostSelect();
  return select >= 0 && !gContext->blocks.Block(static_cast<unsigned long>(select)).SelectExpr();
}

// --- labels and GoTo

JumpRecords& Jumps() {
  if (!gContext->mJumps) gContext->mJumps = std::make_shared<JumpRecords>();
  return *gContext->mJumps;
}

// The local scopes open here, innermost first, up to the method's (or the
// main body's) own.
std::vector<LocalSymbolTable*> OpenScopes() {
  std::vector<LocalSymbolTable*> scopes;
  LocalSymbolTable* outermost = gContext->mSymbols->Root();
  for (LocalSymbolTable* scope = gContext->mSymbols; scope; scope = scope->Enclosing()) {
    scopes.push_back(scope);
    if (scope == outermost) break;
  }
  return scopes;
}

bool Contains(std::vector<LocalSymbolTable*> const& scopes, LocalSymbolTable* scope) {
  for (LocalSymbolTable* open : scopes)
    if (open == scope) return true;
  return false;
}

// Releases what the scopes inside target hold, as their ends would.
void ReleaseScopesInside(std::vector<LocalSymbolTable*> const& scopes, LocalSymbolTable* target,
                         SemBase* code) {
  for (LocalSymbolTable* scope : scopes) {
    if (scope == target) return;
    FinalizeSymbols(scope, code);
  }
}

// Moves the lines of code in after the given line. That line is always
// followed by its GoTo's jump, so it is the last line of no block.
void InsertAfter(TacLine* line, SemBase* code) {
  TacBlock* lines = code->Code();
  if (lines->IsEmpty()) return;
  lines->mLast->next = line->next;
  line->next = lines->mFirst;
  lines->mFirst = lines->mLast = nullptr;
}

void ReportJumpIntoScope(string const& name, SourceLocation const& location) {
  SimpleVector<string> texts;
  texts.push_back(name);
  texts.push_back(string("goto"));
  Error(kNoMatchingBlockForJump, location, texts);
}

JumpRecords::Placed const* FindPlaced(string const& name, Symbol* method) {
  for (JumpRecords::Placed const& placed : Jumps().placed)
    if (placed.method == method && placed.name == name) return &placed;
  return nullptr;
}

// A label is placed: every GoTo that waited for it learns which scopes it
// leaves, or that it would enter one.
void ResolveWaitingGotos(JumpRecords::Placed const& label) {
  std::vector<JumpRecords::Waiting>& waiting = Jumps().waiting;
  for (size_t i = 0; i < waiting.size();) {
    JumpRecords::Waiting& jump = waiting[i];
    if (jump.method != label.method || !(jump.name == label.name)) {
      ++i;
      continue;
    }
    if (Contains(jump.scopes, label.scope)) {
      // The scopes the jump leaves are closed by now: their variables are all known.
      SemCode* releases = NewCode(jump.location);
      ReleaseScopesInside(jump.scopes, label.scope, releases);
      InsertAfter(jump.releases, releases);
    } else {
      ReportJumpIntoScope(jump.name, jump.location);
    }
    waiting.erase(waiting.begin() + static_cast<long>(i));
  }
}

}  // namespace

// --- conditionals

// if_begin = (empty)   in: block_if = "If" expression opt_then EOL if_begin block ...
SemBase* CompileIf() {
  QX_ASSERT(gContext);
  gContext->blocks.Enter(BlockContext::kIf, nullptr);
  return CompileDebugEntry(NewCode(CurrentLocation()));
}

// block_if = "If" expression opt_then EOL if_begin block opt_elseif_blocks opt_else_block
//            end_if_terminator EOL
SemBase* CompileEndIf(SemBase* condition, SemBase* ifCode, SemBase* thenBody, SemBase* elseIfs,
                      SemBase* elseBody) {
  QX_ASSERT(gContext);
  if (!ifCode) ifCode = CompileDebugEntry(NewCode(CurrentLocation()));
  if (!condition) {
    Error(kIfWithoutCondition, ifCode->Location());
    // The block goes all the same, or every later block would close the wrong one.
    gContext->blocks.Leave(BlockContext::kIf);
    return ifCode;
  }
  TacAddr const* exit = gContext->blocks.FindExitAddr(BlockContext::kIf, nullptr);
  gContext->blocks.Leave(BlockContext::kIf);
  bool branches = elseIfs || elseBody;
  TacAddr const* next = branches ? NewLabel() : exit;
  AddBranch(ifCode, TacOpcode::IfEQI, AppendFilteredTest(ifCode, BooleanCondition(condition)), next);
  AppendCode(ifCode, thenBody);
  if (branches) {
    AddJump(ifCode, exit);
    AddLabel(ifCode, next);
  }
  AppendCode(ifCode, elseIfs);
  AppendCode(ifCode, elseBody);
  AddLabel(ifCode, exit);
  return ifCode;
}

// elseif_block = "ElseIf" expression opt_then EOL block
SemBase* CompileElseIf(SemBase* condition, SemBase* body) {
  QX_ASSERT(gContext && condition);
  SemCode* code = NewCode(condition->Location());
  TacAddr const* next = NewLabel();
  AddBranch(code, TacOpcode::IfEQI, AppendValue(code, BooleanCondition(condition)), next);
  AppendCode(code, body);
  AddJump(code, gContext->blocks.FindExitAddr(BlockContext::kIf, nullptr));
  AddLabel(code, next);
  return code;
}

// single_line_if = "If" expression opt_then simple_statement opt_inline_else EOL
SemBase* CompileInlineIf(SemBase* condition, SemBase* statement, SemBase* elseStatement) {
  return CompileEndIf(condition, CompileIf(), statement, nullptr, elseStatement);
}

// select_head = "Select" "Case" expression EOL
SemBase* CompileSelectCase(SemBase* expression) {
  QX_ASSERT(gContext && expression);
  SemCode* code = NewCode(expression->Location());
  // A variable or constant stays itself, so every Case test reads it afresh.
  SemBase* value = expression->GetType().Null() ? code->NewTemp(IRDataType(kSInt32Type), nullptr)
                                                : Flatten(expression, code);
  gContext->blocks.Enter(BlockContext::kSelectCase, value);
  return CompileDebugEntry(code);
}

// case_test = ...   (each comparison of a Case test reads the select value)
SemBase* PeekSelectExpr() {
  QX_ASSERT(gContext);
  long select = InnermostSelect();
  if (select < 0) return gContext->blocks.TopSelectExpr();
  if (SemBase* value = gContext->blocks.Block(static_cast<unsigned long>(select)).SelectExpr())
    return value;
  // A Case after Case Else.
  Error(kCaseAfterCaseElse, CurrentLocation());
  return NewCode(CurrentLocation());
}

// case_block = "Case" case_tests EOL case_begin block
SemBase* CompileCase(SemBase* test, SemBase* clauseCode, SemBase* body) {
  QX_ASSERT(gContext && test && clauseCode);
  TacAddr const* next = NewLabel();
  AddBranch(clauseCode, TacOpcode::IfEQI, AppendValue(clauseCode, test), next);
  AppendCode(clauseCode, body);
  AddJump(clauseCode, gContext->blocks.FindExitAddr(BlockContext::kSelectCase, nullptr));
  AddLabel(clauseCode, next);
  return clauseCode;
}

// case_block = "Case" "Else" EOL case_else_begin block
// case_block = "Else" EOL else_case_begin block
SemBase* CompileCaseElse(SemBase* clauseCode, SemBase* body) {
  QX_ASSERT(gContext && clauseCode);
  AppendCode(clauseCode, body);
  AddJump(clauseCode, gContext->blocks.FindExitAddr(BlockContext::kSelectCase, nullptr));
  if (SelectValueCleared()) Error(kCaseAfterCaseElse, clauseCode->Location());
  gContext->blocks.ClearTopSelectExpr();
  return clauseCode;
}

// select_statement = select_head opt_case_blocks end_select_terminator EOL
SemBase* CompileEndSelect(SemBase* selectCode, SemBase* clauses) {
  QX_ASSERT(gContext && selectCode);
  SemCode* code = NewCode(selectCode->Location());
  AppendCode(code, selectCode);
  AppendCode(code, clauses);
  AddLabel(code, gContext->blocks.FindExitAddr(BlockContext::kSelectCase, nullptr));
  gContext->blocks.Leave(BlockContext::kSelectCase);
  return code;
}

// --- loops

void GenerateLoopBody(SemBase* code, SemBase* body, TacAddr const* continueLabel) {
  QX_ASSERT(gContext && code);
  AppendCode(code, body);
  AddLabel(code, continueLabel);
  AddYield(code);
}

void MatchLoopCounters(SemBase* nextVar, SemBase* counter) {
  QX_ASSERT(counter);
  if (!nextVar || nextVar->toString() == counter->toString()) return;
  SimpleVector<string> texts;
  texts.push_back(nextVar->toString());
  texts.push_back(counter->toString());
  Error(kNextVariableMismatch, nextVar->Location(), texts);
}

// for_to_begin = (empty)
//   in: for_to_loop = IDENTIFIER "=" expression "To" expression opt_step EOL for_to_begin block ...
SemBase* CompileForLoop(SemBase* counter, SemBase* start) {
  QX_ASSERT(gContext && counter);
  gContext->blocks.Enter(BlockContext::kFor, counter);
  SemCode* code = NewCode(counter->Location());
  AppendCode(code, AssignVariable(counter, start));
  return CompileDebugEntry(code);
}

// for_to_loop = ... for_to_begin block next_terminator opt_identifier EOL
// for_downto_loop = the same with "DownTo"
SemBase* CompileNext(SemBase* counter, SemBase* forCode, bool downTo, SemBase* limit, SemBase* step,
                     SemBase* body, SemBase* nextVar) {
  QX_ASSERT(gContext && counter && forCode && limit);
  BlockContextList& blocks = gContext->blocks;
  SourceLocation const where = counter->Location();
  TacAddr const* top = NewLabel();
  TacAddr const* exit = blocks.FindExitAddr(BlockContext::kFor, counter);
  MatchLoopCounters(nextVar, counter);
  if (!step) step = Constant(gTacOne, where);
  if (downTo) step = CompileNegation(step);

  AddLabel(forCode, top);
  SemBase* current = ReadVariable(counter);
  if (step->IsConstant()) {
    SemBase* beyond = IsNegativeConstant(step) ? CompileBinop(current, '<', limit)
                                               : CompileBinop(limit, '<', current);
    AddBranch(forCode, TacOpcode::IfNEI, AppendFilteredTest(forCode, beyond), exit);
  } else {
    // The direction is decided on every pass, by the step as it is then.
    step = Flatten(step, forCode);
    current = Flatten(current, forCode);
    limit = Flatten(limit, forCode);
    TacAddr const* down = NewLabel();
    TacAddr const* run = NewLabel();
    AddBranch(forCode, TacOpcode::IfNEI,
              AppendFilteredTest(forCode, CompileBinop(step, '<', Constant(gTacZero, where))), down);
    AddBranch(forCode, TacOpcode::IfEQI,
              AppendFilteredTest(forCode, CompileBinop(current, '>', limit)), run);
    AddJump(forCode, exit);
    AddLabel(forCode, down);
    AddBranch(forCode, TacOpcode::IfNEI,
              AppendFilteredTest(forCode, CompileBinop(current, '<', limit)), exit);
    AddLabel(forCode, run);
  }
  GenerateLoopBody(forCode, body, blocks.FindContinueAddr(BlockContext::kFor, counter));

  SemCode* increment = NewCode(where);
  AppendCode(increment, AssignVariable(counter, CompileBinop(ReadVariable(counter), '+', step)));
  AddJump(increment, top);
  AddLabel(increment, exit);
  forCode->Append(CompileDebugEntry(increment));
  blocks.Leave(BlockContext::kFor);
  return forCode;
}

// for_each_begin = (empty)
//   in: for_each_loop = "Each" IDENTIFIER "In" expression EOL for_each_begin block ...
SemBase* CompileForEachLoop(SemBase* variable, SemBase* array) {
  QX_ASSERT(gContext && variable && array);
  gContext->blocks.Enter(BlockContext::kFor, variable);
  return CompileDebugEntry(NewCode(variable->Location()));
}

// while_begin = (empty)   in: while_statement = "While" expression EOL while_begin block ...
SemBase* CompileWhileLoop(SemBase* condition) {
  (void)condition;
  QX_ASSERT(gContext);
  gContext->blocks.Enter(BlockContext::kWhile, nullptr);
  return CompileDebugEntry(NewCode(CurrentLocation()));
}

// while_statement = "While" expression EOL while_begin block wend_terminator EOL
SemBase* CompileWend(SemBase* condition, SemBase* whileCode, SemBase* body) {
  QX_ASSERT(gContext && whileCode && condition);
  ConditionLoop loop = CloseConditionLoop(BlockContext::kWhile, whileCode);
  AddBranch(whileCode, TacOpcode::IfEQI, AppendFilteredTest(whileCode, BooleanCondition(condition)),
            loop.exit);
  GenerateLoopBody(whileCode, body, loop.next);
  AddJump(whileCode, loop.top);
  AddLabel(whileCode, loop.exit);
  return whileCode;
}

// do_begin = (empty)   in: do_statement = "Do" opt_until_clause EOL do_begin block ...
SemBase* CompileDoLoop(SemBase* condition) {
  (void)condition;
  QX_ASSERT(gContext);
  gContext->blocks.Enter(BlockContext::kDo, nullptr);
  return CompileDebugEntry(NewCode(CurrentLocation()));
}

// do_statement = "Do" opt_until_clause EOL do_begin block loop_terminator opt_until_clause EOL
SemBase* CompileLoopUntil(SemBase* topCondition, SemBase* doCode, SemBase* body,
                          SemBase* bottomCondition) {
  QX_ASSERT(gContext && doCode);
  ConditionLoop loop = CloseConditionLoop(BlockContext::kDo, doCode);
  if (topCondition)
    AddBranch(doCode, TacOpcode::IfNEI, AppendFilteredTest(doCode, BooleanCondition(topCondition)),
              loop.exit);
  GenerateLoopBody(doCode, body, loop.next);
  SemCode* tail = NewCode(doCode->Location());
  if (bottomCondition)
    AddBranch(tail, TacOpcode::IfEQI,
              AppendFilteredTest(doCode, BooleanCondition(bottomCondition)), loop.top);
  else
    AddJump(tail, loop.top);
  doCode->Append(CompileDebugEntry(tail));
  AddLabel(doCode, loop.exit);
  return doCode;
}

// --- jumps

// exit_statement = "Exit" | "Exit" "Do" | "Exit" "While" | "Exit" "For" opt_identifier
//                | "Exit" "Function" | "Exit" "Sub"
SemBase* CompileExit(BlockContext::Type type, SemBase* name) {
  QX_ASSERT(gContext);
  SemCode* code = NewCode(name ? name->Location() : CurrentLocation());
  AddJump(code, gContext->blocks.FindExitAddr(type, name));
  return code;
}

// continue_statement = "Continue" | "Continue" "Do" | "Continue" "While"
//                    | "Continue" "For" opt_identifier
SemBase* CompileContinue(BlockContext::Type type, SemBase* name) {
  QX_ASSERT(gContext);
  SemCode* code = NewCode(name ? name->Location() : CurrentLocation());
  AddJump(code, gContext->blocks.FindContinueAddr(type, name));
  return code;
}

// label_statement = IDENTIFIER ":" EOL
SemBase* CompileLabel(SemBase* name) {
  QX_ASSERT(gContext && name);
  SemCode* code = NewCode(name->Location());
  string const text = name->toString();
  Symbol* method = gContext->blocks.CurrentMethod();
  if (FindPlaced(text, method)) {
    SimpleVector<string> texts;
    texts.push_back(text);
    Error(kDuplicateLocalName, name->Location(), texts);
    return CompileDebugEntry(code);
  }
  Jumps().placed.push_back(JumpRecords::Placed{text, method, gContext->mSymbols});
  ResolveWaitingGotos(Jumps().placed.back());
  AddLabel(code, gContext->NamedLabel(text));
  return CompileDebugEntry(code);
}

// goto_statement = "GoTo" IDENTIFIER
SemBase* CompileGoto(SemBase* name) {
  QX_ASSERT(gContext && name);
  SemCode* code = NewCode(name->Location());
  string const text = name->toString();
  Symbol* method = gContext->blocks.CurrentMethod();
  std::vector<LocalSymbolTable*> scopes = OpenScopes();
  if (JumpRecords::Placed const* label = FindPlaced(text, method)) {
    if (!Contains(scopes, label->scope)) {
      ReportJumpIntoScope(text, name->Location());
      return code;
    }
    ReleaseScopesInside(scopes, label->scope, code);
    // A jump back can loop like a loop's end, so it lets the host run too.
    AddYield(code);
  } else {
    code->AddLine(TacOpcode::Noop, nilTacAddr, nilTacAddr, nilTacAddr);
    Jumps().waiting.push_back(
        JumpRecords::Waiting{text, method, scopes, code->Code()->mLast, name->Location()});
  }
  AddJump(code, gContext->NamedLabel(text));
  return code;
}
