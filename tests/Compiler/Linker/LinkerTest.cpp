// The generic linker: list callers, merges, literal records, errors and the
// module services (merge, dead-code stripping, string pool).
#include "Compiler/Linker/Linker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/AddressSpaceLimit.h"
#include "support/AssertCapture.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Linker/LinkTestModules.h"

namespace {

// List callers as one C3 byte per entry plus a call fix-up, so offsets are easy to follow.
class ByteLinker : public Linker {
 protected:
  // Adds a function with the given name to the module being linked. Each entry places its fix-up
  // at the current length and then adds one byte, so the fix-ups lie at 0, 1, 2 and so on, and an
  // empty list gives a function of length zero.
  void GenerateListCaller(string const& name, StringMap<string>& list) override {
    FunctionBlock* b = mSrc->MakeFunctionBlock();
    b->mName = name;
    StringMapIterator<string>* it = list.NewIterator();
    string fn;
    // Next yields the value of each entry, not its key: for the entry A with the value A.init the
    // fix-up names A.init.
    while (it->Next(fn)) {
      b->MarkImportAbsolute(Import::kImportIA32Call, fn, b->Length());
      b->Append8(0xC3);
    }
    // The iterator comes from NewIterator and belongs to the caller.
    delete it;
    mSrc->AddFunction(b);
  }
};

// Stands in for the user interface: it keeps every failure message for later checks and can ask
// the linker to stop.
class RecordingLinkerDelegate : public LinkerDelegate {
 public:
  // Returning true asks the linker to cancel.
  bool LinkerProgress() override { return mStop; }
  void LinkerFailed(string message) override { mMessages.push_back(message.CString()); }
  bool mStop = false;
  std::vector<std::string> mMessages;
};

// Looks up where a function begins in the merged code. A missing name is reported as a failure and
// gives 0, which is also a valid offset, so the check inside matters.
unsigned long Entry(Linker& l, char const* name) {
  unsigned long v = 0;
  EXPECT_TRUE(l.mEntrypoints.GetEntry(string(name), v)) << name;
  return v;
}

}  // namespace

TEST(Linker, EmptyModuleHoldsJustTheListCallersInitializeFirst) {
  Ref<CodeModule> m = NewIA32Module();
  m->mInitializers.AddEntry(string("A"), string("A.init"));
  ByteLinker l;
  l.Link(m, Ref<DebuggerSymbols>(), nullptr);
  EXPECT_FALSE(l.LinkCancelled());
  // The list callers are added to the module itself, so a module without functions ends up with
  // two.
  ASSERT_EQ(m->mFunctions.size(), 2u);
  EXPECT_EQ(Entry(l, "% initialize"), 0u);
  // The initializer list has one entry and takes one byte; the finalizer list is empty and takes
  // none. So % finalize starts at 1 and the code as a whole is still one byte long.
  EXPECT_EQ(Entry(l, "% finalize"), 1u);
  EXPECT_EQ(l.mOneCode->Length(), 1u);
  ASSERT_EQ(l.mOneCode->mImports.size(), 1u);
  EXPECT_STREQ(l.mOneCode->mImports[0].mName.CString(), "A.init");
}

