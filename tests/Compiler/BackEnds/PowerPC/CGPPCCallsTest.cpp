// PowerPC calls read back through the disassembler and the fix-up records:
// where each argument lands (argument registers, floating registers, the
// outgoing parameter area), the branch and its kind-0 fix-up, the reload of
// r2, the result's register, method-table and pointer calls under both
// linkage models, function pointers, and what the register cache keeps
// across a call; and calls between script functions run under qemu-ppc.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CodeListing.h"
#include "Compiler/Intrinsics.h"
#include "harness/GeneratedCodeTest.h"
#include "harness/PPCRun.h"

namespace {

using Op = TacOpcode;
using Patterns = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

std::string Text(string const& s) { return static_cast<char const*>(s.CString()); }

class CGPPCCalls : public TacTest {
 protected:
  // Generates f (whose lines the builder holds after Enter) and lists it.
  CodeListing Listing(TacBuilder& t, CGPPCOptions const& options = CGPPCOptions()) {
    t.Leave(nullptr);
    return CodeListing::Generated(t, "f", &mModule, options);
  }
  FunctionBlock* F() {
    for (unsigned long i = 0; mModule && i < mModule->mFunctions.size(); ++i)
      if (mModule->mFunctions[i]->mName == string("f")) return mModule->mFunctions[i];
    return nullptr;
  }
  // The fix-ups of f of one kind.
  std::vector<Import> Imports(Import::Type kind) {
    std::vector<Import> found;
    FunctionBlock* f = F();
    for (unsigned long i = 0; f && i < f->mImports.size(); ++i)
      if (f->mImports[i].mType == kind) found.push_back(f->mImports[i]);
    return found;
  }
  // The instruction a fix-up marks.
  static std::string At(CodeListing const& l, Import const& import) {
    unsigned index = import.mOffset / 4;
    return index < l.Lines().size() ? l.Lines()[index] : std::string("(past the end)");
  }
  Ref<CodeModule> mModule;
};

struct ArgumentCase {
  char const* name;
  std::vector<SimpleDataType> arguments;  // stack variables, 8 bytes apart from offset 0
  bool structureResult;
  Patterns expected;  // in this order, consecutive
  unsigned parameterArea;
};

// Locals start at 24 + the parameter area; argument k is the stack variable
// at storage offset 8k.
TEST_F(CGPPCCalls, ArgumentsGoToRegistersAndTheParameterArea) {
  using T = std::vector<SimpleDataType>;
  T tenInts(10, kSInt32Type);
  T sevenIntsAndInt64(7, kSInt32Type);
  sevenIntsAndInt64.push_back(kSInt64Type);
  T fourteenDoubles(14, kDoubleType);
  T thirteenDoublesAndSingle(13, kDoubleType);
  thirteenDoublesAndSingle.push_back(kSingleType);
  T fiveInt64s(5, kSInt64Type);
  std::vector<ArgumentCase> const cases = {
      // The Double takes block bytes 4 to 11: the second Int32 is word 3.
      {"int double int", {kSInt32Type, kDoubleType, kSInt32Type}, false,
       {"lwz r3,56(r1)", "lfd f1,64(r1)", "lwz r6,72(r1)", "bl *"}, 32},
      {"ten ints", tenInts, false,
       {"lwz r10,120(r1)", "lwz %t,128(r1)", "stw %t,56(r1)", "lwz %u,136(r1)", "stw %u,60(r1)",
        "bl *"},
       40},
      {"Int64 at word 7", sevenIntsAndInt64, false,
       {"lwz r9,108(r1)", "lwz r10,116(r1)", "lwz %l,120(r1)", "stw %l,56(r1)", "bl *"}, 36},
      {"Int64 beyond the registers", fiveInt64s, false,
       {"lwz r9,88(r1)", "lwz r10,92(r1)", "lwz %h,96(r1)", "lwz %l,100(r1)", "stw %h,56(r1)",
        "stw %l,60(r1)", "bl *"},
       40},
      {"structure result", {kSInt32Type}, true,
       {"addi r3,r1,64", "lwz r4,56(r1)", "bl *", "lwz r2,20(r1)"}, 32},
      {"14th Double", fourteenDoubles, false,
       {"lfd f13,232(r1)", "lfd %t,240(r1)", "stfd %t,128(r1)", "bl *"}, 112},
      // The layout: a Single keeps its 4-byte slot.
      {"Single after 13 Doubles", thirteenDoublesAndSingle, false,
       {"lfd f13,228(r1)", "lfs %t,236(r1)", "frsp f0,%t", "stfs f0,128(r1)", "bl *"}, 108},
  };
  for (ArgumentCase const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 160);
    for (size_t k = 0; k < c.arguments.size(); ++k)
      t.Add(Op::PutParam, t.Stack(c.arguments[k], unsigned(8 * k)), nullptr, nullptr);
    TacAddr const* result = c.structureResult ? t.StackOf(t.StructType(12), 8) : nullptr;
    t.Add(Op::Call, t.Str("callee"), nullptr, result);
    CodeListing l = Listing(t);
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.expected)) << l.Text();
    EXPECT_EQ(F()->mDebugWord, 24 + c.parameterArea) << "the locals' offset from r1";
    if (c.structureResult) {
      EXPECT_EQ(l.Count("stw r3,*"), 0) << l.Text();
    }
  }
}

