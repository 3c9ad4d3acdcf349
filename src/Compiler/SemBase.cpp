// Semantic nodes (see SemBase.h): the all-nodes list, the kinds' operations,
// the joining helpers and the temporary maker.
#include "Compiler/SemBase.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/BumpArena.h"
#include "Universal/assertToDebugStr.h"

SemBase* SemBase::mCompleteListHead = nullptr;

namespace {
unsigned long sLiveNodes = 0;
unsigned long sCleanups = 0;
// Never destroyed: nodes may outlive statics. Every node asks, so it is a
// plain pointer rather than a guarded local static.
BumpArena* sNodeArena = nullptr;
inline BumpArena& NodeArena() {
  if (!sNodeArena) sNodeArena = new BumpArena();
  return *sNodeArena;
}
// Temporary names are unique for the life of the process.
uint32_t sTemporaryCounter = 0;
// Storage operands printed so far, numbered by first appearance, so a
// printed node never shows an address.
SimpleVector<TacAddr const*> sPrintedOperands;

SourceLocation CurrentLine() { return SourceLocation(static_cast<unsigned int>(current_line())); }

// Values, lists, qualifiers and plain nodes hold nothing to release and their
// memory goes back with the arena's: they are only counted out, which a
// construct's hundreds of them would otherwise pay a destructor call each for.
// So is a code node whose lines went to another node and whose temporaries
// sit in the node, as most do once appended. A node already ended still
// reaches its destructor, which reports it.
bool HoldsNothing(SemBase* node) {
  uint32_t const tag = node->mClass;
  if (tag == SemTag("Valu") || tag == SemTag("List") || tag == SemTag("Name") || tag == SemTag("Base"))
    return true;
  if (tag != SemTag("Code")) return false;
  SemCode* code = static_cast<SemCode*>(node);
  return code->mCode.IsEmpty() && code->mTemporaries.InPlace();
}

void Discard(SemBase* node) {
  if (HoldsNothing(node)) {
    node->mClass = SemTag("DEAD");
    --sLiveNodes;
    return;
  }
  delete node;
}
}  // namespace

void SemBase::Error(char const* text, int line) {
  string message = string(QX_ASSERT_MESSAGE) + string(text);
  xxxxxxx_printassertion(message.CString(), __FILE__, line, text);
}

SemBase::SemBase(uint32_t tag)
    : mClass(tag), mLocation(CurrentLine()), mNext(nullptr), mCompleteListNext(mCompleteListHead) {
  mCompleteListHead = this;
  ++sLiveNodes;
}

SemBase::~SemBase() {
  if (mClass == SemTag("DEAD")) Error("mClass != 'DEAD'", __LINE__);
  mClass = SemTag("DEAD");
  --sLiveNodes;
}

SemBase* SemBase::New() { return new SemBase(SemTag("Base")); }

void* SemBase::operator new(size_t bytes) { return NodeArena().Allocate(bytes); }

void TemporaryList::Grow() {
  uint32_t capacity = mCapacity * 2;
  VariableSymbol** items = new VariableSymbol*[capacity];
  for (uint32_t i = 0; i < mCount; ++i) items[i] = mItems[i];
  if (mItems != mInline) delete[] mItems;
  mItems = items;
  mCapacity = capacity;
}

void SemBase::PostCompileCleanup() {
  while (mCompleteListHead) {
    SemBase* node = mCompleteListHead;
    mCompleteListHead = node->mCompleteListNext;
    node->mCompleteListNext = nullptr;
    Discard(node);
  }
  sPrintedOperands.deleteAll();
  ++sCleanups;
  // Every node joins the list when made, so none is left to use the memory.
  if (sLiveNodes == 0) NodeArena().Release();
}

SemBase::Generation SemBase::CurrentGeneration() {
  return Generation{mCompleteListHead, sCleanups, NodeArena().CurrentMark()};
}

void SemBase::EndNodesSince(Generation const& generation) {
  if (generation.mCleanups != sCleanups) return;
  // The list holds the newest node first: those before the generation's
  // head are exactly the nodes made since.
  while (mCompleteListHead != generation.mListHead) {
    SemBase* node = mCompleteListHead;
    if (!node) Error("generation head on the all-nodes list", __LINE__);
    mCompleteListHead = node->mCompleteListNext;
    node->mCompleteListNext = nullptr;
    Discard(node);
  }
  NodeArena().RollBack(generation.mArena);
}