TEST(Linker, MergesFunctionsAndStaticDataWithTheirFixupsAndMarks) {
  Ref<CodeModule> m = NewIA32Module();
  {
    // The writer adds its function to the module in its destructor, so the scope has to close
    // before Link runs.
    FunctionWriter a(m, "A");
    // Three bytes, then the call opcode at 3 with its field at 4 to 7 and the return at 8: nine
    // bytes, so B starts at 9.
    a.Bytes({0x90, 0x90, 0x90}).Call("B").Ret();  // call field at 4
  }
  {
    FunctionWriter b(m, "B");
    // The load opcode is at 1 and its field at 2 to 5; with the return at 6, B is seven bytes long
    // and the list callers start at 16.
    b.Bytes({0x90}).LoadGlobal("G").Ret();  // data field at 2
    b.Block()->AddExceptionMark(ExceptionMark::kTryBeginMark, 1);
  }
  StaticDataBlock* s1 = m->MakeStaticDataBlock();
  s1->mName = string("S1");
  s1->Append32(7);
  m->AddStaticData(s1);
  StaticDataBlock* s2 = m->MakeStaticDataBlock();
  s2->mName = string("S2");
  // The fix-up sits at 0 within S2. S1 takes the first four bytes of the merged data, so it moves
  // to 4.
  s2->MarkImport(Import::kImportCodeAddress, string("A"), 0);
  s2->Append32(0);
  m->AddStaticData(s2);
  m->mGlobals.AddEntry(string("G"), 4);
  // S2 is deliberately entered both as a global and as a static item.
  m->mGlobals.AddEntry(string("S2"), 4);

  ByteLinker l;
  l.Link(m, Ref<DebuggerSymbols>(), nullptr);
  EXPECT_EQ(Entry(l, "A"), 0u);
  EXPECT_EQ(Entry(l, "B"), 9u);
  EXPECT_EQ(Entry(l, "% initialize"), 16u);
  ASSERT_EQ(l.mOneCode->mImports.size(), 2u);
  EXPECT_EQ(l.mOneCode->mImports[0].mOffset, 4u);
  // B starts at 9 and its field is at 2, which gives 11. The exception mark moves in the same way,
  // from 1 to 10.
  EXPECT_EQ(l.mOneCode->mImports[1].mOffset, 11u);
  ASSERT_EQ(l.mOneCode->mExceptionMarks.size(), 1u);
  EXPECT_EQ(l.mOneCode->mExceptionMarks[0].offset, 10u);
  // A and B plus the two list callers, in the order in which they were merged.
  ASSERT_EQ(l.mFunctionRanges.size(), 4u);
  EXPECT_EQ(l.mFunctionRanges[1].start, 9u);
  EXPECT_EQ(l.mFunctionRanges[1].length, 7u);
  EXPECT_EQ(l.mFunctionRanges[1].marks.size(), 1u);

  // Starts at a value that is not the expected offset, so a lookup that leaves it alone cannot
  // pass.
  unsigned long off = 99;
  EXPECT_TRUE(l.mStaticDataMap.GetEntry(string("S2"), off));
  EXPECT_EQ(off, 4u);
  ASSERT_EQ(l.mStaticData->mImports.size(), 1u);
  EXPECT_EQ(l.mStaticData->mImports[0].mOffset, 4u);
  // A static item never also gets space as a global.
  EXPECT_TRUE(m->mGlobals.HasEntry(string("G")));
  EXPECT_FALSE(m->mGlobals.HasEntry(string("S2")));
}

// In both block orders: the record's header words are read back in the
// order of the block they were written to.
TEST(Linker, LiteralRecordsAreDistinctAlignedImagesOfStringBodies) {
  for (uint32_t family : {uint32_t(CodeModule::kFamilyIA32), uint32_t(CodeModule::kFamilyPowerPC)}) {
    SCOPED_TRACE(family);
    Ref<CodeModule> m = NewIA32Module();
    m->mProcessorFamily = family;
    string tagged("abc");
    tagged.SetEncoding(kEncodingMacRoman);
    {
      FunctionWriter f(m, "% main");
      // The repeated text shares one record and the empty text gets none; together with the tagged
      // text below that makes three.
      f.PushLiteral("abcde").PushLiteral("abcde").PushLiteral("").PushLiteral("x");
      // Recorded by hand because PushLiteral builds a new string from characters and would lose
      // the encoding. Offset 1 skips the push opcode.
      f.Block()->MarkImport(Import::kImportStringAddress, tagged, 1);
      f.PushImm(0).Ret();
    }
    ByteLinker l;
    l.Link(m, Ref<DebuggerSymbols>(), nullptr);
    DataBlock& d = *l.mLiteralData;
    // Goes from text to symbol number to record offset, and gives kNoEntry if either step finds
    // nothing.
    auto record = [&l](string const& text) {
      uint32_t symbol = 0;
      return l.mSymbols.Find(text, symbol) ? l.LiteralRecordOf(symbol) : Linker::kNoEntry;
    };
    unsigned long first = record(string("abcde")), second = record(string("x")), third = record(tagged);
    ASSERT_NE(first, Linker::kNoEntry);
    ASSERT_NE(second, Linker::kNoEntry);
    ASSERT_NE(third, Linker::kNoEntry);
    EXPECT_EQ(record(string("")), Linker::kNoEntry);
    unsigned records = 0;
    // Walks all symbols, so a record wrongly given to a name that is no literal would raise the
    // count.
    for (uint32_t s = 0; s < l.mSymbols.Count(); ++s) records += l.LiteralRecordOf(s) != Linker::kNoEntry;
    EXPECT_EQ(records, 3u);
    EXPECT_EQ(first, 0u);
    // The first record needs at least 20 header bytes, a length byte and five characters, 26 in
    // all, so the next one is aligned only if padding is added.
    EXPECT_EQ(second % 4, 0u);
    EXPECT_GT(second, first);
    EXPECT_EQ(third % 4, 0u);
    EXPECT_EQ(d.Get32(0), 1u);
    EXPECT_EQ(d.Get32(4), 0u);
    // A live string body supplies the expected capacity and encoding. The reference taken here
    // keeps it alive after the temporary string is gone, and has to be released below.
    stringStorage* body = string("abcde").ExtractStringStorage();
    EXPECT_EQ(d.Get32(8), body->capacity);
    EXPECT_EQ(d.Get32(12), 5u);
    EXPECT_EQ(d.Get32(16), body->encoding);
    // After the five header words comes a length byte at 20, then the characters from 21 on.
    EXPECT_EQ(d.Buffer()[20], 5);
    EXPECT_EQ(std::string((char*)d.Buffer() + 21, 5), "abcde");
    body->RemoveReference();
    EXPECT_EQ(d.Get32((unsigned)third + 16), (uint32_t)kEncodingMacRoman);
    // Reads the length word as raw bytes to prove the byte order: the 3 is in the last byte of the
    // word, 15, for PowerPC and in the first, 12, for IA-32.
    EXPECT_EQ(d.Buffer()[third + (family == CodeModule::kFamilyPowerPC ? 15 : 12)], 3);
  }
}