// A structure argument is copied word by word into the words it covers; a
// last partial word is built from the structure's own bytes.
TEST_F(CGPPCCalls, StructureArgumentsAreCopiedByWords) {
  struct Case {
    unsigned size;
    unsigned startWord;
    Patterns expected;
  };
  std::vector<Case> const cases = {
      {8, 0, {"addi %p,r1,56", "lwz r3,0(%p)", "lwz r4,4(%p)", "bl *"}},
      {6, 1, {"addi %p,r1,56", "lwz r4,0(%p)", "lhz r5,4(%p)", "slwi r5,r5,16", "bl *"}},
      {7, 0,
       {"lwz r3,0(%p)", "lhz r4,4(%p)", "slwi r4,r4,16", "lbz r0,6(%p)", "slwi r0,r0,8",
        "or r4,r4,r0"}},
      {5, 0, {"lwz r3,0(%p)", "lbz r4,4(%p)", "slwi r4,r4,24"}},
      // Words 7 to 9: r10, then the parameter area at 24 + 4 * 8.
      {12, 7, {"lwz r10,0(%p)", "lwz %t,4(%p)", "stw %t,56(r1)", "lwz %t,8(%p)", "stw %t,60(r1)"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.size);
    TacBuilder t;
    t.Enter("f", 64);
    for (unsigned k = 0; k < c.startWord; ++k)
      t.Add(Op::PutParam, t.Int(long(k)), nullptr, nullptr);
    t.Add(Op::PutParam, t.StackOf(t.StructType(c.size), 0), nullptr, nullptr);
    t.Add(Op::Call, t.Str("callee"), nullptr, nullptr);
    CodeListing l = Listing(t);
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.expected)) << l.Text();
  }
}

// The branch carries a kind-0 fix-up naming the callee and its library; r2
// comes back from its save slot; the function saves its link register; the
// result is taken from the register the convention gives its type.
TEST_F(CGPPCCalls, CallBranchReloadsR2AndStoresTheResult) {
  struct Case {
    SimpleDataType type;
    Patterns afterCall;
  };
  std::vector<Case> const cases = {
      {kSInt32Type, {"bl *", "lwz r2,20(r1)", "stw r3,56(r1)"}},
      {kUInt8Type, {"bl *", "lwz r2,20(r1)", "stb r3,56(r1)"}},
      {kSInt64Type, {"bl *", "lwz r2,20(r1)", "stw r3,56(r1)", "stw r4,60(r1)"}},
      {kDoubleType, {"bl *", "lwz r2,20(r1)", "stfd f1,56(r1)"}},
      {kSingleType, {"bl *", "lwz r2,20(r1)", "frsp %s,f1", "stfs %s,56(r1)"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    TacBuilder t;
    t.Enter("f", 8);
    t.Add(Op::Call, t.Str("callee"), t.Str("lib"), t.Stack(c.type, 0));
    CodeListing l = Listing(t);
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.afterCall)) << l.Text();
    EXPECT_TRUE(l.Has({"mflr r0", "stw r0,8(r1)"})) << l.Text();
    std::vector<Import> calls = Imports(Import::kImportPPCBranch);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Text(calls[0].mName), "callee");
    EXPECT_EQ(Text(calls[0].mSourceLibrary), "lib");
    EXPECT_EQ(At(l, calls[0]).compare(0, 3, "bl "), 0) << At(l, calls[0]);
  }
}

