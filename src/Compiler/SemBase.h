// Semantic nodes: SourceLocation and the node base SemBase with its kinds
// SemList, SemIdentifier, SemNamespace, SemValue and SemCode, which the parser's
// actions pass up the parse and translators combine. Every node joins one
// process-wide list when made; nodes are never freed one by one, the whole
// list goes at PostCompileCleanup (run by the compilation context's end).
// Their memory comes from one arena, given back when the list is empty.
// Relies on the TAC model (InterRep.h) and, for temporaries, the context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Compiler/InterRep.h"
#include "Universal/BumpArena.h"
#include "Universal/SimpleVector.h"

class Symbol;
class VariableSymbol;

// A stretch of source. Lines count from 0; columns are byte offsets, -1 unknown.
struct SourceLocation {
  SourceLocation() : mStartLine(0), mStartColumn(-1), mEndLine(0), mEndColumn(-1) {}
  explicit SourceLocation(unsigned int line)
      : mStartLine(line), mStartColumn(-1), mEndLine(line), mEndColumn(-1) {}
  SourceLocation(unsigned int startLine, int startColumn, unsigned int endLine, int endColumn)
      : mStartLine(startLine), mStartColumn(startColumn), mEndLine(endLine), mEndColumn(endColumn) {}

  uint32_t mStartLine;
  int32_t mStartColumn;
  uint32_t mEndLine;
  int32_t mEndColumn;
};

// The cover of both: earlier start, later end (columns break ties on a line).
// In line: every appended node widens its parent's location.
inline SourceLocation operator+(SourceLocation const& a, SourceLocation const& b) {
  SourceLocation r;
  if (a.mStartLine < b.mStartLine) {
    r.mStartLine = a.mStartLine;
    r.mStartColumn = a.mStartColumn;
  } else if (b.mStartLine < a.mStartLine) {
    r.mStartLine = b.mStartLine;
    r.mStartColumn = b.mStartColumn;
  } else {
    r.mStartLine = a.mStartLine;
    r.mStartColumn = a.mStartColumn < b.mStartColumn ? a.mStartColumn : b.mStartColumn;
  }
  if (a.mEndLine > b.mEndLine) {
    r.mEndLine = a.mEndLine;
    r.mEndColumn = a.mEndColumn;
  } else if (b.mEndLine > a.mEndLine) {
    r.mEndLine = b.mEndLine;
    r.mEndColumn = b.mEndColumn;
  } else {
    r.mEndLine = a.mEndLine;
    r.mEndColumn = a.mEndColumn > b.mEndColumn ? a.mEndColumn : b.mEndColumn;
  }
  return r;
}

