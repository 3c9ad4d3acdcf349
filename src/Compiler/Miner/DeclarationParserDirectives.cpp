// Conditional compilation in the pre-pass: the #if blocks open at the top
// level, kept as the parse's conditional compilation keeps them, so that a
// branch the parse skips is skipped here by the lexer's own skipping and its
// declarations are never recorded. Conditions go to the foresight of the
// running ParseDeclarations call; a block whose conditions it cannot tell is
// read whole, every branch recorded.
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Miner/DeclarationParserReaders.h"
#include "Compiler/Miner/DirectiveForesight.h"

namespace prepass {

namespace {

DirectiveForesight* sForesight = nullptr;

struct OpenBlock {
  bool unknown;  // every branch is read; so is every block inside it
  bool taken;    // a branch of the block was read
};
SimpleVector<OpenBlock> sBlocks;

struct DirectiveLine {
  string condition;  // the text after the directive word, up to "Then"
  bool oneLine;      // a statement follows "Then": no block opens
};

// The rest of the directive line, read through its end.
DirectiveLine ReadDirectiveLine() {
  DirectiveLine line{string(), false};
  uint32_t begin = LexerOffset();
  uint32_t end = begin;
  bool afterThen = false;
  for (;;) {
    uint32_t before = LexerOffset();
    int token = GetTokenWithNameText();
    if (token == kTok_EOL || token == kTok_EndOfInput) break;
    if (afterThen) {
      line.oneLine = true;
    } else if (token == kTok_Then) {
      end = before;
      afterThen = true;
    } else {
      end = LexerOffset();
    }
  }
  line.condition = LexerText(begin, end);
  return line;
}

DirectiveForesight::Outcome Foresee(bool elseIf, string const& condition) {
  if (!sForesight) return DirectiveForesight::kUnknown;
  return sForesight->Foresee(elseIf, condition);
}

OpenBlock* Innermost() { return sBlocks.size() ? &sBlocks[sBlocks.size() - 1] : nullptr; }

}  // namespace

void ResetDirectives(DirectiveForesight* foresight) {
  sForesight = foresight;
  sBlocks.deleteAll();
}

void ReadDirective(int token) {
  OpenBlock* block = Innermost();
  bool unknown = block && block->unknown;
  switch (token) {
    case kTok_HashIf: {
      DirectiveLine line = ReadDirectiveLine();
      if (line.oneLine) return;
      DirectiveForesight::Outcome seen =
          unknown ? DirectiveForesight::kUnknown : Foresee(false, line.condition);
      sBlocks.push_back(OpenBlock{seen == DirectiveForesight::kUnknown, seen == DirectiveForesight::kTrue});
      if (seen == DirectiveForesight::kFalse) SkipConditionallyCompiledLines(false);
      return;
    }
    case kTok_HashElseIf: {
      DirectiveLine line = ReadDirectiveLine();
      if (!block || unknown) return;
      if (block->taken) {
        SkipConditionallyCompiledLines(true);
        return;
      }
      DirectiveForesight::Outcome seen = Foresee(true, line.condition);
      if (seen == DirectiveForesight::kUnknown) block->unknown = true;
      else if (seen == DirectiveForesight::kTrue) block->taken = true;
      else SkipConditionallyCompiledLines(false);
      return;
    }
    case kTok_HashElse:
      ReadDirectiveLine();
      // Met only after a branch that was read: the rest of the block goes.
      if (block && !unknown) SkipConditionallyCompiledLines(false);
      return;
    case kTok_HashEndIf:
      ReadDirectiveLine();
      if (block) sBlocks.pop_back();
      return;
    default:
      return;
  }
}

}  // namespace prepass
