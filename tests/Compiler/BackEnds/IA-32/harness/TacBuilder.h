// TacBuilder: hand-made TAC functions for the code generator tests. It owns
// the operands, the TAC block and the local tables it makes, and runs the
// IA-32 generator over the result. A live SrcContext supplies the shared
// operands (nilTacAddr, gTacZero, ...), so one must exist while it is used.
#pragma once

#include <memory>
#include <vector>

#include "Compiler/BackEnds/IA-32/CGIA32.h"
#include "Compiler/CompilerDelegate.h"
#include "Compiler/InterRep.h"
#include "Compiler/SmartRef.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"

// Collects every compile error the generator reports.
class RecordingDelegate : public CompilerDelegate {
 public:
  void CompilerError(CompileError error) override { mErrors.push_back(int(error.Type())); }
  std::vector<int> mErrors;
};

class TacBuilder {
 public:
  TacBuilder();
  ~TacBuilder();

  // Operands. Stack variables by frame offset, object fields by field
  // offset, statics by link name.
  TacAddr const* Stack(SimpleDataType type, unsigned int offset);
  TacAddr const* Field(SimpleDataType type, unsigned int offset);
  TacAddr const* Static(SimpleDataType type, char const* linkName);
  TacAddr const* StackOf(IRDataType const& type, unsigned int offset);
  TacAddr const* StaticOf(IRDataType const& type, char const* linkName);
  TacAddr const* Int(long value);
  TacAddr const* Const(SimpleDataType type, long long value);
  TacAddr const* Dbl(double value);
  TacAddr const* Sgl(float value);
  TacAddr const* Str(char const* text);
  TacAddr const* Label();  // a fresh label id
  IRDataType StructType(unsigned int size);

  // Lines; the source line grows by one per line unless given.
  void Add(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result);
  void Add(TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result,
           unsigned int line);
  // Enter with a method table of frameBytes of locals (-1: no table).
  void Enter(char const* name, long frameBytes);
  // The parameters of the function just entered: stack variables stride
  // bytes apart from offset 0, and their GetParam lines (the last first).
  std::vector<TacAddr const*> Parameters(std::vector<IRDataType> const& types, unsigned stride);
  void Leave(TacAddr const* result);

  // Runs a generator configured with the intrinsic link names; null on
  // error or cancel.
  Ref<CodeModule> Generate(CGIA32Options const& options = CGIA32Options());
  Ref<CodeModule> Generate(CGIA32& generator, CGIA32Options const& options);

  RecordingDelegate mDelegate;
  TacBlock mBlock;
  Ref<LocalSymbolTableList> mTables;

 private:
  TacAddr const* Keep(TacAddr* addr);
  std::vector<std::unique_ptr<TacAddr>> mAddrs;
  std::vector<std::unique_ptr<StructureSymbol>> mStructs;
  long mNextLabel = 1000;
  unsigned int mLine = 1;
};
