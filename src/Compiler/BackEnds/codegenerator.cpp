// CodeGenerator: the TAC walk, opcode dispatch, function blocks, pending
// fix-ups, error reporting and the operand type categories.
#include "Compiler/BackEnds/codegenerator.h"

#include <initializer_list>

#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Drives one compile from TAC to a CodeModule: Generate opens the main body, sends each line
// through CompileOneLine to the derived generator's tac_ operation, and returns the finished
// module. The open function stays in mFunc and its fix-ups in mPendingImports until
// MakeImportListPermanent moves the fix-ups into a block and FinishFunction hands mFunc to the
// module. An error or a cancel only sets mAbort, so the current line still runs to its end before
// the walk stops and the result becomes null. The static helpers classify operands and do not
// touch this state.
constexpr int kOpcodeCount = static_cast<int>(TacOpcode::kCount);
static_assert(kOpcodeCount == 51, "one tac_ operation per opcode");
// A function block's first allocation: most generated functions fit.
constexpr unsigned int kFirstFunctionCodeBytes = 256;

bool IsAbsent(TacAddr const* addr) { return addr == nullptr || addr == nilTacAddr; }

}  // namespace

CodeGenerator::CodeGenerator() = default;

CodeGenerator::~CodeGenerator() {
  // A walk that stopped inside a function leaves it open and unowned.
  delete mFunc;
  delete mCursor;
}

Ref<CodeModule> CodeGenerator::Generate(string unitName, TacBlock* source,
                                        Ref<LocalSymbolTableList> symbols) {
  QX_ASSERT(source);
  QX_ASSERT(symbols);
  mSource = source;
  mSymbols = symbols;

  mCode.BindNewObject(new CodeModule);
  QX_ASSERT(mCode);
  // Both records belong to one compile. If they outlived it, an operand at an address noted
  // earlier would count as already entered, and its global would be missing from the new module.
  mGlobalTypes.DeleteAll();
  mNotedGlobals.Clear();
  mCode->mModuleName = unitName;
  mCode->mProcessorFamily = TargetProcessorFamily();

  uint32_t total = 0;
  // The extra pass over the TAC serves only the total given to the delegate, so it is left out
  // without one.
  if (mDelegate) {
    TacBlockIterator counter(source);
    while (counter.Next()) ++total;
  }

  Survey(*source);
  BeginFunction(string(kMainBodyFunctionName));

  mAbort = 0;
  uint32_t done = 0;
  mCursor = new TacBlockIterator(source);
  while (!mAbort && mCursor->Next()) {
    CompileOneLine(*mCursor->Value());
    // done counts from zero, so three lines report 0, 1 and 2 of 3.
    if (mDelegate && mDelegate->CompilerBackendProgress(done, total)) mAbort = 1;
    ++done;
  }
  delete mCursor;
  mCursor = nullptr;

  if (!mAbort)
    QX_ASSERT_AT(!mFunc || MainBodyUntouched(), __FILE__, __LINE__,
                 "(!mFunc) or (mFunc->mName == kMainBodyFunctionName and mFunc->Length() == 0)");
  // Whatever is still open (the empty main body, or the function a cancel
  // or an error interrupted) belongs to nobody: release it.
  delete mFunc;
  mFunc = nullptr;
  mCode->FreeSpareFunctionBlock();
  // Records left by an interrupted function must not reach the first function of a later Generate.
  ClearPendingImports();

  mSymbols = Ref<LocalSymbolTableList>();
  mSource = nullptr;
  if (mAbort) mCode = Ref<CodeModule>();
  return mCode;
}

void CodeGenerator::CompileOneLine(TacLine const& line) {
  // Set before any operation runs, because Error reports at mLocation.
  mLocation = SourceLocation(line.lineNumber, -1, line.lineNumber, -1);
  CompileLineBefore(line);
  int op = static_cast<int>(line.opcode);
  QX_ASSERT_AT(op >= 0 && op < kOpcodeCount, __FILE__, __LINE__, "0");
  // The .def file expands QX_TAC_OP into one case per opcode, each calling the tac_ function of
  // the same name.
  switch (line.opcode) {
#define QX_TAC_OP(name)    \
  case TacOpcode::name:    \
    tac_##name(line);      \
    break;
#include "Compiler/TacOpcodes.def"
#undef QX_TAC_OP
    case TacOpcode::kCount:
      QX_ASSERT_AT(false, __FILE__, __LINE__, "0");
  }
  CompileLineAfter(line);
}

// --- functions

bool CodeGenerator::MainBodyUntouched() {
  // The body's length as the generator counts it: a generator may write the
  // body apart from the block until the function ends.
  return mFunc && mFunc->mName == string(kMainBodyFunctionName) && CodeBufferLength() == 0;
}

