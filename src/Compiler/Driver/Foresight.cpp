// The driver's foresight of #if and #elseif conditions for the pre-pass:
// the condition goes through a compile of its own directive line, with the
// target constants declared as Compile declares them, so the answer is the
// one conditional compilation itself gives. Only conditions over the target
// constants, literals and operators are tried; anything else may name what
// only the parse knows, and stays unknown.
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/compiler.h"

namespace {

// Literals and the operators of a constant expression.
bool IsConstantExpressionToken(int token) {
  switch (token) {
    case '(': case ')': case '+': case '-': case '*': case '/': case '\\': case '^':
    case '=': case '<': case '>':
    case kTok_ASSIGN: case kTok_GE: case kTok_LE: case kTok_NE:
    case kTok_Not: case kTok_And: case kTok_Or: case kTok_Xor: case kTok_Mod:
    case kTok_True: case kTok_False:
    case kTok_INTEGER_LITERAL: case kTok_FLOAT_LITERAL: case kTok_STRING_LITERAL:
    case kTok_COLOR_LITERAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Compiler::NamesOnlyTargets(string const& condition) const {
  Lexer lexer(condition);
  bool any = false;
  while (lexer.NextToken() && lexer.Token() != kTok_EOL) {
    int token = lexer.Token();
    bool target = token == kTok_IDENTIFIER &&
                  (mTargetConstants.HasEntry(lexer.TokenText()) ||
                   lexer.TokenText() == string("TargetBigEndian") ||
                   lexer.TokenText() == string("TargetLittleEndian"));
    if (!target && !IsConstantExpressionToken(token)) return false;
    any = true;
  }
  return any;
}

DirectiveForesight::Outcome Compiler::Foresee(bool elseIf, string const& condition) {
  // One compile at a time: inside another, the answer is left to the parse.
  if (gContext) return kUnknown;
  LexerPause pause;
  // Made first, so the nodes and literals read from here on go with it.
  SrcContext* context = CreateCompilationContext(string());
  context->mDelegate = nullptr;
  Outcome outcome = kUnknown;
  if (NamesOnlyTargets(condition)) {
    // An #elseif is read where the parse reads one: after an #if not taken.
    string line = string(elseIf ? "#if False\n#elseif " : "#if ") + condition + string("\n");
    GlobalSymbolTable decls;
    context->blocks.Enter(&decls);
    AddIntrinsicConstantDeclarations(&decls, context);
    InitLexer(line.CString());
    bool parsed = yyparse() == 0;
    if (parsed && !context->mErrorFlag && context->mIfStates.size() == 1)
      outcome = context->mIfStates[0] ? kTrue : kFalse;
    context->blocks.Leave(&decls);
  }
  delete context;
  return outcome;
}
