// TestLinker: layout, fix-up resolution and the callee-saved register thunk.
#include "harness/TestLinker.h"

#include <sys/mman.h>

#include <cstring>

// Loads a generated CodeModule into memory and calls its functions. Link places the globals,
// copies the code into a mapped block, patches the fix-ups and finally makes the block executable;
// Function and Global then look up addresses. Names registered beforehand take precedence over the
// module's own. CallChecked goes through an assembly thunk that reports in the global
// qx_thunk_state, so checked calls must not nest or run in parallel. Unmapping the block here ends
// the life of every function pointer taken from it.
TestLinker::~TestLinker() {
  if (mCode) munmap(mCode, mCodeSize);
}

// Searches registered symbols, then functions, then globals, and leaves *address untouched when
// the name is unknown. Cutting the pointer to 32 bits loses nothing in a 32-bit process.
bool TestLinker::Resolve(std::string const& name, uint32_t* address) const {
  auto s = mSymbols.find(name);
  if (s != mSymbols.end()) {
    *address = uint32_t(reinterpret_cast<uintptr_t>(s->second));
    return true;
  }
  auto f = mFunctions.find(name);
  if (f != mFunctions.end()) {
    *address = uint32_t(reinterpret_cast<uintptr_t>(mCode + f->second));
    return true;
  }
  auto g = mGlobals.find(name);
  if (g != mGlobals.end()) {
    *address = uint32_t(reinterpret_cast<uintptr_t>(g->second));
    return true;
  }
  return false;
}

bool TestLinker::Link(CodeModule& module) {
  // Globals: one zeroed area, each item 8-byte aligned.
  size_t globalBytes = 0;
  std::vector<std::pair<std::string, size_t>> layout;
  StringMapIterator<unsigned int>* it = module.mGlobals.NewIterator();
  unsigned int size = 0;
  while (it->Next(size)) {
    std::string name(it->Key().CString());
    layout.emplace_back(name, globalBytes);
    // Rounds up to a multiple of 8: a 12-byte global takes 16.
    globalBytes += (size + 7) / 8 * 8;
  }
  delete it;
  mGlobalData.assign(globalBytes / 8 + 1, 0);
  // Addresses can be given out only now, since the storage is allocated after the total size is
  // known. A global that is also a registered symbol gets no entry, so the registered address is
  // used.
  for (auto& item : layout)
    if (!mSymbols.count(item.first))
      mGlobals[item.first] = reinterpret_cast<unsigned char*>(mGlobalData.data()) + item.second;

  size_t total = 0;
  std::vector<size_t> starts;
  for (unsigned long i = 0; i < module.mFunctions.size(); ++i) {
    starts.push_back(total);
    total += (module.mFunctions[i]->Length() + 15) / 16 * 16;
  }
  // mmap refuses a length of zero, so a module without code still gets 16 bytes.
  mCodeSize = total ? total : 16;
  void* block = mmap(nullptr, mCodeSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    mError = "mmap failed";
    return false;
  }
  mCode = static_cast<unsigned char*>(block);
  // 0xCC is the int3 instruction, so a jump into the padding between functions traps at once.
  memset(mCode, 0xCC, mCodeSize);
  // All functions are copied and named before any fix-up is resolved, because a function may call
  // one that comes later.
  for (unsigned long i = 0; i < module.mFunctions.size(); ++i) {
    FunctionBlock* f = module.mFunctions[i];
    if (f->Length()) memcpy(mCode + starts[i], f->Buffer(), f->Length());
    mFunctions[std::string(f->mName.CString())] = uint32_t(starts[i]);
  }
  for (unsigned long i = 0; i < module.mFunctions.size(); ++i) {
    FunctionBlock* f = module.mFunctions[i];
    for (unsigned long k = 0; k < f->mImports.size(); ++k) {
      Import const& imp = f->mImports[k];
      unsigned char* field = mCode + starts[i] + imp.mOffset;
      if (imp.mOffset + 4 > f->Length()) {
        mError = "fix-up outside its function";
        return false;
      }
      std::string name(imp.mName.CString(), imp.mName.Length());
      uint32_t target = 0;
      uint32_t value;
      memcpy(&value, field, 4);
      if (imp.mType == Import::kImportStringAddress) {
        // For a string import the name doubles as the text. If no symbol has that name, the text
        // is kept in mLiterals and its address is used, so stored strings must not move as more
        // are added.
        if (!Resolve(name, &target)) {
          mLiterals.push_back(name);
          target = uint32_t(reinterpret_cast<uintptr_t>(mLiterals.back().c_str()));
        }
      } else if (!Resolve(name, &target)) {
        mError = "unresolved " + name;
        return false;
      }
      // A call field holds the distance from the end of the field: with the field at 0x1000 and
      // the target at 0x1100 it becomes 0xFC. The address kinds add to what the field already
      // holds, so an offset of 8 stored there gives target + 8.
      switch (imp.mType) {
        case Import::kImportIA32Call:
          value = target - uint32_t(reinterpret_cast<uintptr_t>(field) + 4);
          break;
        case Import::kImportDataAddress:
        case Import::kImportCodeAddress:
        case Import::kImportStringAddress:
          value += target;
          break;
        default:
          mError = "unexpected fix-up kind";
          return false;
      }
      memcpy(field, &value, 4);
    }
  }
  // The block loses write access here, so all patching has to be finished.
  if (mprotect(mCode, mCodeSize, PROT_READ | PROT_EXEC) != 0) {
    mError = "mprotect failed";
    return false;
  }
  return true;
}

