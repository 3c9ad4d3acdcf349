// The IA-32 script linker: list callers, branch and absolute patches, the
// global data layout, literal bodies, resolution failures and page rights.
#include "Plugin/QXScriptLinkIA32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Compiler/Linker/LinkTestModules.h"

namespace {

// Plays both of the linker's partners: it answers for names outside the script from a map and
// collects the failure messages in order.
class MapDelegate : public QXScriptLinkerDelegate, public LinkerDelegate {
 public:
  // An unknown name and a name mapped to 0 both give 0; IsExternalName goes by presence in the map
  // and tells the two apart.
  unsigned long LookupFunctionAddress(string name) override {
    auto it = mNames.find(name.CString());
    return it == mNames.end() ? 0 : it->second;
  }
  bool IsExternalName(string name) override { return mNames.count(name.CString()) != 0; }
  void LinkerFailed(string message) override { mFailures.push_back(message.CString()); }
  std::map<std::string, unsigned long> mNames;
  std::vector<std::string> mFailures;
};

// One linker with its delegate, used for a single link. Failures pile up in the delegate, so a
// test that links a second module makes a second Linked.
struct Linked {
  QXScriptLinkIA32 linker;
  MapDelegate delegate;
  // The same object is handed over twice, once as the source of outside addresses and once as the
  // receiver of failures. The result is true when the linker did not cancel.
  bool Link(Ref<CodeModule> m) {
    linker.SetQXScriptDelegate(&delegate);
    linker.Link(m, Ref<DebuggerSymbols>(), &delegate);
    return !linker.LinkCancelled();
  }
  // Gives a function's offset from the start of the code, not its address; add CodeStart for that.
  // A missing name is recorded as a test failure and gives 0.
  unsigned long Entry(char const* name) {
    unsigned long v = 0;
    EXPECT_TRUE(linker.mEntrypoints.GetEntry(string(name), v)) << name;
    return v;
  }
  // Reads a 32-bit field of the finished code, after patching.
  uint32_t CodeWord(unsigned long offset) { return linker.GetCode()->Get32((unsigned)offset); }
  uintptr_t CodeStart() { return (uintptr_t)linker.GetCode()->Buffer(); }
  uintptr_t GlobalStart() { return (uintptr_t)linker.GetGlobalData()->Buffer(); }
};

// The rights of the mapping that holds address, as /proc/self/maps shows them.
std::string PageRights(void const* address) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  char line[512];
  std::string rights;
  while (maps && std::fgets(line, sizeof line, maps)) {
    unsigned long lo = 0, hi = 0;
    char perms[8] = {};
    // The upper bound in a maps line is exclusive. The width of 7 leaves room for the terminator
    // in perms. If no line covers the address, the result stays empty.
    if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) == 3 && (uintptr_t)address >= lo &&
        (uintptr_t)address < hi)
      rights = perms;
  }
  if (maps) std::fclose(maps);
  return rights;
}

}  // namespace