TEST(Linker, OnlyTheFirstErrorIsReportedAndCancelsTheLink) {
  RecordingLinkerDelegate delegate;
  ByteLinker l;
  Ref<CodeModule> m = NewIA32Module();
  l.Link(m, Ref<DebuggerSymbols>(), &delegate);
  // Called directly after a successful link, which has already given the linker its delegate. The
  // second error must not reach the delegate.
  l.LinkError(3, string("first"));
  l.LinkError(4, string("second"));
  ASSERT_EQ(delegate.mMessages.size(), 1u);
  EXPECT_EQ(delegate.mMessages[0], "Linker failed with error #3 first");
  EXPECT_TRUE(l.LinkCancelled());

  ByteLinker quiet;  // no delegate: the flag still goes up
  quiet.LinkError(1, string("x"));
  EXPECT_TRUE(quiet.LinkCancelled());

  RecordingLinkerDelegate stopper;
  stopper.mStop = true;
  ByteLinker idle;
  idle.Link(NewIA32Module(), Ref<DebuggerSymbols>(), &stopper);
  // The delegate already wants to stop, but the flag is still down after this link; it goes up
  // when DelegateIdle asks.
  EXPECT_FALSE(idle.LinkCancelled());
  idle.DelegateIdle();
  EXPECT_TRUE(idle.LinkCancelled());
}

