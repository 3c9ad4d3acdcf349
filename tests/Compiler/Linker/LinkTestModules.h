// Hand-built IA-32 modules for the linker tests: functions written byte by
// byte with the fix-up records a code generator would leave.
#pragma once

#include <cstdint>

#include "Compiler/BackEnds/codestorage.h"

inline Ref<CodeModule> NewIA32Module() {
  Ref<CodeModule> m;
  m.BindNewObject(new CodeModule());
  m->mProcessorFamily = CodeModule::kFamilyIA32;
  return m;
}

// Appends one function to a module as it is written; cdecl, EBP frame.
class FunctionWriter {
 public:
  FunctionWriter(Ref<CodeModule> module, char const* name) : mModule(module) {
    mBlock = module->MakeFunctionBlock();
    mBlock->mName = string(name);
  }
  ~FunctionWriter() { mModule->AddFunction(mBlock); }

  FunctionWriter& Bytes(std::initializer_list<int> bytes) {
    for (int b : bytes) mBlock->Append8(uint32_t(b));
    return *this;
  }
  FunctionWriter& Prolog() { return Bytes({0x55, 0x89, 0xE5}); }
  FunctionWriter& Epilog() { return Bytes({0x89, 0xEC, 0x5D, 0xC3}); }
  FunctionWriter& Call(char const* name, char const* library = "") {
    mBlock->MarkImport(Import::kImportIA32Call, string(name), string(library), 1);
    Bytes({0xE8});
    mBlock->Append32(0);
    return *this;
  }
  // mov eax, [name + addend]
  FunctionWriter& LoadGlobal(char const* name, uint32_t addend = 0) { return Abs(0xA1, name, addend); }
  // mov [name], eax
  FunctionWriter& StoreGlobal(char const* name) { return Abs(0xA3, name, 0); }
  // inc dword [name]
  FunctionWriter& IncGlobal(char const* name) {
    Bytes({0xFF});
    return Abs(0x05, name, 0);
  }
  FunctionWriter& PushEax() { return Bytes({0x50}); }
  FunctionWriter& PushImm(uint32_t v) {
    Bytes({0x68});
    mBlock->Append32(v);
    return *this;
  }
  FunctionWriter& PushLiteral(char const* text) { return PushFixup(Import::kImportStringAddress, text); }
  FunctionWriter& PushFunctionAddress(char const* name, char const* library = "") {
    mBlock->MarkImport(Import::kImportCodeAddress, string(name), string(library), 1);
    return PushImm(0);
  }
  FunctionWriter& DropArgs(int bytes) { return Bytes({0x83, 0xC4, bytes}); }
  FunctionWriter& Ret() { return Bytes({0xC3}); }

  FunctionBlock* Block() { return mBlock; }

 private:
  FunctionWriter& Abs(int opcode, char const* name, uint32_t addend) {
    mBlock->MarkImport(Import::kImportDataAddress, string(name), 1);
    Bytes({opcode});
    mBlock->Append32(addend);
    return *this;
  }
  FunctionWriter& PushFixup(Import::Type type, char const* name) {
    // MarkImport refuses empty names; an empty literal is recorded directly.
    mBlock->mImports.push_back(Import(type, string(name), mBlock->Length() + 1));
    return PushImm(0);
  }

  Ref<CodeModule> mModule;
  FunctionBlock* mBlock;
};