TEST(QXScriptLinkIA32, ListCallerIsAFramedCallPerEntry) {
  Ref<CodeModule> m = NewIA32Module();
  { FunctionWriter f(m, "% main"); f.Ret(); }
  { FunctionWriter f(m, "A.init"); f.Ret(); }
  { FunctionWriter f(m, "B.init"); f.Ret(); }
  // Each entry pairs a module name with the function to call for it; the generated caller must
  // call them in this order.
  m->mInitializers.AddEntry(string("A"), string("A.init"));
  m->mInitializers.AddEntry(string("B"), string("B.init"));
  Linked l;
  ASSERT_TRUE(l.Link(m));
  // The three functions written above hold indexes 0 to 2, so the linker's own two callers are
  // found at 3 and 4.
  FunctionBlock* init = m->mFunctions[3];
  ASSERT_STREQ(init->mName.CString(), "% initialize");
  // In order: push ebp; mov ebp, esp; sub esp, 8; two calls with empty displacement fields; mov
  // esp, ebp; pop ebp; ret. The block keeps its zero fields because the patches go into the linked
  // code.
  unsigned char const expected[] = {0x55, 0x8B, 0xEC, 0x81, 0xEC, 0x08, 0, 0, 0, 0xE8, 0, 0, 0, 0,
                                    0xE8, 0, 0, 0, 0, 0x8B, 0xE5, 0x5D, 0xC3};
  ASSERT_EQ(init->Length(), sizeof expected);
  EXPECT_EQ(std::memcmp(init->Buffer(), expected, sizeof expected), 0);
  ASSERT_EQ(init->mImports.size(), 2u);
  // The nine bytes of the prologue put the first call opcode at 9 and its field at 10; a call
  // takes five bytes, so the next field is at 15. With no entries, 9 bytes of prologue and 4 of
  // epilogue give the 13 checked below.
  EXPECT_EQ(init->mImports[0].mOffset, 10u);
  EXPECT_EQ(init->mImports[1].mOffset, 15u);
  EXPECT_EQ(m->mFunctions[4]->Length(), 13u);  // "% finalize": no entries

  // The patched calls reach the two initializers.
  unsigned long base = l.Entry("% initialize");
  // A call's displacement counts from the byte after its four-byte field, hence the 4 added to the
  // field's offset.
  EXPECT_EQ(base + 10 + 4 + (int32_t)l.CodeWord(base + 10), l.Entry("A.init"));
  EXPECT_EQ(base + 15 + 4 + (int32_t)l.CodeWord(base + 15), l.Entry("B.init"));
}

TEST(QXScriptLinkIA32, CallDisplacementsCountFromTheFieldsEnd) {
  Ref<CodeModule> m = NewIA32Module();
  {
    FunctionWriter f(m, "% main");
    // Sixteen one-byte nops put the first call opcode at 0x10 and so its field at 0x11.
    for (int i = 0; i < 16; ++i) f.Bytes({0x90});
    f.Call("Far");   // field 0x11
    f.Call("Next");  // field 0x16; Next starts at the field's end
  }
  { FunctionWriter f(m, "Next"); f.Call("% main").Ret(); }  // field 0x1B, backwards
  {
    FunctionWriter f(m, "Pad");
    // Next covers 0x1A to 0x1F, so these 0x20 bytes run from 0x20 to 0x3F and Far starts at 0x40.
    // The functions are laid out in the order written, with no padding between them.
    for (int i = 0; i < 0x20; ++i) f.Bytes({0x90});
  }
  { FunctionWriter f(m, "Far"); f.Ret(); }
  Linked l;
  ASSERT_TRUE(l.Link(m));
  ASSERT_EQ(l.Entry("Far"), 0x40u);
  // Far at 0x40 less the field's end at 0x15 is 0x2B. The second field ends at 0x1A, where Next
  // starts, which gives 0; the third ends at 0x1F and goes back to 0, which gives -0x1F.
  EXPECT_EQ(l.CodeWord(0x11), 0x2Bu);
  EXPECT_EQ(l.CodeWord(0x16), 0u);
  EXPECT_EQ((int32_t)l.CodeWord(0x1B), -0x1F);
}

TEST(QXScriptLinkIA32, ExternalCallsAndCodePointersUseTheDelegate) {
  Ref<CodeModule> m = NewIA32Module();
  {
    FunctionWriter f(m, "% main");
    f.Call("Runtime").PushFunctionAddress("Runtime").PushFunctionAddress("Helper").Ret();
  }
  { FunctionWriter f(m, "Helper"); f.Ret(); }
  Linked l;
  l.delegate.mNames["Runtime"] = 0x12345678;
  ASSERT_TRUE(l.Link(m));
  // The call opcode is at 0 and its field ends at 5, so start plus 5 plus displacement must be the
  // outside address. The unsigned sum wraps when the target lies below the code.
  EXPECT_EQ(l.CodeStart() + 5 + l.CodeWord(1), 0x12345678u);
  EXPECT_EQ(l.CodeWord(6), 0x12345678u);
  // A pushed function address is absolute, unlike a call's displacement, so a script function's
  // offset is added to the start of the code.
  EXPECT_EQ(l.CodeWord(11), l.CodeStart() + l.Entry("Helper"));

  // A call into a library never lands on the script's function of that name.
  Ref<CodeModule> lib = NewIA32Module();
  { FunctionWriter f(lib, "% main"); f.Call("Helper", "somelib").Ret(); }
  { FunctionWriter f(lib, "Helper"); f.Ret(); }
  Linked fails;
  EXPECT_FALSE(fails.Link(lib));
  ASSERT_EQ(fails.delegate.mFailures.size(), 1u);
  EXPECT_EQ(fails.delegate.mFailures[0], "Linker failed with error #2 Helper");
  // A failed link leaves no code block behind.
  EXPECT_FALSE(fails.linker.GetCode());
}

