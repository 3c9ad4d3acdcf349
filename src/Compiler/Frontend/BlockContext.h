// The block stack: BlockContext, one open construct (a declaration block tied
// to its symbol, or an If, Select Case, For, Do or While block with the labels
// that Exit and Continue reach), and BlockContextList, the stack of them kept
// in the compilation context. Blocks are values; the stack owns none of the
// symbols, nodes or labels they point to. Script faults (a block closed by
// another block's terminator, an Exit or Continue with no target) become
// compile errors; translator misuse is a broken invariant.
#pragma once

#include <cstdint>

#include "Compiler/InterRep.h"
#include "Compiler/SymbolTable/SymbolTable.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

class SemBase;
class Symbol;

class BlockContext {
 public:
  enum Type : int32_t {
    kNone = 0,  // no block; in look-ups: any block
    kModule = 1,
    kClass = 2,
    kStructure = 3,
    kEnum = 4,
    kProperty = 5,
    kIf = 6,
    kSelectCase = 7,
    kSub = 8,
    kFunction = 9,
    kFor = 10,
    kDo = 11,
    kWhile = 12
  };

  // Spare room in the stack's storage only.
  BlockContext();
  // Labels by kind: flow-control blocks and methods get an exit label, loops
  // also a continue label, a global symbol table's module block an exit label.
  BlockContext(Type type, ::Symbol* symbol, SemBase* selectExpr, string identifier);
  virtual ~BlockContext() = default;
  BlockContext(BlockContext const&) = default;
  BlockContext& operator=(BlockContext const&) = default;

  Type GetContext() const { return blockType; }
  ::Symbol* Symbol() const { return mSymbol; }
  string GetIdentifier() const { return mIdentifier; }
  // The label, or nilTacAddr when the block has none.
  TacAddr const* GetExitAddr() const;
  TacAddr const* GetContinueAddr() const;
  // Only for Select Case blocks.
  SemBase* SelectExpr() const;
  void ClearSelectExpr();
  bool IsLoop() const { return blockType >= kFor && blockType <= kWhile; }
  bool IsMethod() const { return blockType == kSub || blockType == kFunction; }
  bool IsFlowControl() const { return IsLoop() || blockType == kIf || blockType == kSelectCase; }

  Type blockType;
  TacAddr const* mExitAddr;
  TacAddr const* mContinueAddr;
  string mIdentifier;  // a For loop's counter text
  ::Symbol* mSymbol;
  SemBase* mSelectExpr;
};

class BlockContextList {
 public:
  BlockContextList();
  BlockContextList(BlockContextList const&) = delete;
  BlockContextList& operator=(BlockContextList const&) = delete;

  // Opens the declaration block of a module, class, structure, enum, property or method.
  void Enter(Symbol* owner);
  // Opens a flow-control block; var is the select expression of a Select
  // Case and the counter of a For (optional), absent for the others.
  void Enter(BlockContext::Type type, SemBase* var);
  // Closes the innermost flow-control block. A terminator that does not match
  // it is compile error 1; the mismatched flow-control block is removed, but
  // a declaration block (or an empty stack) is left as it is.
  void Leave(BlockContext::Type type);
  // Closes a declaration block. When it is not innermost: compile error 1 and
  // the stack is cut back to below it (kept whole when it is not open).
  void Leave(Symbol* block);
  // Whether any open block holds the symbol.
  bool Contains(Symbol* symbol) const;

  // The symbol of the innermost block whose symbol IsA(kind), or null. A
  // kept answer is returned in line: translators ask several times a token.
  Symbol* FindBlockSymbol(int kind) const {
    if (kind >= 0 && kind < kFoundKinds && (mFoundKinds >> kind & 1u)) return mFound[kind];
    return SearchBlockSymbol(kind);
  }
  Symbol* CurrentMethod() const { return FindBlockSymbol(::Symbol::kMethod); }
  Symbol* CurrentProperty() const { return FindBlockSymbol(::Symbol::kProperty); }
  Symbol* CurrentClass() const { return FindBlockSymbol(::Symbol::kClass); }
  Symbol* CurrentStructure() const { return FindBlockSymbol(::Symbol::kStructure); }
  Symbol* CurrentEnum() const { return FindBlockSymbol(::Symbol::kEnum); }
  Symbol* CurrentModule() const { return FindBlockSymbol(::Symbol::kModule); }
  // The global symbol table's block, or null.
  Symbol* Root() const { return FindBlockSymbol(::Symbol::kGlobalSymbolTable); }

  // The innermost Select Case's expression. With no Select Case open (a
  // script whose blocks were closed out of order) compile error 1 and a plain
  // node, so translation goes on.
  SemBase* TopSelectExpr();
  void ClearTopSelectExpr();

  unsigned long Count() const { return mBlocks.size(); }
  BlockContext const& Block(unsigned long index) const { return mBlocks[index]; }

  // The target of an Exit (type 0: innermost loop or method); error 104 and
  // nilTacAddr when no open block matches.
  TacAddr const* FindExitAddr(BlockContext::Type type, SemBase* var);
  // The target of a Continue (type 0: innermost loop); error 104 and nilTacAddr otherwise.
  TacAddr const* FindContinueAddr(BlockContext::Type type, SemBase* var);

 private:
  // Translators ask for the current method, class and module many times per
  // statement; the answers hold until a declaration block opens or closes.
  // Symbol kinds are small numbers: one bit and one entry each.
  static constexpr int kFoundKinds = 32;
  void Changed() { mFoundKinds = 0; }
  // FindBlockSymbol without a kept answer: walks the stack, keeps the answer.
  Symbol* SearchBlockSymbol(int kind) const;

  SimpleVector<BlockContext> mBlocks;
  mutable uint32_t mFoundKinds = 0;
  mutable ::Symbol* mFound[kFoundKinds] = {};
};
