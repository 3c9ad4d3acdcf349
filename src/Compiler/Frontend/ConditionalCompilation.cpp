// #if, #elseif, #else and #endif lines: the open count and taken flags of the
// context, the checks of a condition, and the calls into the lexer that skip
// the lines of branches not chosen. Relies on the compilation context and
// the lexer's skip and peek operations.
#include "Compiler/Frontend/Parser.h"

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Reports 46 and 45 as the #if checks ask; true when both pass.
bool CheckIfCondition(SemBase* exp) {
  bool ok = true;
  if (!exp || !exp->IsConstant()) {
    Error(kConditionalConditionNotConstant);
    ok = false;
  }
  if (!exp || exp->GetType().GetMainType() == kNoType) {
    Error(kConditionalConditionNotBoolean);
    ok = false;
  }
  return ok;
}

// Only the low 32 bits count, whatever the constant's width.
bool ConditionTruth(SemBase* exp) { return exp->GetValue().uSInt32 != 0; }

SemBase* NewEmptyCode() { return SemCode::New(IRDataType(), nullptr); }

// A skip that stops after "End Sub" or "End Function" leaves that line's end
// unread, and no statement may begin with a line end: read it here so the
// lines after the skipped method compile.
void Skip(bool toEndIfOnly) {
  SkipConditionallyCompiledLines(toEndIfOnly);
  if (IsAtEndOfLine()) GetToken();
}

}  // namespace

// if_directive_condition = expression Then
SemBase* CompileConditionalIfStatement(SemBase* exp, SemBase* thenWord) {
  (void)thenWord;
  QX_ASSERT(gContext);
  if (IsAtEndOfLine()) return exp;
  // The one-line form: the statement after Then is kept or dropped here.
  bool ok = CheckIfCondition(exp);
  if (!ok || !ConditionTruth(exp)) IgnoreRestOfLine();
  return nullptr;
}

// if_directive = HashIf if_directive_condition opt_if_directive_statement EOL
SemBase* CompileConditionalIf(SemBase* exp, SemBase* statement) {
  QX_ASSERT(gContext);
  if (!exp) return statement ? statement : NewEmptyCode();
  if (statement) {
    Error(kMissingThen);
    return NewEmptyCode();
  }
  ++gContext->mIfDepth;
  if (CheckIfCondition(exp)) {
    bool taken = ConditionTruth(exp);
    gContext->mIfStates.push_back(taken);
    if (!taken) Skip(false);
  }
  return nullptr;
}

// elseif_directive = HashElseIf expression opt_directive_then EOL
void CompileConditionalElseIf(SemBase* exp) {
  QX_ASSERT(gContext);
  QX_ASSERT(exp);
  SimpleVector<bool>& states = gContext->mIfStates;
  if (gContext->mIfDepth == 0 || states.size() == 0) {
    Error(kConditionalElseWithoutIf);
    return;
  }
  if (!exp->IsConstant()) {
    Error(kConditionalConditionNotConstant);
    return;
  }
  if (exp->GetType().GetMainType() != kBooleanType) {
    Error(kConditionalConditionNotBoolean);
    return;
  }
  bool& taken = states[states.size() - 1];
  if (taken) {
    Skip(true);
  } else if (ConditionTruth(exp)) {
    taken = true;
  } else {
    Skip(false);
  }
}

// else_directive = HashElse EOL
// Read only after a compiled branch: a skip that reaches #else consumes it.
void CompileConditionalElse() {
  QX_ASSERT(gContext);
  if (gContext->mIfDepth == 0) {
    Error(kConditionalElseWithoutIf);
    return;
  }
  Skip(false);
}

// endif_directive = HashEndIf EOL
void CompileConditionalEndIf() {
  QX_ASSERT(gContext);
  SimpleVector<bool>& states = gContext->mIfStates;
  if (states.size() > 0) states.pop_back();
  if (gContext->mIfDepth > 0) --gContext->mIfDepth;
  else Error(kConditionalEndIfWithoutIf);
}