TEST(QXScriptLinkIA32, ResolutionFailuresNameWhatIsMissing) {
  // Each build function writes one unresolvable reference into main, and message is the exact
  // report expected for it. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  struct Case {
    char const* what;
    void (*build)(FunctionWriter&);
    char const* message;
  } const cases[] = {
      {"call", [](FunctionWriter& f) { f.Call("NoSuchFunction"); },
       "Linker failed with error #2 NoSuchFunction"},
      {"pointer", [](FunctionWriter& f) { f.PushFunctionAddress("NoSuchFunction"); },
       "Linker failed with error #3 The function NoSuchFunction could not be found."},
      {"library", [](FunctionWriter& f) { f.PushFunctionAddress("F", "lib"); },
       "Linker failed with error #4 A function to another library was found."},
      {"data", [](FunctionWriter& f) { f.LoadGlobal("Unsized"); },
       "Linker failed with error #5 Could not find data: Unsized"},
      {"zero", [](FunctionWriter& f) { f.Call("Unsupplied"); },
       "Linker failed with error #2 Unsupplied"},
  };
  for (Case const& c : cases) {
    Ref<CodeModule> m = NewIA32Module();
    {
      FunctionWriter f(m, "% main");
      c.build(f);
      f.Ret();
    }
    Linked l;
    // Set for every case but named by the last one alone: a name that is present with address 0
    // fails just like an unknown one.
    l.delegate.mNames["Unsupplied"] = 0;
    EXPECT_FALSE(l.Link(m)) << c.what;
    // One bad reference must give exactly one report.
    ASSERT_EQ(l.delegate.mFailures.size(), 1u) << c.what;
    EXPECT_EQ(l.delegate.mFailures[0], c.message);
    EXPECT_FALSE(l.linker.GetCode()) << c.what;
  }
}

TEST(QXScriptLinkIA32, ScriptDefinitionsMayNotTakeOutsideNamesOrLackMain) {
  Ref<CodeModule> m = NewIA32Module();
  { FunctionWriter f(m, "% main"); f.Call("RuntimeInit").Ret(); }
  { FunctionWriter f(m, "RuntimeInit"); f.Ret(); }
  Linked l;
  l.delegate.mNames["RuntimeInit"] = 0;  // a row the host left empty counts too
  EXPECT_FALSE(l.Link(m));
  ASSERT_EQ(l.delegate.mFailures.size(), 1u);
  // These two reports are checked for the name they mention, not for their full wording.
  EXPECT_NE(l.delegate.mFailures[0].find("RuntimeInit"), std::string::npos);

  Ref<CodeModule> nomain = NewIA32Module();
  { FunctionWriter f(nomain, "F"); f.Ret(); }
  Linked l2;
  EXPECT_FALSE(l2.Link(nomain));
  ASSERT_EQ(l2.delegate.mFailures.size(), 1u);
  EXPECT_NE(l2.delegate.mFailures[0].find("% main"), std::string::npos);
}