unsigned long SemBase::LiveNodeCount() { return sLiveNodes; }

string SemBase::toString() const { return string("<null>"); }

void SemBase::Append(SemBase*) { Error("Append called on invalid SemBase type", __LINE__); }
SemBase* SemBase::Clone() const { Error("Clone called on invalid SemBase type", __LINE__); }
void SemBase::AddLine(TacOpcode, TacAddr const*, TacAddr const*, TacAddr const*) {
  Error("AddLine called on invalid SemBase type", __LINE__);
}
SemBase* SemBase::NewTemp(IRDataType const&, SourceLocation const*) {
  Error("NewTemp called on invalid SemBase type", __LINE__);
}
TemporaryList* SemBase::Temporaries() {
  Error("Temporaries called on invalid SemBase type", __LINE__);
}
void SemBase::SetType(IRDataType) { Error("SetType called on invalid SemBase type", __LINE__); }
TacAddr const* SemBase::GetAddr() const { return nilTacAddr; }

// --- SemList

SemList* SemList::New(SemBase* first) {
  if (!first) Error("head", __LINE__);
  SemList* list = new SemList();
  list->mHead = first;
  list->mTail = first;
  return list;
}

string SemList::toString() const {
  string text("[");
  for (SemBase* n = mHead; n; n = n->mNext) {
    text += n->toString();
    if (n != mTail) text += ",";
    if (n == mTail) break;
  }
  return text + string("]");
}

void SemList::Append(SemBase* node) {
  if (!node) Error("node", __LINE__);
  IncludeLocation(node->Location());
  mTail->mNext = node;
  SemBase* last = node;
  // A chained node brings its whole chain; a chain that loops back is cut.
  while (last->mNext && last->mNext != node) last = last->mNext;
  last->mNext = nullptr;
  mTail = last;
}

SemBase* SemList::Clone() const {
  if (!mHead) Error("mHead", __LINE__);
  SemList* copy = New(mHead->Clone());
  for (SemBase* n = mHead->mNext; n; n = n->mNext) {
    copy->Append(n->Clone());
    if (n == mTail) break;
  }
  copy->mLocation = mLocation;
  return copy;
}

void SemList::SetType(IRDataType type) {
  for (SemBase* n = mHead; n; n = n->mNext) {
    n->SetType(type);
    if (n == mTail) break;
  }
}

// --- SemIdentifier

SemIdentifier* SemIdentifier::New(string const& name) {
  SemIdentifier* node = new SemIdentifier();
  node->mIdentifierName = name;
  return node;
}

SemIdentifier* SemIdentifier::New(string const& name, SourceLocation const& location) {
  SemIdentifier* node = New(name);
  node->mLocation = location;
  return node;
}

SemBase* SemIdentifier::Clone() const { return New(mIdentifierName, mLocation); }

// --- SemNamespace

SemNamespace* SemNamespace::New(::Symbol* symbol, SourceLocation const& location) {
  if (!symbol) Error("symbol", __LINE__);
  SemNamespace* node = new SemNamespace();
  node->mSymbol = symbol;
  node->mLocation = location;
  return node;
}

SemBase* SemNamespace::Clone() const { return New(mSymbol, mLocation); }

IRDataType SemNamespace::GetType() const {
  if (mSymbol->IsA(::Symbol::kTypeSymbol))
    return static_cast<TypeSymbol*>(mSymbol)->InstanceType();
  return IRDataType();
}

// --- SemValue

SemValue* SemValue::New(TacAddr const* addr, SourceLocation const* location) {
  if (!addr) Error("addr", __LINE__);
  SemValue* node = new SemValue();
  node->mAddr = addr;
  if (location) node->mLocation = *location;
  return node;
}

string SemValue::toString() const {
  if (mAddr->IsConstant()) return mAddr->GetValue().ToString(mAddr->mType);
  unsigned long i = 0;
  while (i < sPrintedOperands.size() && sPrintedOperands[i] != mAddr) ++i;
  if (i == sPrintedOperands.size()) sPrintedOperands.push_back(mAddr);
  return string("Symbol") + ultoa(static_cast<long>(i + 1));
}

