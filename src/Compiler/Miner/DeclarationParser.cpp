// The pre-pass's shared reading conventions: the error path, the name reader,
// method-body skipping and the small token helpers every reader uses.
#include "Compiler/Miner/DeclarationParserReaders.h"

#include "Compiler/CompilerDelegate.h"
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"

namespace prepass {

CompilerDelegate* sDelegate = nullptr;
bool sSyntaxError = false;

void FlagError(char const* message) { FlagError(message, static_cast<unsigned int>(current_line())); }

void FlagError(char const* message, unsigned int line) {
  // The message is for whoever debugs the pre-pass; the delegate gets code 1 only.
  (void)message;
  sSyntaxError = true;
  if (!sDelegate) return;
  sDelegate->CompilerError(CompileError(kSyntaxError, SourceLocation(line)));
}

string ParseDeclarationName() {
  if (GetTokenWithNameText() == kTok_IDENTIFIER) return TokenText();
  FlagError("invalid declaration name");
  return string();
}

void ParseMethodBody(int endToken, unsigned int openedAt) {
  for (;;) {
    // The body's tokens are only counted past: they need no text or value,
    // and lines that cannot hold End need no tokens at all.
    SkimLinesWithoutEnd();
    int token = SkimToken();
    if (token == kTok_EndOfInput) {
      FlagError("end of input in method body", openedAt);
      return;
    }
    if (token != kTok_End) continue;
    token = SkimToken();
    if (token == endToken) return;
    switch (token) {
      case kTok_Sub:
      case kTok_Function:
      case kTok_Class:
      case kTok_Interface:
      case kTok_Module:
        FlagError("bad scope end in method body");
        return;
      case kTok_EndOfInput:
        FlagError("end of input in method body", openedAt);
        return;
      default:
        break;
    }
  }
}

string TokenText() {
  // Names come without nodes (GetTokenWithNameText): their text is the lexer's.
  if (string const* name = LastNameText()) return *name;
  return yylval ? yylval->toString() : string();
}

bool IsWord(int token, char const* word) {
  return token == kTok_IDENTIFIER && TokenText() == string(word);
}

void DropRestOfLine(int lastToken) {
  // Flushing after the line end was read would eat the next line as well.
  if (lastToken == kTok_EOL || lastToken == kTok_EndOfInput) return;
  flushline();
}

IRDataType ArrayOf(IRDataType const& type, unsigned int dimensions) {
  if (dimensions == 0) return type;
  if (dimensions > 255) {
    FlagError("too many array dimensions");
    return type;
  }
  if (type.GetMainType() == kArrayType || type.GetMainType() == kReferenceType) return type;
  return type.AsArray(dimensions);
}

}  // namespace prepass
