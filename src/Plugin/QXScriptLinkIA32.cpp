// QXScriptLinkIA32: IA-32 patch arithmetic and list callers.
#include "Plugin/QXScriptLinkIA32.h"

#include "Compiler/BackEnds/IA-32/IA32OpWriter.h"
#include "Universal/assertToDebugStr.h"

namespace {

// An encoder appending to a function block.
class BlockOpWriter : public IA32OpWriter {
 public:
  explicit BlockOpWriter(FunctionBlock* block) : mBlock(block) {}
  void ia32_Write8(int value) override { mBlock->Append8((uint32_t)value & 0xFF); }
  void ia32_Write16(int value) override { mBlock->Append16((uint32_t)value & 0xFFFF); }
  void ia32_Write32(int value) override { mBlock->Append32((uint32_t)value); }

 private:
  FunctionBlock* mBlock;
};

enum { kEBP = 5, kESP = 4 };

}  // namespace

void QXScriptLinkIA32::GenerateListCaller(string const& name, StringMap<string>& list) {
  QX_ASSERT_AT(mSrc, __FILE__, __LINE__, "mSrc");
  FunctionBlock* block = mSrc->MakeFunctionBlock();
  block->mName = name;
  BlockOpWriter w(block);
  // push ebp; mov ebp, esp; sub esp, 8: a frame for the handler search's
  // walk, and ESP 16-byte aligned at each call.
  w.ia32_push(kEBP);
  w.ia32_mov(kModRegister, kEBP, kESP);
  w.ia32_sub_imm32(kModRegister, kESP, 8);
  StringMapIterator<string>* it = list.NewIterator();
  string function;
  while (it->Next(function)) {
    block->MarkImport(Import::kImportIA32Call, function, 1);
    w.ia32_call_disp32(0);
  }
  delete it;
  // mov esp, ebp; pop ebp; ret
  w.ia32_mov(kModRegister, kESP, kEBP);
  w.ia32_pop(kEBP);
  w.ia32_ret_near();
  mSrc->AddFunction(block);
}

void QXScriptLinkIA32::ResolveLocalJump(unsigned long site, unsigned long target) {
  QX_ASSERT_AT(mCode, __FILE__, __LINE__, "mCode");
  mCode->Set32((unsigned int)site, (uint32_t)(target - site - 4));
}

void QXScriptLinkIA32::ResolveExternalJump(Import& record, unsigned long address) {
  ResolveLocalJump(record.mOffset, address - (unsigned long)(uintptr_t)mCode->Buffer());
}

void QXScriptLinkIA32::PatchGlobalReference(Import& record, unsigned long value) {
  switch (record.mType) {
    case Import::kImportIA32Call:
    case Import::kImportDataAddress:
    case Import::kImportCodeAddress:
    case Import::kImportStringAddress:
      break;
    default:
      QX_ASSERT_AT(false, __FILE__, __LINE__, "0");
  }
  mCode->Set32(record.mOffset, mCode->Get32(record.mOffset) + (uint32_t)value);
}