// A merge whose block (or fix-up list) cannot be had fails the link with a
// report instead of ending the process; run in a child whose address space
// ends a little above what the module already holds.
TEST(LinkerMemoryDeathTest, AMergeWithoutMemoryFailsTheLink) {
  // The block is 64 MiB and the margin 24 MiB, so a merged copy of the block cannot fit.
  constexpr unsigned int kBig = 64u << 20;
  constexpr size_t kMargin = 24u << 20;
  struct Case {
    char const* what;
    // Builds the module before the limit is set, so that only the linker's own requests can fail.
    void (*fill)(Ref<CodeModule> m);
    char const* failure;
  } const cases[] = {
      {"the code of a large function",
       [](Ref<CodeModule> m) {
         FunctionBlock* f = m->MakeFunctionBlock();
         f->mName = string("% main");
         // Gives the function its size without writing any instructions.
         f->SetLength(kBig);
         m->AddFunction(f);
       },
       "Linker failed with error #6 No memory could be had for the code."},
      {"the fix-ups of many calls",
       [](Ref<CodeModule> m) {
         FunctionWriter f(m, "% main");
         // One string serves all records, so the names add next to nothing and the records alone
         // use up the memory. Twice 24 MiB at 16 bytes each is 3,145,728 records.
         string callee("Callee");
         f.Ret();
         // Records cost 16 bytes; the merged list needs twice the margin.
         for (size_t i = 0; i < 2 * kMargin / sizeof(Import); ++i)
           f.Block()->MarkImportAbsolute(Import::kImportIA32Call, callee, 0);
       },
       "Linker failed with error #6 No memory could be had for the code."},
      {"a large static data item",
       [](Ref<CodeModule> m) {
         // A tiny main function lets the code merge succeed, so the failure has to come from the
         // static data.
         FunctionWriter f(m, "% main");
         f.Ret();
         StaticDataBlock* d = m->MakeStaticDataBlock();
         d->mName = string("Table");
         d->SetLength(kBig);
         m->AddStaticData(d);
       },
       "Linker failed with error #6 No memory could be had for the static data."},
      {"a large literal",
       [](Ref<CodeModule> m) {
         FunctionWriter f(m, "% main");
         f.PushLiteral(std::string(kBig, 'x').c_str()).Ret();
       },
       "Linker failed with error #6 No memory could be had for the literals."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<CodeModule> m = NewIA32Module();
    c.fill(m);
    // The child exits with 0 only if the link was cancelled with exactly the expected report. Code
    // 1 means another outcome and 2 that the limit could not be set; the report it got goes to the
    // error output.
    EXPECT_EXIT(
        {
          RecordingLinkerDelegate delegate;
          ByteLinker l;
          if (!LimitAddressSpace(kMargin)) _exit(2);
          l.Link(m, Ref<DebuggerSymbols>(), &delegate);
          std::string got = delegate.mMessages.empty() ? "(no report)" : delegate.mMessages[0];
          std::fprintf(stderr, "%s\n", got.c_str());
          _exit(l.LinkCancelled() && got == c.failure ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(Linker, ModuleDefiningALinkerNameFailsWithTheName) {
  // The linker generates both of these functions itself, so a module that brings its own would
  // define the name twice.
  for (char const* name : {"% initialize", "% finalize"}) {
    Ref<CodeModule> m = NewIA32Module();
    { FunctionWriter f(m, name); f.Ret(); }
    RecordingLinkerDelegate delegate;
    ByteLinker l;
    Ref<DataBlock> result = l.Link(m, Ref<DebuggerSymbols>(), &delegate);
    EXPECT_TRUE(l.LinkCancelled()) << name;
    ASSERT_EQ(delegate.mMessages.size(), 1u);
    // Only the presence of the name is checked, not the wording around it.
    EXPECT_NE(delegate.mMessages[0].find(name), std::string::npos);
  }
}

TEST(Linker, NameDefinedTwiceFailsWithTheName) {
  struct Case {
    std::vector<char const*> functions;
    char const* twice;  // null: the link goes ahead
  } const cases[] = {
      {{"% main", "% main"}, "% main"},
      {{"% main", "Helper", "Other", "Helper"}, "Helper"},
      {{"% main", "Helper", "helper"}, nullptr},  // link names are compared exactly
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.functions.back());
    Ref<CodeModule> m = NewIA32Module();
    for (char const* name : c.functions) {
      // The writer goes out of scope at the end of each round, which adds the functions in the
      // order listed.
      FunctionWriter f(m, name);
      f.Ret();
    }
    RecordingLinkerDelegate delegate;
    ByteLinker l;
    l.Link(m, Ref<DebuggerSymbols>(), &delegate);
    EXPECT_EQ(l.LinkCancelled(), c.twice != nullptr);
    // A link that goes ahead has no message to look at.
    if (!c.twice) continue;
    ASSERT_EQ(delegate.mMessages.size(), 1u);
    EXPECT_EQ(delegate.mMessages[0], std::string("Linker failed with error #7 The function ") +
                                         c.twice + " is defined more than once.");
  }
}

TEST(Linker, DataDefinedTwiceFailsWithTheName) {
  struct Case {
    std::vector<char const*> blocks;   // static data blocks, in order
    std::vector<char const*> twice;    // globals the code met with two types
    char const* named;                 // null: the link goes ahead
  } const cases[] = {
      {{"C.__ctbl", "D.__ctbl", "C.__ctbl"}, {}, "C.__ctbl"},
      {{"C.__ctbl", "c.__CTBL"}, {}, "c.__CTBL"},  // data names ignore case, as globals do
      {{}, {"F.n"}, "F.n"},
      {{"C.__ctbl", "D.__ctbl"}, {}, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.named ? c.named : "none");
    Ref<CodeModule> m = NewIA32Module();
    { FunctionWriter f(m, "% main"); f.Ret(); }
    for (char const* name : c.blocks) {
      StaticDataBlock* block = m->MakeStaticDataBlock();
      block->mName = string(name);
      // Four bytes of content, so that each block takes up space in the merged data.
      block->Append32(0);
      m->AddStaticData(block);
    }
    // Filled in by hand, since no compiler runs here to find a global with two types.
    for (char const* name : c.twice) m->mGlobalsDefinedTwice.Add(string(name));
    RecordingLinkerDelegate delegate;
    ByteLinker l;
    l.Link(m, Ref<DebuggerSymbols>(), &delegate);
    EXPECT_EQ(l.LinkCancelled(), c.named != nullptr);
    if (!c.named) continue;
    ASSERT_EQ(delegate.mMessages.size(), 1u);
    // In the case-only duplicate the later block's spelling, c.__CTBL, is the one reported.
    EXPECT_EQ(delegate.mMessages[0], std::string("Linker failed with error #7 The data ") + c.named +
                                         " is defined more than once.");
  }
}

TEST(Linker, StubNamesAndTheStringPool) {
  EXPECT_STREQ(Linker::StubName(string("Foo")).CString(), "%__glink.Foo");
  {
    AssertCapture capture;
    // A name that already has the stub prefix is refused, so no stub is ever made for a stub.
    EXPECT_THROW(Linker::StubName(string("%__glink.Foo")), AssertionFired);
  }
  Ref<DataBlock> pool;
  pool.BindNewObject(new DataBlock((unsigned char)0));
  // This map distinguishes case, so AB gets its own entry beside ab.
  StringMapCase<unsigned long> map;
  EXPECT_EQ(Linker::AddStringToBlock(string("ab"), pool, &map), 0u);
  // Each string is stored with a closing zero byte: ab takes 0 to 2, so cd starts at 3 and AB at
  // 6, nine bytes in all. Adding ab again returns 0 and does not grow the pool.
  EXPECT_EQ(Linker::AddStringToBlock(string("cd"), pool, &map), 3u);
  EXPECT_EQ(Linker::AddStringToBlock(string("ab"), pool, &map), 0u);
  EXPECT_EQ(Linker::AddStringToBlock(string("AB"), pool, &map), 6u);
  EXPECT_EQ(pool->Length(), 9u);
  EXPECT_EQ(pool->Get8(2), 0u);
}

TEST(Linker, MergeCopiesEverythingButDependencies) {
  Ref<CodeModule> dest = NewIA32Module();
  // A null source is accepted and changes nothing.
  Linker::Merge(dest, Ref<CodeModule>());
  EXPECT_EQ(dest->mFunctions.size(), 0u);

  Ref<CodeModule> src = NewIA32Module();
  { FunctionWriter f(src, "F"); f.Call("G").Ret(); }
  src->mGlobals.AddEntry(string("V"), 8);
  src->mInitializers.AddEntry(string("K"), string("K.init"));
  src->mDependencies.AddEntry(string("D"), string("d"));
  src->mNameSetA.Add(string("n"));
  // The same key is already in the destination with another value; the source's value must win.
  dest->mInitializers.AddEntry(string("K"), string("old"));
  Linker::Merge(dest, src);
  ASSERT_EQ(dest->mFunctions.size(), 1u);
  // The destination gets its own copy of the function, fix-ups included, and does not share the
  // block with the source.
  EXPECT_NE(dest->mFunctions[0], src->mFunctions[0]);
  EXPECT_EQ(dest->mFunctions[0]->mImports.size(), 1u);
  unsigned int size = 0;
  EXPECT_TRUE(dest->mGlobals.GetEntry(string("V"), size));
  EXPECT_EQ(size, 8u);
  string init;
  EXPECT_TRUE(dest->mInitializers.GetEntry(string("K"), init));
  EXPECT_STREQ(init.CString(), "K.init");
  EXPECT_TRUE(dest->mNameSetA.Contains(string("n")));
  EXPECT_FALSE(dest->mDependencies.HasEntry(string("D")));

  Ref<CodeModule> ppc;
  ppc.BindNewObject(new CodeModule());
  ppc->mProcessorFamily = CodeModule::kFamilyPowerPC;
  AssertCapture capture;
  // Modules for different processor families must not be mixed.
  EXPECT_THROW(Linker::Merge(dest, ppc), AssertionFired);
}

TEST(Linker, StripDeadCodeKeepsWhatMainReaches) {
  Ref<CodeModule> m = NewIA32Module();
  { FunctionWriter f(m, "% main"); f.Call("Used").LoadGlobal("G").Ret(); }
  { FunctionWriter f(m, "Used"); f.PushFunctionAddress("ByPointer").LoadGlobal("S").Ret(); }
  { FunctionWriter f(m, "ByPointer"); f.Ret(); }
  { FunctionWriter f(m, "G.init"); f.Ret(); }
  { FunctionWriter f(m, "Unused"); f.Call("AlsoUnused").LoadGlobal("H").Ret(); }
  { FunctionWriter f(m, "AlsoUnused"); f.Ret(); }
  { FunctionWriter f(m, "H.init"); f.Ret(); }
  // Nothing in this module calls the lookup function for _VariantString, yet stripping has to keep
  // it. The name comes from the mangler, so the test follows its spelling.
  std::string lookup = ClassLookupFunctionLinkName(string("_VariantString")).CString();
  { FunctionWriter f(m, lookup.c_str()); f.Ret(); }
  StaticDataBlock* s = m->MakeStaticDataBlock();
  s->mName = string("S");
  s->Append32(0);
  m->AddStaticData(s);
  StaticDataBlock* dead = m->MakeStaticDataBlock();
  dead->mName = string("DeadData");
  dead->Append32(0);
  m->AddStaticData(dead);
  m->mGlobals.AddEntry(string("G"), 4);
  m->mGlobals.AddEntry(string("H"), 4);
  // No code calls the initializers. G.init stays because main loads G; H.init goes because only
  // the unreached function Unused loads H.
  m->mInitializers.AddEntry(string("G"), string("G.init"));
  m->mInitializers.AddEntry(string("H"), string("H.init"));

  Linker::StripDeadCode(m, nullptr);
  std::vector<std::string> names;
  for (unsigned long i = 0; i < m->mFunctions.size(); ++i)
    names.push_back(m->mFunctions[i]->mName.CString());
  // ByPointer is reached only through its address, which counts as a use. AlsoUnused has a caller,
  // but that caller is itself unreached. The kept functions stay in their original order.
  EXPECT_EQ(names, (std::vector<std::string>{"% main", "Used", "ByPointer", "G.init", lookup}));
  ASSERT_EQ(m->mStaticData.size(), 1u);
  EXPECT_STREQ(m->mStaticData[0]->mName.CString(), "S");
  EXPECT_TRUE(m->mGlobals.HasEntry(string("G")));
  EXPECT_FALSE(m->mGlobals.HasEntry(string("H")));
  EXPECT_TRUE(m->mInitializers.HasEntry(string("G")));
  EXPECT_FALSE(m->mInitializers.HasEntry(string("H")));
}

TEST(Linker, StripDeadCodeRefusesBrokenModules) {
  AssertCapture capture;
  Ref<CodeModule> dup = NewIA32Module();
  { FunctionWriter f(dup, "F"); f.Ret(); }
  { FunctionWriter f(dup, "f"); f.Ret(); }
  // The two names differ only in case, which is enough to be refused here, although Link accepts
  // such a pair.
  EXPECT_THROW(Linker::StripDeadCode(dup, nullptr), AssertionFired);

  // Main refers to a name that is neither a global nor static data nor a function of the module.
  Ref<CodeModule> unknown = NewIA32Module();
  { FunctionWriter f(unknown, "% main"); f.LoadGlobal("Nowhere").Ret(); }
  EXPECT_THROW(Linker::StripDeadCode(unknown, nullptr), AssertionFired);

  // A delegate that stops leaves the module as it was.
  class Stop : public LinkerDelegate {
    bool LinkerProgress() override { return true; }
  } stop;
  Ref<CodeModule> m = NewIA32Module();
  { FunctionWriter f(m, "% main"); f.Ret(); }
  { FunctionWriter f(m, "Unused"); f.Ret(); }
  Linker::StripDeadCode(m, &stop);
  // Unused would have been removed by a full run, so a count of two shows that stopping came
  // before any change.
  EXPECT_EQ(m->mFunctions.size(), 2u);
}