TEST(QXScriptLinkIA32, GlobalsAreAlignedInFirstReferenceOrderAndKeepAddends) {
  Ref<CodeModule> m = NewIA32Module();
  {
    FunctionWriter f(m, "% main");
    // Each load is one opcode byte and a four-byte field, so the fields lie at 1, 6, 11, 16, 21
    // and 26. The 4 given with D8 is an addend, and the second W4 must reach the same storage as
    // the first.
    f.LoadGlobal("B1").LoadGlobal("W4").LoadGlobal("H2").LoadGlobal("D8", 4).LoadGlobal("W4");
    f.LoadGlobal("S").Ret();
  }
  m->mGlobals.AddEntry(string("B1"), 1);
  m->mGlobals.AddEntry(string("W4"), 4);
  m->mGlobals.AddEntry(string("H2"), 2);
  m->mGlobals.AddEntry(string("D8"), 8);
  StaticDataBlock* s = m->MakeStaticDataBlock();
  s->mName = string("S");
  s->Append32(0xAABBCCDD);
  // The import is marked at the block's current length, so it must come before the Append32 that
  // makes room for the address.
  s->MarkImport(Import::kImportStringAddress, string("lit"), 0);
  s->Append32(0);
  s->MarkImport(Import::kImportDataAddress, string("W4"), 0);
  s->Append32(0);
  m->AddStaticData(s);
  Linked l;
  ASSERT_TRUE(l.Link(m));
  uintptr_t g = l.GlobalStart();
  // B1 takes byte 0, W4 is aligned up to 4 and H2 follows at 8. D8 needs a multiple of 8, so it
  // moves from 10 to 16, and its addend makes the field g + 20.
  EXPECT_EQ(l.CodeWord(1), g + 0);
  EXPECT_EQ(l.CodeWord(6), g + 4);
  EXPECT_EQ(l.CodeWord(11), g + 8);
  EXPECT_EQ(l.CodeWord(16), g + 16 + 4);
  EXPECT_EQ(l.CodeWord(21), g + 4);
  // The static item's "global" is its pointer cell, at 24; the data follows at 28.
  EXPECT_EQ(l.CodeWord(26), g + 24);
  DataBlock& data = *l.linker.GetGlobalData();
  // The cell of S ends at 28, and its three words add 12 bytes, for 40 in all.
  ASSERT_EQ(data.Length(), 28u + 12u);
  EXPECT_EQ(data.Get32(24), g + 28);
  EXPECT_EQ(data.Get32(28), 0xAABBCCDDu);
  stringStorage* body = (stringStorage*)(uintptr_t)data.Get32(32);
  ASSERT_TRUE(body);
  EXPECT_STREQ(stringStorage::CString(body), "lit");
  // W4 is a plain global with no cell, so static data refers to its storage directly, as code
  // does.
  EXPECT_EQ(data.Get32(36), g + 4);
}

// Code loads a static item's address from its cell; a static item that
// names another (a class record its parent's, its method table) holds that
// item's own address, which the runtime follows as the record or table.
TEST(QXScriptLinkIA32, StaticItemsNameEachOtherDirectly) {
  Ref<CodeModule> m = NewIA32Module();
  { FunctionWriter f(m, "% main"); f.LoadGlobal("Child").Ret(); }
  StaticDataBlock* parent = m->MakeStaticDataBlock();
  parent->mName = string("Parent");
  parent->Append32(0x11111111);
  m->AddStaticData(parent);
  StaticDataBlock* child = m->MakeStaticDataBlock();
  child->mName = string("Child");
  // The first word of Child is to hold the address of Parent; code does not mention Parent, so
  // this reference alone earns it a cell.
  child->MarkImport(Import::kImportDataAddress, string("Parent"), 0);
  child->Append32(0);
  m->AddStaticData(child);
  Linked l;
  ASSERT_TRUE(l.Link(m));
  uintptr_t g = l.GlobalStart();
  DataBlock& data = *l.linker.GetGlobalData();
  // Cells: Child (named by code), then Parent (named by static data); the
  // items follow at 8 and 12.
  ASSERT_EQ(data.Length(), 16u);
  EXPECT_EQ(l.CodeWord(1), g + 0);
  // Cells follow the order of first reference, but the items follow the order in which they were
  // added: Parent at 8, then Child at 12.
  EXPECT_EQ(data.Get32(0), g + 12);
  // The word holds g + 8, the item of Parent itself, and not g + 4, its cell.
  EXPECT_EQ(data.Get32(12), g + 8);
  EXPECT_EQ(data.Get32(8), 0x11111111u);
}

