// The lexer's token values: turns what a token read into the node the parser
// receives in yylval (identifier nodes, value nodes of pool literals).
// Private to the lexer.
#pragma once

#include "Compiler/Frontend/Lexer.h"

// Makes a new kNullSemBase (at InitLexer).
void ResetLexerValues();
// yylval back to kNullSemBase (before each token).
void ClearTokenValue();
// yylval for an identifier or a literal token.
void MakeTokenValue(LexerTokenInfo const& info);
// An identifier left without a node: yylval stays kNullSemBase and
// LastNameText gives info's text until the next token.
void KeepNameAsText(LexerTokenInfo const& info);
