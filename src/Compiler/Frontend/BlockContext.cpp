// The block stack (see BlockContext.h): opening and closing blocks, the
// declaration look-ups, and the Exit and Continue target search.
#include "Compiler/Frontend/BlockContext.h"

#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

// text must be a string literal, because it is joined to QX_ASSERT_MESSAGE by placing the two side
// by side.
#define QX_BLOCK_FAIL(text) xxxxxxx_printassertion(QX_ASSERT_MESSAGE text, __FILE__, __LINE__, text)

// Leaves the labels null rather than nilTacAddr, so the assertions in GetExitAddr and
// GetContinueAddr fail on a spare entry but accept a real block that has no label.
BlockContext::BlockContext()
    : blockType(kNone),
      mExitAddr(nullptr),
      mContinueAddr(nullptr),
      mSymbol(nullptr),
      mSelectExpr(nullptr) {}

// Both labels start as nilTacAddr and the switch replaces those the kind needs. They are made
// once, here; the copy pushed on the stack holds the same label pointers.
BlockContext::BlockContext(Type type, ::Symbol* symbol, SemBase* selectExpr, string identifier)
    : blockType(type),
      mExitAddr(nilTacAddr),
      mContinueAddr(nilTacAddr),
      mIdentifier(identifier),
      mSymbol(symbol),
      mSelectExpr(selectExpr) {
  QX_ASSERT(!selectExpr || type == kSelectCase);
  switch (type) {
    case kModule:
      if (symbol && symbol->IsA(::Symbol::kGlobalSymbolTable)) mExitAddr = NewLabel();
      break;
    case kClass:
    case kStructure:
    case kEnum:
    case kProperty:
      break;
    case kIf:
    case kSelectCase:
    case kSub:
    case kFunction:
      // The continue label stays nilTacAddr, which is what makes FindContinueAddr pass over these
      // blocks on its way out to a loop.
      mExitAddr = NewLabel();
      break;
    case kFor:
    case kDo:
    case kWhile:
      mExitAddr = NewLabel();
      mContinueAddr = NewLabel();
      break;
    default:
      QX_BLOCK_FAIL("illegal block type");
  }
}

TacAddr const* BlockContext::GetExitAddr() const {
  QX_ASSERT(mExitAddr);
  return mExitAddr;
}

TacAddr const* BlockContext::GetContinueAddr() const {
  QX_ASSERT(mContinueAddr);
  return mContinueAddr;
}

SemBase* BlockContext::SelectExpr() const {
  QX_ASSERT(kSelectCase == blockType);
  return mSelectExpr;
}

void BlockContext::ClearSelectExpr() {
  QX_ASSERT(kSelectCase == blockType);
  mSelectExpr = nullptr;
}

// --- BlockContextList

BlockContextList::BlockContextList() { mBlocks.resize(100); }

// A method without a return type opens as kSub, any other as kFunction, so an Exit that names one
// kind does not match the other.
void BlockContextList::Enter(Symbol* owner) {
  QX_ASSERT(owner);
  BlockContext::Type type;
  if (owner->IsA(Symbol::kModule)) type = BlockContext::kModule;
  else if (owner->IsA(Symbol::kClass)) type = BlockContext::kClass;
  else if (owner->IsA(Symbol::kStructure)) type = BlockContext::kStructure;
  else if (owner->IsA(Symbol::kEnum)) type = BlockContext::kEnum;
  else if (owner->IsA(Symbol::kProperty)) type = BlockContext::kProperty;
  else if (owner->IsA(Symbol::kMethod))
    type = static_cast<MethodSymbol*>(owner)->GetReturnType().Null() ? BlockContext::kSub
                                                                     : BlockContext::kFunction;
  else
    QX_BLOCK_FAIL("unknown symbol type");
  mBlocks.push_back(BlockContext(type, owner, nullptr, string()));
  Changed();
}

// Kept FindBlockSymbol answers stay valid here, since flow-control blocks carry a null symbol;
// hence no Changed().
void BlockContextList::Enter(BlockContext::Type type, SemBase* var) {
  switch (type) {
    case BlockContext::kIf:
      QX_ASSERT(!var);
      mBlocks.push_back(BlockContext(type, nullptr, nullptr, string()));
      break;
    case BlockContext::kSelectCase:
      QX_ASSERT(var);
      mBlocks.push_back(BlockContext(type, nullptr, var, string()));
      break;
    case BlockContext::kFor:
      // The counter is kept as text, because a later Exit or Continue names it through a different
      // node; without a counter the text is empty.
      mBlocks.push_back(BlockContext(type, nullptr, nullptr, var ? var->toString() : string()));
      break;
    case BlockContext::kDo:
    case BlockContext::kWhile:
      QX_ASSERT(!var);
      mBlocks.push_back(BlockContext(type, nullptr, nullptr, string()));
      break;
    default:
      QX_BLOCK_FAIL("illegal non-flow-control block entry");
  }
}

void BlockContextList::Leave(BlockContext::Type type) {
  switch (type) {
    case BlockContext::kIf:
    case BlockContext::kSelectCase:
    case BlockContext::kFor:
    case BlockContext::kDo:
    case BlockContext::kWhile:
      break;
    default:
      QX_BLOCK_FAIL("illegal flow control block exit");
  }
  unsigned long n = mBlocks.size();
  // The empty stack is tested first, since n is unsigned and n - 1 would wrap.
  if (n == 0 || !mBlocks[n - 1].IsFlowControl()) {
    // A stray terminator must not close the method, class or module around it.
    Error(kSyntaxError);
    return;
  }
  // With an If open inside a For, Leave(kFor) reports the error and removes the If; the For stays
  // open.
  if (mBlocks[n - 1].GetContext() != type) Error(kSyntaxError);
  mBlocks.pop_back();
  Changed();
}