TEST_F(CGPPCCalls, IntrinsicsAreCalledByTheirLinkNames) {
  SimpleVector<string>& names = IntrinsicFunctionNames();
  struct Case {
    int number;
    unsigned parameterArea;
  };
  // Entries with variable argument lists get a parameter area of 104.
  for (Case c : {Case{kIntrinsicRuntimeLockString, 32}, Case{kIntrinsicCreateArray, 104},
                 Case{kIntrinsicRuntimeCreateStructureArray, 104}}) {
    SCOPED_TRACE(c.number);
    TacBuilder t;
    t.Enter("f", 8);
    t.Add(Op::PutParam, t.Stack(kStringType, 0), nullptr, nullptr);
    t.Add(Op::Intrinsic, IntrinsicTacAddr(c.number), nullptr, nullptr);
    CodeListing l = Listing(t);
    ASSERT_TRUE(l.Ok()) << l.Error();
    std::vector<Import> calls = Imports(Import::kImportPPCBranch);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Text(calls[0].mName), Text(names[c.number]));
    EXPECT_TRUE(l.Has({"lwz r3,*(r1)", "bl *", "lwz r2,20(r1)"})) << l.Text();
    EXPECT_EQ(F()->mDebugWord, 24 + c.parameterArea);
  }
}

// Method-table and pointer calls: the target in r12, then the glue under
// model 0 or the count register under model 1.
TEST_F(CGPPCCalls, VirtualAndPointerCallsGoThroughR12) {
  struct Case {
    char const* name;
    Op op;
    long slot;
    bool structureResult;
    uint32_t model;
    Patterns expected;
    unsigned parameterArea;
  };
  std::vector<Case> const cases = {
      {"slot 5", Op::CallVirtual, 5, false, 0,
       {"lwz r3,56(r1)", "lwz r12,0(r3)", "lwz r12,40(r12)", "bl *", "lwz r2,20(r1)"}, 32},
      {"slot 5, model 1", Op::CallVirtual, 5, false, 1,
       {"lwz r12,0(r3)", "lwz r12,40(r12)", "mtctr r12", "bctrl", "lwz r2,20(r1)"}, 32},
      // The object follows the structure result's address.
      {"structure result", Op::CallVirtual, 2, true, 0,
       {"addi r3,r1,*", "lwz r4,56(r1)", "lwz r12,0(r4)", "lwz r12,16(r12)", "bl *"}, 32},
      // A slot beyond a 16-bit displacement: 40000 = 0x10000 - 25536.
      {"slot 5000", Op::CallVirtual, 5000, false, 0,
       {"lwz r12,0(r3)", "addis r12,r12,1", "lwz r12,-25536(r12)", "bl *"}, 32},
      {"pointer", Op::CallPtr, 0, false, 0, {"lwz r3,56(r1)", "lwz r12,64(r1)", "bl *"}, 32},
      {"pointer, model 1", Op::CallPtr, 0, false, 1,
       {"lwz r12,64(r1)", "mtctr r12", "bctrl", "lwz r2,20(r1)"}, 32},
      {"pointer, variable arguments", Op::CallPtrVarargs, 0, false, 0,
       {"lwz r3,128(r1)", "lwz r12,136(r1)", "bl *"}, 104},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 40);
    t.Add(Op::PutParam, t.Stack(kObjectType, 0), nullptr, nullptr);
    TacAddr const* result = c.structureResult ? t.StackOf(t.StructType(8), 16) : nullptr;
    TacAddr const* target = c.op == Op::CallVirtual ? t.Int(c.slot) : t.Stack(kPtrType, 8);
    t.Add(c.op, target, nullptr, result);
    CGPPCOptions options;
    options.mLinkageModel = c.model;
    CodeListing l = Listing(t, options);
    ASSERT_TRUE(l.Ok()) << l.Error();
    EXPECT_TRUE(l.Has(c.expected)) << l.Text();
    std::vector<Import> calls = Imports(Import::kImportPPCBranch);
    if (c.model == 0) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(Text(calls[0].mName), "%__ptr_glue");
      EXPECT_EQ(At(l, calls[0]).compare(0, 3, "bl "), 0) << At(l, calls[0]);
    } else {
      EXPECT_TRUE(calls.empty());
    }
    EXPECT_EQ(F()->mDebugWord, 24 + c.parameterArea);
  }
}

