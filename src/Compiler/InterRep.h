// Three-address code: the opcodes (TacOpcodes.def), operands (TacAddr with
// ConstAddr for constants and SymbolAddr for storage), instructions (TacLine)
// and the owning instruction list (TacBlock) with its iterator.
// Operands are shared and never owned by lines; no operand pointer is null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Compiler/datatypes.h"

enum class TacOpcode : int32_t {
#define QX_TAC_OP(name) name,
#include "Compiler/TacOpcodes.def"
#undef QX_TAC_OP
  kCount
};
static_assert(static_cast<int>(TacOpcode::kCount) == 51, "51 three-address operations");
static_assert(static_cast<int>(TacOpcode::Pragma) == 50, "Pragma is the last operation");

// The opcode's name ("Add"); "?" for a number outside the set.
char const* TacOpcodeName(TacOpcode op);

enum StorageClass : int32_t {
  kStaticDataStorage = 0,  // global data, addressed by link ID
  kStackDataStorage = 1,   // the current function's frame
  kObjectDataStorage = 2   // a field of the object set by the last Baseref
};

// An operand with its type. Asking a constant for storage, or storage for a
// value, is a broken invariant.
class TacAddr {
 public:
  explicit TacAddr(IRDataType const& type = IRDataType()) : mType(type) {}
  // Operands are deleted through this class by their owners.
  virtual ~TacAddr() = default;
  TacAddr(TacAddr const&) = default;
  TacAddr& operator=(TacAddr const& other) {
    mType = other.mType;
    return *this;
  }

  virtual bool IsConstant() const = 0;
  virtual IRValue const& GetValue() const;
  virtual unsigned int StorageOffset() const;
  virtual StorageClass GetStorageClass() const;
  virtual string LinkID() const;

  IRDataType const& GetType() const { return mType; }

  IRDataType mType;
};

// ConstAddr and SymbolAddr are the only operand kinds: an operand that is not
// constant is a SymbolAddr (the generators rely on it to read storage fields
// directly).
class ConstAddr final : public TacAddr {
 public:
  // An Int32 constant.
  explicit ConstAddr(long value);
  ConstAddr(IRValue const& value, IRDataType const& type);
  // A String constant.
  explicit ConstAddr(string const& text);

  bool IsConstant() const override { return true; }
  IRValue const& GetValue() const override { return mValue; }

  IRValue mValue;
};

// The shared constant operands, static, so they stand before any compile:
// every compile, generator and test may use them.
extern TacAddr const* const gTacOne;        // Int32 1
extern TacAddr const* const gTacZero;       // Int32 0
extern TacAddr const* const gTacTrue;       // Boolean 1
extern TacAddr const* const gTacFalse;      // Boolean 0
extern TacAddr const* const gTacFloatZero;  // Double 0.0
extern TacAddr const* const nilTacAddr;     // no type, value 0: the absent operand

class SymbolAddr final : public TacAddr {
 public:
  SymbolAddr();
  SymbolAddr(StorageClass storage, IRDataType const& type, string const& linkID,
             unsigned int offset);

  bool IsConstant() const override { return false; }
  unsigned int StorageOffset() const override { return mOffset; }
  StorageClass GetStorageClass() const override { return mStorage; }
  string LinkID() const override {
    if (mLinkDeferred) ResolveLinkID();
    return mLinkID;
  }
  // The link ID becomes QualifyName(scope, leaf) when it is first asked for:
  // most stack variables' never are, and a compile makes thousands of them.
  void DeferLinkID(string const& scope, string const& leaf);

  StorageClass mStorage;
  // Read through LinkID(): while deferred it holds only the leaf. Read
  // directly only for static data, which is never deferred.
  mutable string mLinkID;
  unsigned int mOffset;

 private:
  void ResolveLinkID() const;

  mutable bool mLinkDeferred = false;
  mutable string mLinkScope;
};

// One instruction. Copying copies every field, next included.
struct TacLine {
  TacLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* res,
          unsigned int line)
      : opcode(op), opA(a), opB(b), result(res), lineNumber(line), next(nullptr) {}

  // A compile makes and frees lines by the hundred thousand: they come from a pool.
  static void* operator new(size_t bytes);
  static void operator delete(void* p);

  TacOpcode opcode;
  TacAddr const* opA;
  TacAddr const* opB;
  TacAddr const* result;
  unsigned int lineNumber;  // source line of the node that added it
  TacLine* next;
};

// A singly linked list of heap lines; owns them.
class TacBlock {
 public:
  TacBlock() : mFirst(nullptr), mLast(nullptr) {}
  virtual ~TacBlock();
  // Lines have one owner: a block is moved with Append, never copied.
  TacBlock(TacBlock const&) = delete;
  TacBlock& operator=(TacBlock const&) = delete;

  // Appends a new line; no operand may be null.
  void AddLine(TacOpcode op, TacAddr const* opA, TacAddr const* opB, TacAddr const* result,
               unsigned int line);
  // Appends a heap copy of the line.
  void AddLine(TacLine const& line);
  // Links a heap line at the end and takes ownership.
  void AppendToList(TacLine* line);
  // Moves all of donor's lines to the end of this block; donor ends empty.
  void Append(TacBlock& donor);
  bool IsEmpty() const { return mFirst == nullptr; }

  TacLine* mFirst;
  TacLine* mLast;
};

// Steps through a block's lines; Next is true while it stands on one.
class TacBlockIterator {
 public:
  explicit TacBlockIterator(TacBlock const* target);
  bool Next();
  TacLine* Value() const { return current; }

 private:
  TacBlock const* target;
  TacLine* current;
};

// Exchanges two operands (greater-than tests become LT/LE with swapped sides).
void Swap(TacAddr const** a, TacAddr const** b);