void BlockContextList::Leave(Symbol* block) {
  QX_ASSERT(block != NULL);
  // Done before the search so that each way out of this method has dropped the kept answers.
  Changed();
  unsigned long n = mBlocks.size();
  if (n > 0 && mBlocks[n - 1].Symbol() == block) {
    mBlocks.pop_back();
    return;
  }
  Error(kSyntaxError);
  // An If left open in a method ends here: with module, method and If at 0, 1 and 2, Leave(method)
  // reports the error, finds i = 1 and pops until only the module remains. The test i-- > 0 lets
  // an unsigned index run down to 0 without wrapping.
  for (unsigned long i = n; i-- > 0;) {
    if (mBlocks[i].Symbol() == block) {
      while (mBlocks.size() > i) mBlocks.pop_back();
      return;
    }
  }
}

// Symbols are compared by address. Pass a real one: null would match any open flow-control block.
bool BlockContextList::Contains(Symbol* symbol) const {
  for (unsigned long i = 0; i < mBlocks.size(); ++i)
    if (mBlocks[i].Symbol() == symbol) return true;
  return false;
}

Symbol* BlockContextList::SearchBlockSymbol(int kind) const {
  bool const kept = kind >= 0 && kind < kFoundKinds;
  Symbol* found = nullptr;
  for (unsigned long i = mBlocks.size(); i-- > 0;) {
    Symbol* s = mBlocks[i].Symbol();
    if (s && s->IsA(kind)) {
      found = s;
      break;
    }
  }
  // A null result is kept as well; the bit in mFoundKinds tells "searched, none open" from "not
  // asked yet". Kinds outside 0 to 31 have no bit or entry and are searched afresh each time.
  if (kept) {
    mFound[kind] = found;
    mFoundKinds |= 1u << kind;
  }
  return found;
}


SemBase* BlockContextList::TopSelectExpr() {
  for (unsigned long i = mBlocks.size(); i-- > 0;)
    if (mBlocks[i].GetContext() == BlockContext::kSelectCase) {
      SemBase* expr = mBlocks[i].SelectExpr();
      if (expr) return expr;
      // A cleared expression ends the search: going on would hand out the expression of an
      // enclosing Select Case.
      break;
    }
  Error(kSyntaxError);
  return SemBase::New();
}

// The block itself stays open. Until it is left, TopSelectExpr reports an error instead of
// returning its expression. With no Select Case open this does nothing.
void BlockContextList::ClearTopSelectExpr() {
  for (unsigned long i = mBlocks.size(); i-- > 0;)
    if (mBlocks[i].GetContext() == BlockContext::kSelectCase) {
      mBlocks[i].ClearSelectExpr();
      return;
    }
}

namespace {
// No counter matches every block. Blocks other than For hold empty text, so a named counter passes
// them over.
bool MatchesCounter(BlockContext const& block, SemBase* var) {
  return !var || block.mIdentifier == var->toString();
}

void ReportNoTarget(string const& blockText, char const* jump) {
  SimpleVector<string> parameters;
  parameters.push_back(blockText);
  parameters.push_back(string(jump));
  Error(kNoMatchingBlockForJump, SourceLocation(static_cast<unsigned int>(current_line())),
        parameters);
}

string ForText(SemBase* var) {
  return var ? string("For ") + var->toString() : string("For");
}
}  // namespace

// Searches from the innermost block outwards. With For i around For j, an Exit naming i skips the
// j block, whose text differs, and returns the outer loop's exit label. Without a type, If and
// Select Case blocks are skipped, so the jump leaves the loop or method around them.
TacAddr const* BlockContextList::FindExitAddr(BlockContext::Type type, SemBase* var) {
  for (unsigned long i = mBlocks.size(); i-- > 0;) {
    BlockContext const& block = mBlocks[i];
    if (type == BlockContext::kNone ? !(block.IsLoop() || block.IsMethod())
                                    : block.GetContext() != type)
      continue;
    TacAddr const* candidate = MatchesCounter(block, var) ? block.GetExitAddr() : nilTacAddr;
    if (candidate != nilTacAddr) return candidate;
  }
  string text;
  switch (type) {
    case BlockContext::kIf: text = "If"; break;
    case BlockContext::kSelectCase: text = "Select Case"; break;
    case BlockContext::kSub: text = "Sub"; break;
    case BlockContext::kFunction: text = "Function"; break;
    case BlockContext::kFor: text = ForText(var); break;
    case BlockContext::kDo: text = "Do"; break;
    case BlockContext::kWhile: text = "While"; break;
    default: break;
  }
  ReportNoTarget(text, "exit");
  return nilTacAddr;
}

TacAddr const* BlockContextList::FindContinueAddr(BlockContext::Type type, SemBase* var) {
  for (unsigned long i = mBlocks.size(); i-- > 0;) {
    BlockContext const& block = mBlocks[i];
    // Without a type no kind is filtered out here; blocks that are not loops drop out below
    // because their continue label is nilTacAddr.
    if (type != BlockContext::kNone && block.GetContext() != type) continue;
    TacAddr const* candidate = MatchesCounter(block, var) ? block.GetContinueAddr() : nilTacAddr;
    if (candidate != nilTacAddr) return candidate;
  }
  string text;
  switch (type) {
    case BlockContext::kFor: text = ForText(var); break;
    case BlockContext::kDo: text = "Do"; break;
    case BlockContext::kWhile: text = "While"; break;
    // Reached for kNone and for kinds that have no continue label.
    default: text = "loop"; break;
  }
  ReportNoTarget(text, "continue");
  return nilTacAddr;
}
