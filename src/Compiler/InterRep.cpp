// Three-address code: opcode names, operand classes, lines and blocks.
#include "Compiler/InterRep.h"

#include "Compiler/Frontend/NameMangler.h"

#include "Universal/ObjectPool.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Builds and walks three-address code. A block takes lines one at a time at its tail, or splices
// on another block's whole list in constant time, and its destructor deletes what it still holds.
// Lines point at operands without freeing them, so an operand must outlive the lines that use it.
// A symbol operand can put off building its link ID until the first request, and line memory comes
// from a pool.
char const* const kTacOpcodeNames[] = {
#define QX_TAC_OP(name) #name,
#include "Compiler/TacOpcodes.def"
#undef QX_TAC_OP
};
static_assert(sizeof(kTacOpcodeNames) / sizeof(kTacOpcodeNames[0]) ==
                  static_cast<size_t>(TacOpcode::kCount),
              "one name per opcode");

}  // namespace

char const* TacOpcodeName(TacOpcode op) {
  int i = static_cast<int>(op);
  // The cast to int lets a negative or too large opcode be caught before it indexes the table.
  if (i < 0 || i >= static_cast<int>(TacOpcode::kCount)) return "?";
  return kTacOpcodeNames[i];
}

// ---- operands ----

IRValue const& TacAddr::GetValue() const {
  // Reached when an operand class does not override the accessor: SymbolAddr has no value, and
  // ConstAddr has none of the three storage accessors below.
  QX_ASSERT_AT(false, __FILE__, __LINE__, "IsConstant()");
  return kIRZeroValue;
}

unsigned int TacAddr::StorageOffset() const {
  QX_ASSERT_AT(false, __FILE__, __LINE__, "not IsConstant()");
  return 0;
}

StorageClass TacAddr::GetStorageClass() const {
  QX_ASSERT_AT(false, __FILE__, __LINE__, "not IsConstant()");
  return kStaticDataStorage;
}

string TacAddr::LinkID() const {
  QX_ASSERT_AT(false, __FILE__, __LINE__, "not IsConstant()");
  return string();
}

ConstAddr::ConstAddr(long value) : TacAddr(IRDataType(kSInt32Type)), mValue(IRValue::SInt32(value)) {}

ConstAddr::ConstAddr(IRValue const& value, IRDataType const& type) : TacAddr(type), mValue(value) {}

ConstAddr::ConstAddr(string const& text)
    : TacAddr(IRDataType(kStringType)), mValue(IRValue::String(text)) {}

namespace {

IRValue BooleanOne() {
  IRValue one;
  one.uSInt32 = 1;
  return one;
}

// Static, so they need no allocation and go with the library that holds them.
ConstAddr const sOne(1L);
ConstAddr const sZero(0L);
ConstAddr const sTrue(BooleanOne(), IRDataType(kBooleanType));
ConstAddr const sFalse{IRValue(), IRDataType(kBooleanType)};
ConstAddr const sFloatZero(IRValue::Real64(0.0), IRDataType(kDoubleType));
ConstAddr const sNil{IRValue(), IRDataType()};

}  // namespace

TacAddr const* const gTacOne = &sOne;
TacAddr const* const gTacZero = &sZero;
TacAddr const* const gTacTrue = &sTrue;
TacAddr const* const gTacFalse = &sFalse;
TacAddr const* const gTacFloatZero = &sFloatZero;
TacAddr const* const nilTacAddr = &sNil;

SymbolAddr::SymbolAddr() : mStorage(kStaticDataStorage), mOffset(0) {}

// The leaf waits in the link ID itself: every variable holds one of these,
// so a string less is a word less per variable.
void SymbolAddr::DeferLinkID(string const& scope, string const& leaf) {
  // Until it is resolved, mLinkID holds the bare leaf, so a direct read of the field in that state
  // gives an unqualified name.
  mLinkID = leaf;
  mLinkScope = scope;
  mLinkDeferred = true;
}

void SymbolAddr::ResolveLinkID() const {
  // Both parts are read here before the scope is emptied. Clearing the flag afterwards makes later
  // LinkID calls return the stored result instead of qualifying it a second time.
  mLinkID = QualifyName(mLinkScope, mLinkID);
  mLinkScope = string();
  mLinkDeferred = false;
}

SymbolAddr::SymbolAddr(StorageClass storage, IRDataType const& type, string const& linkID,
                       unsigned int offset)
    : TacAddr(type), mStorage(storage), mLinkID(linkID), mOffset(offset) {}

// ---- lines and blocks ----

void* TacLine::operator new(size_t bytes) {
  // The pool hands out cells of one size, so a larger class derived from TacLine could not use
  // this operator.
  QX_ASSERT(bytes == sizeof(TacLine));
  return PoolOf<TacLine>().Allocate();
}

void TacLine::operator delete(void* p) { PoolOf<TacLine>().Free(p); }

TacBlock::~TacBlock() {
  TacLine* line = mFirst;
  while (line) {
    // The link is read before the delete, since the line's memory goes back to the pool.
    TacLine* next = line->next;
    delete line;
    line = next;
  }
}

void TacBlock::AddLine(TacOpcode op, TacAddr const* opA, TacAddr const* opB,
                       TacAddr const* result, unsigned int line) {
  QX_ASSERT_AT(opA, __FILE__, __LINE__, "a");
  QX_ASSERT_AT(opB, __FILE__, __LINE__, "b");
  QX_ASSERT_AT(result, __FILE__, __LINE__, "res");
  AppendToList(new TacLine(op, opA, opB, result, line));
}

// The copy also takes over the source line's next pointer; AppendToList resets it, so the source's
// followers are not pulled into this block.
void TacBlock::AddLine(TacLine const& line) { AppendToList(new TacLine(line)); }

void TacBlock::AppendToList(TacLine* line) {
  QX_ASSERT(line);
  line->next = nullptr;
  if (mLast) mLast->next = line;
  else mFirst = line;
  mLast = line;
}

void TacBlock::Append(TacBlock& donor) {
  QX_ASSERT(&donor != this);  // splicing a list onto itself would close a loop
  // Without this return, an empty donor would set mLast to null while mFirst still pointed at
  // lines, and the next append would then drop them.
  if (donor.IsEmpty()) return;
  if (mLast) mLast->next = donor.mFirst;
  else mFirst = donor.mFirst;
  mLast = donor.mLast;
  // Emptying the donor keeps its destructor from deleting lines that this block now owns.
  donor.mFirst = donor.mLast = nullptr;
}

TacBlockIterator::TacBlockIterator(TacBlock const* t) : target(t), current(nullptr) {
  QX_ASSERT_AT(t, __FILE__, __LINE__, "target");
}

bool TacBlockIterator::Next() {
  // A null current means not started or run off the end, so calling Next again after it returned
  // false starts over at the first line.
  current = current ? current->next : target->mFirst;
  return current != nullptr;
}

void Swap(TacAddr const** a, TacAddr const** b) {
  TacAddr const* t = *a;
  *a = *b;
  *b = t;
}