void CodeGenerator::NewFunction(string name) {
  if (MainBodyUntouched()) {
    delete mFunc;
    mFunc = nullptr;
  }
  // The back end's Enter check keeps functions from nesting.
  QX_ASSERT(!mFunc);
  mFunc = mCode->MakeFunctionBlock();
  QX_ASSERT(mFunc);
  mFunc->mName = name;
  // Room for a small function's code at once, not in many small steps.
  mFunc->growby(kFirstFunctionCodeBytes);
}

void CodeGenerator::FinishFunction() {
  QX_ASSERT(mFunc);
  mCode->AddFunction(mFunc);
  // The module holds the block now; a pointer left here would be deleted again by Generate or the
  // destructor.
  mFunc = nullptr;
}

// --- pending fix-ups

void CodeGenerator::MarkImport(Import::Type type, string name, string library, int delta) {
  // A negative delta works through unsigned wrap-around: at length 100, a delta of -4 becomes
  // 4294967292 and the 32-bit sum is 96.
  MarkImportAt(type, name, library, CodeBufferLength() + (unsigned int)delta);
}

void CodeGenerator::MarkImportAt(Import::Type type, string name, string library, unsigned int offset) {
  // A refused fix-up is simply missing from the list. The incomplete code does not get out, since
  // Error sets mAbort and Generate then returns null.
  if (mPendingImports.size() >= kMaxPendingImports) {
    Error(kTooManyFixups);
    return;
  }
  mPendingImports.emplace_back(type, name, library, offset);
}

void CodeGenerator::MarkImport(Import::Type type, string name, int delta) {
  MarkImport(type, name, string(), delta);
}

LocalSymbolTable* CodeGenerator::EnterFunction(TacLine const& line) {
  QX_ASSERT(line.opA->IsConstant());
  QX_ASSERT(kStringType == line.opA->mType.GetMainType());
  if (line.opB != nilTacAddr) {
    QX_ASSERT(line.opB->IsConstant());
    QX_ASSERT(kSInt32Type == line.opB->mType.GetMainType());
  }
  QX_ASSERT(mSymbols);
  QX_ASSERT_AT(!mFunc || MainBodyUntouched(), __FILE__, __LINE__,
               "(!mFunc) or (mFunc->mName == kMainBodyFunctionName and mFunc->Length() == 0)");
  BeginFunction(line.opA->GetValue().uString);
  if (line.opB == nilTacAddr) return nullptr;
  // A negative index becomes a huge unsigned value, so it fails the one upper-bound check below as
  // well.
  unsigned long index = static_cast<unsigned long>(line.opB->GetValue().uSInt32);
  QX_ASSERT(index < mSymbols->GetTableCount());
  return mSymbols->GetTable(index);
}

void CodeGenerator::NoteGlobal(TacAddr const* var) {
  QX_ASSERT(mCode);
  int count = mNotedGlobals.Count();
  // The count is read before Number can add the key. With five operands noted, a new one gets
  // number 5 and goes on, while a known one gets 0 to 4 and returns.
  if (mNotedGlobals.Number(AddressKey(var)) < count) return;
  string name = var->LinkID();
  IRDataType first;
  // The first type met for a name stays the reference: later operands are compared with it, not
  // with the one before them. mGlobals likewise keeps the size entered first.
  if (!mGlobalTypes.GetEntry(name, first)) mGlobalTypes.AddEntry(name, var->mType);
  else if (!(first == var->mType)) mCode->mGlobalsDefinedTwice.Add(name);
  if (!mCode->mGlobals.HasEntry(name)) mCode->mGlobals.AddEntry(name, var->mType.StorageSize());
  if (var->mType.RefCounted() && !mCode->mCountedGlobals.HasEntry(name))
    mCode->mCountedGlobals.AddEntry(name, (unsigned int)var->mType.GetMainType());
}

// Only records still pending move. Those already in a function block keep their offsets, so the
// shift has to come before MakeImportListPermanent.
void CodeGenerator::AdjustImportListOffsets(int delta) {
  for (Import& record : mPendingImports) record.mOffset += (unsigned int)delta;
}

void CodeGenerator::MakeImportListPermanent(FunctionBlock* target) {
  QX_ASSERT_AT(target, __FILE__, __LINE__, "targetFunc");
  // The copy below starts at index 0, so records already in the target would be overwritten.
  QX_ASSERT_AT(target->mImports.size() == 0, __FILE__, __LINE__,
               "targetFunc->mImports.size() == 0");
  if (mPendingImports.empty()) return;
  target->mImports.resize(mPendingImports.size());
  for (unsigned long i = 0; i < mPendingImports.size(); ++i) target->mImports[i] = mPendingImports[i];
  mPendingImports.clear();  // the names now live in the target only
}

void CodeGenerator::ClearPendingImports() { mPendingImports.clear(); }

// --- errors

void CodeGenerator::Error(CompileErrorCode code) { Error(code, SimpleVector<string>()); }

void CodeGenerator::Error(CompileErrorCode code, SimpleVector<string> parameters) {
  mAbort = 1;
  // Without a receiver the error still fails the generation.
  if (mDelegate) mDelegate->CompilerError(CompileError(code, mLocation, parameters));
}

