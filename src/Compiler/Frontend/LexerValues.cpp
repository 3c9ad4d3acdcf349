// Token values of the lexer (see LexerValues.h): identifier nodes and value
// nodes of literals interned in the current literal pool.
#include "Compiler/Frontend/LexerValues.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"

SemBase* yylval = nullptr;
SemBase* kNullSemBase = nullptr;

namespace {
// The identifier KeepNameAsText left without a node; it counts while yylval
// is the kNullSemBase it was left at.
LexerTokenInfo const* sNameWithoutNode = nullptr;
}  // namespace

TacLiteralPool* CurrentTLP() {
  if (gContext) return gContext;
  // The declaration pre-pass lexes without a compile; its literals live on.
  static TacLiteralPool* sPool = new TacLiteralPool();
  return sPool;
}

void ResetLexerValues() {
  kNullSemBase = SemBase::New();
  sNameWithoutNode = nullptr;
}

void ClearTokenValue() {
  yylval = kNullSemBase;
  sNameWithoutNode = nullptr;
}

void KeepNameAsText(LexerTokenInfo const& info) {
  yylval = kNullSemBase;
  sNameWithoutNode = &info;
}

string const* LastNameText() {
  if (!sNameWithoutNode || yylval != kNullSemBase) return nullptr;
  return &sNameWithoutNode->mText;
}

// Out of line: GetToken keeps a small frame.
__attribute__((noinline)) void MakeTokenValue(LexerTokenInfo const& info) {
  SourceLocation location(info.mLine, info.mStartColumn, info.mLine, info.mEndColumn);
  if (info.mToken == kTok_IDENTIFIER) {
    yylval = SemIdentifier::New(info.mText, location);
    return;
  }
  TacLiteralPool* pool = CurrentTLP();
  SimpleDataType type = info.mType.GetMainType();
  TacAddr const* addr = nullptr;
  switch (type) {
    case kSInt32Type:
    case kUInt32Type:
      addr = pool->GetLiteral((long long)(uint32_t)info.mValue.uSInt32, type);
      break;
    case kSInt64Type:
    case kUInt64Type:
      addr = pool->GetLiteral((long long)info.mValue.uSInt64, type);
      break;
    case kStringType:
      addr = pool->GetLiteral(info.mValue.uString);
      break;
    default:
      addr = pool->GetLiteral(info.mValue, info.mType);
      break;
  }
  yylval = SemValue::New(addr, &location);
}
