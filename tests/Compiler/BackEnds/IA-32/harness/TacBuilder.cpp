// TacBuilder: operands, lines and local tables for hand-made TAC, and the
// generator run over them.
#include "harness/TacBuilder.h"

#include <string>

#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Intrinsics.h"

// Builds TAC functions by hand and runs the IA-32 generator over them. The operand makers hand
// their new objects to Keep, which owns them, so lines in the block can refer to them by plain
// pointer as long as the builder lives. A function is written as Enter, then Parameters if it has
// any, its body lines and Leave, and all of these end in the five-argument Add. The table list is
// created here because Enter adds to it and Generate passes it on.
TacBuilder::TacBuilder() { mTables.BindNewObject(new LocalSymbolTableList()); }

TacBuilder::~TacBuilder() = default;

// Takes ownership and returns the same pointer. Growing the vector moves the owners and not the
// operands, so pointers given out earlier stay valid.
TacAddr const* TacBuilder::Keep(TacAddr* addr) {
  mAddrs.emplace_back(addr);
  return addr;
}

TacAddr const* TacBuilder::Stack(SimpleDataType type, unsigned int offset) {
  return StackOf(IRDataType(type), offset);
}

TacAddr const* TacBuilder::StackOf(IRDataType const& type, unsigned int offset) {
  return Keep(new SymbolAddr(kStackDataStorage, type, string(), offset));
}

TacAddr const* TacBuilder::Field(SimpleDataType type, unsigned int offset) {
  return Keep(new SymbolAddr(kObjectDataStorage, IRDataType(type), string(), offset));
}

TacAddr const* TacBuilder::Static(SimpleDataType type, char const* linkName) {
  return StaticOf(IRDataType(type), linkName);
}

TacAddr const* TacBuilder::StaticOf(IRDataType const& type, char const* linkName) {
  return Keep(new SymbolAddr(kStaticDataStorage, type, string(linkName), 0));
}

TacAddr const* TacBuilder::Int(long value) { return Keep(new ConstAddr(value)); }

TacAddr const* TacBuilder::Const(SimpleDataType type, long long value) {
  IRValue v;
  // Narrower types go through int32_t, which keeps the low 32 bits: 0xFFFFFFFF for an unsigned
  // type is stored as -1, the same bit pattern.
  if (IRDataType(type).StorageSize() == 8) v.uSInt64 = value;
  else v.uSInt32 = int32_t(value);
  return Keep(new ConstAddr(v, IRDataType(type)));
}

TacAddr const* TacBuilder::Dbl(double value) {
  return Keep(new ConstAddr(IRValue::Real64(value), IRDataType(kDoubleType)));
}

TacAddr const* TacBuilder::Sgl(float value) {
  return Keep(new ConstAddr(IRValue::Real32(value), IRDataType(kSingleType)));
}

TacAddr const* TacBuilder::Str(char const* text) { return Keep(new ConstAddr(string(text))); }

TacAddr const* TacBuilder::Label() { return Keep(new ConstAddr(mNextLabel++)); }

// The count of structures so far makes the name unique within the builder: S0, S1 and so on. The
// returned type refers to a symbol owned by mStructs, so it must not be used after the builder is
// gone.
IRDataType TacBuilder::StructType(unsigned int size) {
  std::string name = "S" + std::to_string(mStructs.size());
  StructureSymbol* s = new StructureSymbol(string(name.c_str()));
  s->mLinkName = string(name.c_str());
  s->SetStorageSize(size);
  mStructs.emplace_back(s);
  return IRDataType(kStructureType, s);
}

void TacBuilder::Add(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result) {
  Add(op, a, b, result, mLine++);
}

void TacBuilder::Add(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result,
                     unsigned int line) {
  // Callers may pass nullptr for an operand that a line does not use; the shared nilTacAddr takes
  // its place.
  mBlock.AddLine(op, a ? a : nilTacAddr, b ? b : nilTacAddr, result ? result : nilTacAddr, line);
}

void TacBuilder::Enter(char const* name, long frameBytes) {
  TacAddr const* index = nilTacAddr;
  // Zero still makes a table, with an empty frame; only a negative size leaves the index operand
  // nil.
  if (frameBytes >= 0) {
    MethodSymbolTable* table = new MethodSymbolTable(string(name));
    table->mFrameSize = uint32_t(frameBytes);
    index = Int(long(mTables->AddTable(table)));
  }
  Add(TacOpcode::Enter, Str(name), index, nullptr);
}

std::vector<TacAddr const*> TacBuilder::Parameters(std::vector<IRDataType> const& types,
                                                  unsigned stride) {
  std::vector<TacAddr const*> params;
  for (size_t k = 0; k < types.size(); ++k) params.push_back(StackOf(types[k], unsigned(k) * stride));
  // Counting down emits the last parameter first: three parameters with stride 4 lie at 0, 4 and
  // 8, and their lines come out for 8, 4, 0.
  for (size_t k = params.size(); k-- > 0;) Add(TacOpcode::GetParam, nullptr, nullptr, params[k]);
  return params;
}

void TacBuilder::Leave(TacAddr const* result) { Add(TacOpcode::Leave, result, nullptr, nullptr); }

Ref<CodeModule> TacBuilder::Generate(CGIA32Options const& options) {
  CGIA32 generator;
  return Generate(generator, options);
}

Ref<CodeModule> TacBuilder::Generate(CGIA32& generator, CGIA32Options const& options) {
  // Options, intrinsic names and the delegate must be set before the run. Errors go to this
  // builder's mDelegate, where a test can read them after a null result.
  generator.Configure(options, IntrinsicFunctionNames());
  generator.SetDelegate(&mDelegate);
  return generator.Generate(string("unit"), &mBlock, mTables);
}