TEST_F(CGPPCCalls, VirtualCallOnANonObjectIsACompileError) {
  TacBuilder t;
  t.Enter("f", 8);
  t.Add(Op::PutParam, t.Stack(kSInt32Type, 0), nullptr, nullptr);
  t.Add(Op::CallVirtual, t.Int(1), nullptr, nullptr);
  t.Leave(nullptr);
  EXPECT_FALSE(GeneratePPC(t));
  EXPECT_EQ(t.mDelegate.mErrors, std::vector<int>{int(kTypeMismatchError)});
}

// A function pointer by linkage model: every instruction that receives part
// of the address carries its fix-up with the function's name and library.
TEST_F(CGPPCCalls, FunctionPointersByLinkageModel) {
  struct Marked {
    Import::Type kind;
    char const* instruction;  // pattern of the marked instruction
  };
  struct Case {
    char const* name;
    uint32_t model;
    bool longOffsets;
    std::vector<Marked> marks;
  };
  std::vector<Case> const cases = {
      {"model 0", 0, false, {{Import::kImportCodeAddressLow, "addi %r,r2,0"}}},
      {"model 0, long offsets", 0, true,
       {{Import::kImportCodeAddressHigh, "lis %r,0"},
        {Import::kImportCodeAddressLow, "ori %r,%r,0"},
        {Import::kImportCodeAddressBase, "add %r,r2,%r"}}},
      {"model 1", 1, false,
       {{Import::kImportCodeAddressHigh, "lis %r,0"}, {Import::kImportCodeAddressLow, "ori %r,%r,0"}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 8);
    t.Add(Op::FuncPtr, t.Str("target"), t.Str("lib"), t.Stack(kPtrType, 0));
    CGPPCOptions options;
    options.mLinkageModel = c.model;
    options.mLongFunctionPointerOffsets = c.longOffsets;
    CodeListing l = Listing(t, options);
    ASSERT_TRUE(l.Ok()) << l.Error();
    Patterns sequence;
    for (Marked const& m : c.marks) sequence.push_back(m.instruction);
    sequence.push_back("stw %r,56(r1)");
    EXPECT_TRUE(l.Has(sequence)) << l.Text();
    std::map<std::string, std::string> bound;
    for (Marked const& m : c.marks) {
      std::vector<Import> found = Imports(m.kind);
      ASSERT_EQ(found.size(), 1u) << m.instruction;
      EXPECT_EQ(Text(found[0].mName), "target");
      EXPECT_EQ(Text(found[0].mSourceLibrary), "lib");
      EXPECT_TRUE(MatchInstruction(m.instruction, At(l, found[0]), &bound)) << At(l, found[0]);
    }
    size_t addressFixups = Imports(Import::kImportCodeAddressLow).size() +
                           Imports(Import::kImportCodeAddressHigh).size() +
                           Imports(Import::kImportCodeAddressBase).size();
    EXPECT_EQ(addressFixups, c.marks.size());
  }
}

// A stack variable cached in a non-volatile register survives a call unless
// the callee may write it: its address, or that of a structure holding it,
// was taken before in the function, or the structure is the call's result.
TEST_F(CGPPCCalls, VariablesTheCalleeMayWriteAreReloaded) {
  enum Exposure { kNone, kOwnAddress, kStructureAddress, kStructureResult };
  struct Case {
    char const* name;
    Exposure exposure;
  };
  for (Case c : {Case{"untouched", kNone}, Case{"its address taken", kOwnAddress},
                 Case{"its structure's address taken", kStructureAddress},
                 Case{"its structure the result", kStructureResult}}) {
    SCOPED_TRACE(c.name);
    TacBuilder t;
    t.Enter("f", 32);
    // x is the second word of the structure s.
    TacAddr const* s = t.StackOf(t.StructType(8), 0);
    TacAddr const* x = t.Stack(kSInt32Type, 4);
    t.Add(Op::Store, t.Int(40000), nullptr, x);
    if (c.exposure == kOwnAddress) t.Add(Op::Varptr, x, nullptr, t.Stack(kPtrType, 8));
    if (c.exposure == kStructureAddress) t.Add(Op::Varptr, s, nullptr, t.Stack(kPtrType, 8));
    t.Add(Op::Call, t.Str("g"), nullptr, c.exposure == kStructureResult ? s : nullptr);
    t.Add(Op::Store, x, nullptr, t.Stack(kSInt32Type, 12));
    // A later call may still write through an address taken before; a
    // structure result is written by its own call only.
    t.Add(Op::Call, t.Str("g"), nullptr, nullptr);
    t.Add(Op::Store, x, nullptr, t.Stack(kSInt32Type, 16));
    CodeListing l = Listing(t);
    ASSERT_TRUE(l.Ok()) << l.Error();
    int reloads = c.exposure == kNone ? 0 : c.exposure == kStructureResult ? 1 : 2;
    EXPECT_EQ(l.Count("lwz *,60(r1)"), reloads) << l.Text();
  }
}

// ---- calls run under qemu-ppc

struct Argument {
  SimpleDataType type;
  long long value;  // integers; floating values are value / 4.0
  unsigned structureSize = 0;
};

uint64_t BigEndian(uint8_t const* p, unsigned n) {
  uint64_t v = 0;
  for (unsigned k = 0; k < n; ++k) v = v << 8 | p[k];
  return v;
}

// g passes constants (and a global structure) to f, whose parameters are
// stored into globals; every global then holds what g passed, whichever
// register or stack slot carried it.
TEST_F(CGPPCCalls, ArgumentBlocksArriveWhole) {
  using A = std::vector<Argument>;
  auto ints = [](int n) {
    A a;
    for (int k = 0; k < n; ++k) a.push_back({kSInt32Type, 0x10001LL * (k + 1) - 40000});
    return a;
  };
  auto doubles = [](int n) {
    A a;
    for (int k = 0; k < n; ++k) a.push_back({kDoubleType, 3 * k + 1});
    return a;
  };
  A intDoubleInt = {{kSInt32Type, -5}, {kDoubleType, 10}, {kSInt32Type, 70000}};
  A narrow = {{kSInt8Type, -3}, {kUInt16Type, 0xFEDC}, {kBooleanType, 1}, {kUInt8Type, 200}};
  A int64At7 = ints(7);
  int64At7.push_back({kSInt64Type, 0x0123456789ABCDEFLL});
  A int64s;
  for (unsigned k = 0; k < 5; ++k)
    int64s.push_back({kUInt64Type, (long long)((0x1111111122222222ULL << k) + k)});
  A fourteen = doubles(14);
  A singleLast = doubles(13);
  singleLast.push_back({kSingleType, 9});
  A singleAndInts = ints(9);
  for (Argument const& d : doubles(14)) singleAndInts.push_back(d);
  singleAndInts.push_back({kSingleType, -7});
  A structures = {{kSInt32Type, 1}, {kStructureType, 0, 6}, {kStructureType, 0, 3}};
  A structureAt7 = ints(7);
  structureAt7.push_back({kStructureType, 0, 12});
  structureAt7.push_back({kStructureType, 0, 7});
  std::vector<std::pair<char const*, A>> const cases = {
      {"int double int", intDoubleInt}, {"narrow", narrow},
      {"ten ints", ints(10)},           {"Int64 at word 7", int64At7},
      {"five Int64s", int64s},          {"14 doubles", fourteen},
      {"Single after 13 doubles", singleLast},
      {"Single after 14 doubles and 9 ints", singleAndInts},
      {"structures", structures},       {"structures from word 7", structureAt7},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.first);
    A const& args = c.second;
    TacBuilder t;
    std::vector<IRDataType> types;
    for (Argument const& a : args)
      types.push_back(a.type == kStructureType ? t.StructType(a.structureSize) : IRDataType(a.type));
    auto name = [](char const* stem, size_t k) { return std::string(stem) + std::to_string(k); };
    // f(p0, p1, ...): each parameter into the global out<k>.
    t.Enter("f", 512);
    std::vector<TacAddr const*> params = t.Parameters(types, 16);
    for (size_t k = 0; k < args.size(); ++k)
      t.Add(Op::Store, params[k], nullptr, t.StaticOf(types[k], name("out", k).c_str()));
    t.Leave(nullptr);
    t.Enter("g", 0);
    for (size_t k = 0; k < args.size(); ++k) {
      Argument const& a = args[k];
      TacAddr const* v;
      if (a.type == kStructureType) v = t.StaticOf(types[k], name("in", k).c_str());
      else if (a.type == kDoubleType) v = t.Dbl(double(a.value) / 4);
      else if (a.type == kSingleType) v = t.Sgl(float(a.value) / 4);
      else v = t.Const(a.type, a.value);
      t.Add(Op::PutParam, v, nullptr, nullptr);
    }
    t.Add(Op::Call, t.Str("f"), nullptr, nullptr);
    t.Leave(nullptr);

    Ref<CodeModule> module = GeneratePPC(t);
    ASSERT_TRUE(module);
    PPCCall call;
    for (size_t k = 0; k < args.size(); ++k) {
      if (args[k].type != kStructureType) continue;
      Bytes& in = call.named[name("in", k)];
      for (unsigned i = 0; i < args[k].structureSize; ++i) in.push_back(uint8_t(0xA0 + 16 * k + i));
    }
    PPCImage image;
    PPCResult r = RunFunction(*module.operator->(), "g", call, &image);
    ASSERT_TRUE(r.ok) << r.error;
    for (size_t k = 0; k < args.size(); ++k) {
      SCOPED_TRACE(k);
      Argument const& a = args[k];
      uint8_t const* out = &r.globals[image.globals[name("out", k)]];
      unsigned size = types[k].StorageSize();
      if (a.type == kStructureType) {
        EXPECT_EQ(Bytes(out, out + size), call.named[name("in", k)]);
      } else if (a.type == kDoubleType) {
        uint64_t bits = BigEndian(out, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        EXPECT_EQ(d, double(a.value) / 4);
      } else if (a.type == kSingleType) {
        uint32_t bits = uint32_t(BigEndian(out, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        EXPECT_EQ(f, float(a.value) / 4);
      } else {
        uint64_t mask = size == 8 ? ~0ULL : (1ULL << (8 * size)) - 1;
        EXPECT_EQ(BigEndian(out, size), uint64_t(a.value) & mask);
      }
    }
  }
}

// Under linkage model 1 a function pointer is the function's address, and
// pointer and method-table calls go through the count register: g calls
// f(self, n) = 3n + 1 through a pointer and through slot k of the method
// table that an object's first word points to.
TEST_F(CGPPCCalls, PointerAndMethodTableCallsRun) {
  for (long slot : {3L, 5000L}) {
    SCOPED_TRACE(slot);
    TacBuilder t;
    t.Enter("f", 16);
    // f(self, n)
    TacAddr const* n = t.Parameters({IRDataType(kObjectType), IRDataType(kSInt32Type)}, 4)[1];
    TacAddr const* r = t.Stack(kSInt32Type, 8);
    t.Add(Op::Mul, n, t.Int(3), r);
    t.Add(Op::Add, r, t.Int(1), r);
    t.Leave(r);

    t.Enter("g", 32);
    TacAddr const* object = t.Stack(kPtrType, 0);
    TacAddr const* table = t.Stack(kPtrType, 4);
    TacAddr const* function = t.Stack(kPtrType, 8);
    TacAddr const* self2 = t.Stack(kObjectType, 12);
    // The small globals first: the large table must not push them beyond
    // the 16-bit displacements from r2.
    TacAddr const* byPointer = t.Static(kSInt32Type, "byPointer");
    TacAddr const* byMethodTable = t.Static(kSInt32Type, "byMethodTable");
    t.Add(Op::Store, t.Int(0), nullptr, byPointer);
    t.Add(Op::Store, t.Int(0), nullptr, byMethodTable);
    t.Add(Op::Varptr, t.Static(kPtrType, "object"), nullptr, object);
    t.Add(Op::Varptr, t.StaticOf(t.StructType(unsigned(8 * slot + 8)), "table"), nullptr, table);
    t.Add(Op::FuncPtr, t.Str("f"), nullptr, function);
    t.Add(Op::Poke, function, t.Int(8 * slot), table);
    t.Add(Op::Poke, table, nullptr, object);
    t.Add(Op::Store, object, nullptr, self2);
    t.Add(Op::PutParam, self2, nullptr, nullptr);
    t.Add(Op::PutParam, t.Int(10), nullptr, nullptr);
    t.Add(Op::CallPtr, function, nullptr, byPointer);
    t.Add(Op::PutParam, self2, nullptr, nullptr);
    t.Add(Op::PutParam, t.Int(20), nullptr, nullptr);
    t.Add(Op::CallVirtual, t.Int(slot), nullptr, byMethodTable);
    t.Leave(nullptr);

    CGPPCOptions options;
    options.mLinkageModel = 1;
    Ref<CodeModule> module = GeneratePPC(t, options);
    ASSERT_TRUE(module);
    PPCImage image;
    PPCResult result = RunFunction(*module.operator->(), "g", PPCCall(), &image);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(BigEndian(&result.globals[image.globals["byPointer"]], 4), 31u);
    EXPECT_EQ(BigEndian(&result.globals[image.globals["byMethodTable"]], 4), 61u);
  }
}

}  // namespace