TEST(QXScriptLinkIA32, OneLiteralBodyWithAReferencePerSite) {
  Ref<CodeModule> m = NewIA32Module();
  {
    FunctionWriter f(m, "% main");
    f.PushLiteral("hello").PushLiteral("hello").PushLiteral("hello").PushLiteral("").Ret();
  }
  Linked l;
  ASSERT_TRUE(l.Link(m));
  stringStorage* body = (stringStorage*)(uintptr_t)l.CodeWord(1);
  EXPECT_EQ(l.CodeWord(6), (uintptr_t)body);
  EXPECT_EQ(l.CodeWord(11), (uintptr_t)body);
  EXPECT_EQ(l.CodeWord(16), 0u);  // the empty literal is the null body
  EXPECT_STREQ(stringStorage::CString(body), "hello");
  // One reference belongs to the linker's list of literals and three to the push sites. The count
  // is read before CopyStringLiterals, whose copies share this body.
  EXPECT_EQ(body->refCount, 1u + 3u);
  SimpleVector<string> literals;
  l.linker.CopyStringLiterals(literals);
  ASSERT_EQ(literals.size(), 1u);
  // Both sides are character pointers, so this compares addresses: the list holds the very body
  // that the code pushes.
  EXPECT_EQ(literals[0].CString(), stringStorage::CString(body));
}

TEST(QXScriptLinkIA32, CodePagesAreExecutableAndNotWritable) {
  long before = ExecutableDataBlock::LiveMappings();
  {
    // The inner scope destroys the linker before the mappings are counted again at the end.
    Ref<CodeModule> m = NewIA32Module();
    { FunctionWriter f(m, "% main"); f.Bytes({0xB8, 42, 0, 0, 0}).Ret(); }
    // The bytes before the return are mov eax, 42, the smallest function whose result shows that
    // the code really ran.
    Linked l;
    ASSERT_TRUE(l.Link(m));
    EXPECT_TRUE(l.linker.GetCode()->IsExecutable());
    // The fourth letter of the rights tells private from shared mappings and is cut off.
    EXPECT_EQ(PageRights(l.linker.GetCode()->Buffer()).substr(0, 3), "r-x");
    auto fn = reinterpret_cast<int (*)()>(l.linker.MainEntrypoint());
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(ExecutableDataBlock::LiveMappings(), before + 1);
  }
  EXPECT_EQ(ExecutableDataBlock::LiveMappings(), before);
}

// Memory a link cannot have, for the code or for globals a script sizes,
// fails the link with a report; nothing is left mapped.
TEST(QXScriptLinkIA32, MemoryThatCannotBeHadFailsTheLink) {
  struct Case {
    char const* what;
    std::vector<unsigned int> globals;  // sizes of the globals main reads
    bool refuseMapping;
    char const* failure;  // null: the link goes ahead
  } const cases[] = {
      {"no pages for the code", {4}, true, "Linker failed with error #6 No memory could be had for the code."},
      {"a global beyond the largest block", {0xF0000000u}, false,
       "Linker failed with error #6 The global data is too large."},
      {"globals whose sum wraps 32 bits", {0x90000000u, 0x90000000u}, false,
       "Linker failed with error #6 The global data is too large."},
      {"globals of a megabyte", {1u << 20, 4}, false, nullptr},
  };
  long before = ExecutableDataBlock::LiveMappings();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<CodeModule> m = NewIA32Module();
    {
      FunctionWriter f(m, "% main");
      for (size_t k = 0; k < c.globals.size(); ++k) {
        std::string name = "G" + std::to_string(k);
        f.LoadGlobal(name.c_str());
        m->mGlobals.AddEntry(string(name.c_str()), c.globals[k]);
      }
      f.Ret();
    }
    // A limit equal to the mappings already live refuses the next one; -1 is passed where the link
    // may map. The call returns the former limit.
    long limit = ExecutableDataBlock::SetMappingLimit(c.refuseMapping ? before : -1);
    {
      Linked l;
      bool linked = l.Link(m);
      // Restored right after the link, ahead of the checks, so that the small limit does not reach
      // later cases or tests.
      ExecutableDataBlock::SetMappingLimit(limit);
      EXPECT_EQ(linked, c.failure == nullptr);
      if (c.failure) {
        EXPECT_EQ(l.delegate.mFailures, std::vector<std::string>{c.failure});
        EXPECT_FALSE(l.linker.GetCode());
        EXPECT_FALSE(l.linker.GetGlobalData());
      }
    }
    // Checked once Linked is gone, so it holds for the case that links as well as for the
    // failures.
    EXPECT_EQ(ExecutableDataBlock::LiveMappings(), before);
  }
}
