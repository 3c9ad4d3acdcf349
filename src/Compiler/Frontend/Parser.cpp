// The parser engine's entry and its two reporting functions; the tables and
// the parse loop are generated from Grammar.y.
#include "Compiler/Frontend/Parser.h"

#include <cstring>

#include "Compiler/CompilerDelegate.h"
#include "Compiler/Frontend/GrammarActions.h"
#include "Compiler/Frontend/ParseProgress.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SourceLinePosition.h"
#include "Universal/assertToDebugStr.h"

int yyparse() {
  QX_ASSERT(gContext);
  // The translators below see the engine's state through this.
  gParseProgress = {&yychar, &yynerrs};
  // The count is per parse; the engine itself never clears it.
  yynerrs = 0;
  BeginGrammarParse();
  int result = RunGrammarTables();
  // An abandoned parse leaves the scopes of its open constructs behind.
  EndGrammarParse();
  // Acceptance happens only at the end of input, which stays the lookahead.
  if (result == 0) yychar = 0;
  return result;
}

void yyerror(char const* message) {
  QX_ASSERT_AT(gContext, "grammar", 1410, "gContext");
  CompileErrorCode code =
      std::strcmp(message, "parser stack overflow") == 0 ? kParserStackOverflow : kSyntaxError;
  unsigned int line = static_cast<unsigned int>(current_line());
  // Error sets the error flag and reports to the delegate when there is one.
  Error(code, SourceLocation(line, -1, line, -1));
}

bool CheckDelegate() {
  QX_ASSERT_AT(gContext, "grammar", 198, "gContext");
  if (gContext->mDelegate)
    return gContext->mDelegate->CompilerFrontendProgress(static_cast<uint32_t>(current_line()),
                                                         total_lines());
  return gContext->mErrorFlag;
}