void* TestLinker::Function(std::string const& name) const {
  auto f = mFunctions.find(name);
  return f == mFunctions.end() ? nullptr : mCode + f->second;
}

void* TestLinker::Global(std::string const& name) const {
  auto s = mSymbols.find(name);
  if (s != mSymbols.end()) return s->second;
  auto g = mGlobals.find(name);
  return g == mGlobals.end() ? nullptr : g->second;
}

// ---- the thunk ----

// Shared with the assembly below: [0] the thunk's EBP, [1] ESP before the
// arguments were pushed, [2] the function, [3..6] EBX ESI EDI EBP after the
// call, [7] EDX, [8] EAX, [9] ESP after the call. Used, so that a link-time
// optimiser that sees no C++ reference keeps it under its name.
extern "C" __attribute__((visibility("hidden"))) uint32_t qx_thunk_state[10];
__attribute__((used)) uint32_t qx_thunk_state[10];

extern "C" void qx_call_checked(void* fn, uint32_t const* args, uint32_t count);

// Patterns that no generated code produces by accident.
#define QX_PATTERN_EBX 0x1B1B1B1B
#define QX_PATTERN_ESI 0x5151A5A5
#define QX_PATTERN_EDI 0xD1D1C3C3
#define QX_PATTERN_EBP 0xB0B0E7E7
// Two steps are needed: the outer macro expands its argument before the inner one quotes it. With
// one step the assembly would contain the name QX_PATTERN_EBX instead of its number.
#define QX_STR2(x) #x
#define QX_STR(x) QX_STR2(x)

// Pushes the arguments last first, with ESP adjusted beforehand so that it is a multiple of 16 at
// the call: from 0x1FF4 with three arguments it starts at 0x1FEC and reaches 0x1FE0. The call and
// pop pairs find qx_thunk_state relative to the code. After the call no register is relied on: EAX
// is saved on the stack, the state is located afresh, and EBP comes back from slot 0. ESP is then
// rebuilt from EBP, so the thunk returns properly whether or not the callee removed its arguments.
asm(R"(
  .text
  .p2align 4
  .globl qx_call_checked
  .hidden qx_call_checked
  .type qx_call_checked, @function
qx_call_checked:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  call 0f
0:
  popl %ebx
  leal qx_thunk_state-0b(%ebx), %ebx
  movl %ebp, 0(%ebx)
  movl 8(%ebp), %eax
  movl %eax, 8(%ebx)
  movl 16(%ebp), %ecx
  movl 12(%ebp), %edx
  movl %ecx, %eax
  shll $2, %eax
  movl %esp, %esi
  subl %eax, %esi
  andl $-16, %esi
  addl %eax, %esi
  movl %esi, %esp
  movl %esp, 4(%ebx)
  testl %ecx, %ecx
  jz 2f
1:
  pushl -4(%edx,%ecx,4)
  decl %ecx
  jnz 1b
2:
  movl 8(%ebx), %eax
  movl $)" QX_STR(QX_PATTERN_EBX) R"(, %ebx
  movl $)" QX_STR(QX_PATTERN_ESI) R"(, %esi
  movl $)" QX_STR(QX_PATTERN_EDI) R"(, %edi
  movl $)" QX_STR(QX_PATTERN_EBP) R"(, %ebp
  call *%eax
  pushl %eax
  call 3f
3:
  popl %eax
  leal qx_thunk_state-3b(%eax), %eax
  movl %ebx, 12(%eax)
  movl %esi, 16(%eax)
  movl %edi, 20(%eax)
  movl %ebp, 24(%eax)
  movl %edx, 28(%eax)
  popl %ecx
  movl %ecx, 32(%eax)
  movl %esp, 36(%eax)
  movl 0(%eax), %ebp
  leal -12(%ebp), %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
  .size qx_call_checked, .-qx_call_checked
)");

CheckedCall CallChecked(void* fn, std::vector<uint32_t> const& args) {
  // An empty vector may give a null pointer here; the thunk tests the count first and then reads
  // no argument.
  qx_call_checked(fn, args.data(), uint32_t(args.size()));
  CheckedCall r;
  r.eax = qx_thunk_state[8];
  r.edx = qx_thunk_state[7];
  r.calleeSavedIntact = qx_thunk_state[3] == QX_PATTERN_EBX && qx_thunk_state[4] == QX_PATTERN_ESI &&
                        qx_thunk_state[5] == QX_PATTERN_EDI && qx_thunk_state[6] == QX_PATTERN_EBP;
  uint32_t beforeArgs = qx_thunk_state[1];
  uint32_t afterCall = qx_thunk_state[9];
  // Compares ESP after the call with ESP once the arguments were pushed. With three arguments and
  // 0x1FEC before them, 0x1FE0 afterwards gives 0 (the caller cleans up) and 0x1FEC gives 12 (the
  // callee did).
  r.argumentBytesPopped = afterCall - (beforeArgs - 4 * uint32_t(args.size()));
  return r;
}