SemBase* SemValue::Clone() const { return New(mAddr, &mLocation); }

void SemValue::SetType(IRDataType) { Error("SetType is prohibited on SemValue", __LINE__); }

// --- SemCode

SemCode* SemCode::New(IRDataType const& type, SourceLocation const* location) {
  SemCode* node = new SemCode();
  if (location) node->mLocation = *location;
  if (!type.Null()) node->mResult = node->NewTemp(type, location);
  return node;
}

SemCode* SemCode::NewValueWrapper(SemBase* result, SourceLocation const* location) {
  SemCode* node = New(IRDataType(), location);
  node->mResult = result;
  return node;
}

void SemCode::Append(SemBase* node) {
  if (!node) return;
  IncludeLocation(node->Location());
  TacBlock* code = node->Code();
  if (!code) Error("code", __LINE__);
  if (code == &mCode) Error("code != &mCode", __LINE__);
  mCode.Append(*code);
  TemporaryList* temps = node->Temporaries();
  for (unsigned long i = 0; i < temps->size(); ++i) mTemporaries.push_back((*temps)[i]);
}

SemBase* SemCode::Clone() const {
  SemCode* copy = New(IRDataType(), nullptr);
  copy->mResult = mResult;
  copy->mLocation = mLocation;
  for (TacLine* line = mCode.mFirst; line; line = line->next) copy->mCode.AddLine(*line);
  for (unsigned long i = 0; i < mTemporaries.size(); ++i)
    copy->mTemporaries.push_back(mTemporaries[i]);
  return copy;
}

void SemCode::AddLine(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result) {
  mCode.AddLine(op, a, b, result, mLocation.mStartLine);
}

SemBase* SemCode::NewTemp(IRDataType const& type, SourceLocation const* location) {
  QX_ASSERT(gContext);
  uint32_t const number = sTemporaryCounter++;
  // A frame temporary is reached through its node and its list, never by
  // name, and its link name serves only debug data, which leaves hidden
  // variables out: frame temporaries share one name, which no source can
  // write, and cost no text of their own. Static and field temporaries keep
  // their own: it becomes their link name.
  static string const sFrameTemporary("% temporary");
  // A block's table gives its variables the storage of the table it opens in.
  bool const frame = gContext->mSymbols->Root()->StorageMode() == kStackDataStorage;
  VariableSymbol* variable = frame ? gContext->mSymbols->AddHiddenVariable(sFrameTemporary, type)
                                   : gContext->mSymbols->AddVariable(ultohexa(number), type);
  QX_ASSERT(!frame || variable->GetStorageClass() == kStackDataStorage);
  variable->HideFromUser();
  if (variable->GetStorageClass() == kStackDataStorage)
    gContext->mSymbols->Root()->NoteTemporary(type.StorageSize());
  mTemporaries.push_back(variable);
  return SemValue::New(variable->GetAddr(), location);
}

IRDataType SemCode::GetType() const { return mResult ? mResult->GetType() : IRDataType(); }

TacAddr const* SemCode::GetAddr() const { return mResult ? mResult->GetAddr() : nilTacAddr; }

// --- joining

void Swap(SemBase*& a, SemBase*& b) {
  SemBase* t = a;
  a = b;
  b = t;
}

SemBase* ConcatCode(SemBase* a, SemBase* b) {
  if (!a) return b;
  if (!b) return a;
  a->Append(b);
  return a;
}

static SemBase* Concat(SemBase* a, SemBase* b, bool codeAbsorbs) {
  if (!a) return b;
  if (!b) return a;
  if (b->IsList()) {
    b = b->GetContents();
    if (!b) return a;
  }
  SemBase* target = (a->IsList() || (codeAbsorbs && a->Code())) ? a : SemList::New(a);
  target->Append(b);
  return target;
}

SemBase* ConcatList(SemBase* a, SemBase* b) { return Concat(a, b, false); }

SemBase* ConcatSemBase(SemBase* a, SemBase* b) { return Concat(a, b, true); }