// Four-character kind tags.
constexpr uint32_t SemTag(char const (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// The temporaries a code node made or took over, in order. Most nodes hold
// one or two: those sit in the node; a longer list grows on the heap.
class TemporaryList {
 public:
  TemporaryList() : mItems(mInline), mCount(0), mCapacity(kInline) {}
  ~TemporaryList() {
    if (mItems != mInline) delete[] mItems;
  }
  TemporaryList(TemporaryList const&) = delete;
  TemporaryList& operator=(TemporaryList const&) = delete;

  unsigned long size() const { return mCount; }
  VariableSymbol* operator[](unsigned long i) const { return mItems[i]; }
  void push_back(VariableSymbol* variable) {
    if (mCount == mCapacity) Grow();
    mItems[mCount++] = variable;
  }
  // Empties the list.
  void deleteAll() { mCount = 0; }
  // Whether the list holds no heap memory (its items sit in the node).
  bool InPlace() const { return mItems == mInline; }

 private:
  static constexpr uint32_t kInline = 3;
  void Grow();

  VariableSymbol** mItems;
  uint32_t mCount;
  uint32_t mCapacity;
  VariableSymbol* mInline[kInline];
};

class SemBase {
 public:
  // A plain node at the lexer's current line.
  static SemBase* New();
  // Deletes every node on the all-nodes list, emptying it.
  static void PostCompileCleanup();
  // A point in the making of nodes. EndNodesSince deletes every node made
  // after it and gives their memory back, the nodes made before staying; it
  // does nothing when a PostCompileCleanup came in between.
  struct Generation {
    SemBase* mListHead;
    unsigned long mCleanups;
    BumpArena::Mark mArena;
  };
  static Generation CurrentGeneration();
  static void EndNodesSince(Generation const& generation);
  // Number of live nodes (for checks that nothing accumulates).
  static unsigned long LiveNodeCount();
  // Ends the process through the assertion reporter with the given text.
  [[noreturn]] static void Error(char const* text, int line);

  // From the node arena; a node's memory goes back only with all others.
  static void* operator new(size_t bytes);
  static void operator delete(void*) {}

  virtual ~SemBase();
  SemBase(SemBase const&) = delete;
  SemBase& operator=(SemBase const&) = delete;

  virtual string toString() const;
  virtual bool IsList() const { return false; }
  virtual bool IsValue() const { return false; }
  virtual bool IsIdentifier() const { return false; }
  virtual bool IsConstant() const { return false; }
  virtual bool IsNamespace() const { return false; }
  // Kinds without the operation end the process (see the kind's replacement).
  virtual void Append(SemBase* node);
  virtual SemBase* GetContents() const { return nullptr; }
  virtual SemBase* GetNext() const { return mNext; }
  virtual SemBase* Clone() const;
  // The node's TAC, for code nodes; null otherwise.
  virtual TacBlock* Code() { return nullptr; }
  virtual void AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result);
  virtual SemBase* NewTemp(IRDataType const& type, SourceLocation const* location);
  virtual TemporaryList* Temporaries();
  virtual void SetType(IRDataType type);
  virtual IRDataType GetType() const { return IRDataType(); }
  virtual IRValue GetValue() const { return kIRZeroValue; }
  virtual TacAddr const* GetAddr() const;

  SourceLocation const& Location() const { return mLocation; }
  // Widens the location to cover the given one too.
  void IncludeLocation(SourceLocation const& other) { mLocation = mLocation + other; }
  // Gives this node the type of the other.
  void SetType(SemBase* other) { SetType(other->GetType()); }
  uint32_t Tag() const { return mClass; }

  static SemBase* mCompleteListHead;

  uint32_t mClass;
  SourceLocation mLocation;
  SemBase* mNext;
  SemBase* mCompleteListNext;

 protected:
  // Joins the all-nodes list.
  explicit SemBase(uint32_t tag);
};

class SemList : public SemBase {
 public:
  // A list whose head and tail are first (must not be null).
  static SemList* New(SemBase* first);

  string toString() const override;
  bool IsList() const override { return true; }
  // Appends the node and the whole chain it leads.
  void Append(SemBase* node) override;
  SemBase* GetContents() const override { return mHead; }
  SemBase* Clone() const override;
  // Gives the type to every member.
  void SetType(IRDataType type) override;
  using SemBase::SetType;

  SemBase* mHead;
  SemBase* mTail;

 private:
  SemList() : SemBase(SemTag("List")), mHead(nullptr), mTail(nullptr) {}
};

class SemIdentifier : public SemBase {
 public:
  static SemIdentifier* New(string const& name);
  static SemIdentifier* New(string const& name, SourceLocation const& location);

  string toString() const override { return mIdentifierName; }
  bool IsIdentifier() const override { return true; }
  SemBase* Clone() const override;
  void SetType(IRDataType type) override { mType = type; }
  using SemBase::SetType;
  IRDataType GetType() const override { return mType; }

  IRDataType mType;
  string mIdentifierName;

 private:
  SemIdentifier() : SemBase(SemTag("Iden")) {}
};

class SemNamespace : public SemBase {
 public:
  // Wraps a symbol used as a qualifier (must not be null).
  static SemNamespace* New(::Symbol* symbol, SourceLocation const& location);

  bool IsNamespace() const override { return true; }
  SemBase* Clone() const override;
  // A type symbol's instance type; no type for other symbols.
  IRDataType GetType() const override;
  ::Symbol* Symbol() const { return mSymbol; }

  ::Symbol* mSymbol;

 private:
  SemNamespace() : SemBase(SemTag("Name")), mSymbol(nullptr) {}
};

class SemValue : public SemBase {
 public:
  // Wraps an operand; at the location when given, else the current line.
  static SemValue* New(TacAddr const* addr, SourceLocation const* location);

  string toString() const override;
  bool IsValue() const override { return true; }
  bool IsConstant() const override { return mAddr->IsConstant(); }
  SemBase* Clone() const override;
  // Values keep the type of their operand.
  void SetType(IRDataType type) override;
  using SemBase::SetType;
  IRDataType GetType() const override { return mAddr->mType; }
  IRValue GetValue() const override { return mAddr->GetValue(); }
  TacAddr const* GetAddr() const override { return mAddr; }

  TacAddr const* mAddr;

 private:
  SemValue() : SemBase(SemTag("Valu")), mAddr(nullptr) {}
};

class SemCode : public SemBase {
 public:
  // An empty code node; unless type is kNoType its result is a new temporary.
  static SemCode* New(IRDataType const& type, SourceLocation const* location);
  // An empty code node whose result is the given node.
  static SemCode* NewValueWrapper(SemBase* result, SourceLocation const* location);

  string toString() const override { return string("<code>"); }
  bool IsList() const override { return false; }
  // Splices the node's lines and temporaries onto this node's.
  void Append(SemBase* node) override;
  SemBase* Clone() const override;
  TacBlock* Code() override { return &mCode; }
  // Adds a line carrying this node's start line.
  void AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result) override;
  // A hidden variable of the current local table, as a value node.
  SemBase* NewTemp(IRDataType const& type, SourceLocation const* location) override;
  TemporaryList* Temporaries() override { return &mTemporaries; }
  IRDataType GetType() const override;
  TacAddr const* GetAddr() const override;

  TacBlock mCode;
  SemBase* mResult;
  TemporaryList mTemporaries;

 private:
  SemCode() : SemBase(SemTag("Code")), mResult(nullptr) {}
};

// Exchanges two node pointers.
void Swap(SemBase*& a, SemBase*& b);
// The other when either is null, else a after appending b.
SemBase* ConcatCode(SemBase* a, SemBase* b);
// Joins into a list: a list a grows, another a becomes a new list; a list b
// contributes its members.
SemBase* ConcatList(SemBase* a, SemBase* b);
// As ConcatList, but a code node a absorbs b itself.
SemBase* ConcatSemBase(SemBase* a, SemBase* b);