// --- operand categories

void CodeGenerator::FailOperandType(char const* text, TacAddr const* addr, char const* file,
                                    int line) {
  string message = string(text) + addr->mType.ToString();
  xxxxxxx_printassertion(QX_ASSERT_MESSAGE, file, line, message.CString());
}

bool CodeGenerator::StorageOverlaps(TacAddr const* a, TacAddr const* b) {
  return StorageOverlaps(a, StorageExtent(b));
}

// A constant has no storage fields, so the constructor returns before the cast to SymbolAddr,
// which holds only for operands that are not constant. The remaining members then keep their
// initial values, which StorageOverlaps does not read once mConstant is set.
CodeGenerator::StorageExtent::StorageExtent(TacAddr const* b)
    : mAddr(b), mConstant(b->IsConstant()), mClass(kStaticDataStorage), mLinkID(nullptr), mStart(0),
      mSize(0) {
  if (mConstant) return;
  SymbolAddr const* s = static_cast<SymbolAddr const*>(b);
  mClass = s->mStorage;
  if (mClass == kStaticDataStorage) mLinkID = &s->mLinkID;
  mStart = s->mOffset;
  mSize = s->mType.StorageSize();
}

OperandCategory CodeGenerator::CategorizeBinop(TacLine const& line) {
  OperandCategory a = CategorizeType(line.opA->mType);
  OperandCategory b = CategorizeType(line.opB->mType);
  // Makes the test independent of operand order. Int32 with UInt8 gives kCategorySigned32 either
  // way round, and Int64 with UInt64 gives kCategorySigned64, but Int32 with Int64 matches neither
  // pair and is reported below.
  auto pair = [a, b](OperandCategory x, OperandCategory y) {
    return (a == x && b == y) || (a == y && b == x);
  };
  if (pair(kCategorySigned32, kCategoryUnsigned32)) return kCategorySigned32;
  if (pair(kCategorySigned64, kCategoryUnsigned64)) return kCategorySigned64;
  if (a != b) {
    string message = string(QX_ASSERT_MESSAGE) + line.opA->mType.ToString() +
                     string(" doesn't match ") + line.opB->mType.ToString();
    xxxxxxx_printassertion(message.CString(), __FILE__, __LINE__, "atype == btype");
  }
  return a;
}

// opA decides: when it is absent or not a float the answer is false without a look at opB. The
// result operand is not consulted.
bool CodeGenerator::ExprIsFloat(TacLine const& line) {
  if (IsAbsent(line.opA) || !line.opA->mType.IsFloat()) return false;
  QX_ASSERT_AT(IsAbsent(line.opB) || line.opB->mType.IsFloat(), __FILE__, __LINE__,
               "line.opB == nilTacAddr or line.opB->mType.IsFloat()");
  return true;
}

int CodeGenerator::LockIntrinsic(SimpleDataType type, LockOperation operation) {
  // Each table is indexed by LockOperation, so its entries must keep the enum's order: lock,
  // unlock, swap. For example, kWString[kSwapLocksEntry] reads index 2,
  // kIntrinsicSwapWStringLocks.
  static int const kString[3] = {kIntrinsicRuntimeLockString, kIntrinsicRuntimeUnlockString,
                                 kIntrinsicRuntimeLockUnlockStrings};
  static int const kObject[3] = {kIntrinsicRuntimeLockObject, kIntrinsicRuntimeUnlockObject,
                                 kIntrinsicRuntimeLockUnlockObjects};
  static int const kWString[3] = {kIntrinsicLockWString, kIntrinsicUnlockWString,
                                  kIntrinsicSwapWStringLocks};
  static int const kCFString[3] = {kIntrinsicLockCFString, kIntrinsicUnlockCFString,
                                   kIntrinsicSwapCFStringLocks};
  switch (type) {
    case kStringType: return kString[operation];
    case kVariantType: case kObjectType: case kArrayType: return kObject[operation];
    case kExternalWStringType: return kWString[operation];
    case kExternalCFStringRefType: return kCFString[operation];
    default: return kNoIntrinsic;
  }
}

int CodeGenerator::LockIntrinsic(TacLine const& line, LockOperation operation) {
  static char const* const kInvalid[3] = {"Locking invalid data type", "Unlocking invalid data type",
                                          "Swapping locks on invalid data type"};
  QX_ASSERT(line.opA->mType.RefCounted());
  // One entry serves both operands of a swap and is chosen from opA's type alone, so opB has to
  // share its main type.
  if (operation == kSwapLocksEntry)
    QX_ASSERT(line.opA->mType.GetMainType() == line.opB->mType.GetMainType());
  int number = LockIntrinsic(line.opA->mType.GetMainType(), operation);
  // Being reference counted is not enough: a type outside the switch above still yields
  // kNoIntrinsic. kInvalid follows the same index order as the entry tables.
  QX_ASSERT_AT(number != kNoIntrinsic, __FILE__, __LINE__, kInvalid[operation]);
  return number;
}
