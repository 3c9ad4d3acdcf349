// Local scopes: frame layout, Static mode, block twins, outward look-ups,
// link IDs and the distinct statics of overloaded methods.
#include "Compiler/SymbolTable/LocalSymbolTable.h"

#include <gtest/gtest.h>

#include "../CompileTestSupport.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "support/AssertCapture.h"

namespace {

class LocalTableTest : public CompileContextTest {
 protected:
  // A method scope inside a module scope, as the translators open them.
  void OpenMethod(char const* moduleName = "Main", char const* methodName = "Run") {
    // The module scope has to be opened first: the link IDs of the method's variables are built
    // from the enclosing names, giving prefixes such as Main.Run.
    PushSymTable(new StaticSymbolTable(moduleName));
    methodTable = new MethodSymbolTable(methodName);
    PushSymTable(methodTable);
  }
  // Null until OpenMethod runs or a test opens its own method scope. The table stays readable
  // through this pointer after it is pushed.
  MethodSymbolTable* methodTable = nullptr;
};

TEST_F(LocalTableTest, FrameSlotsGrowUpwardAligned) {
  OpenMethod();
  VariableSymbol* i = methodTable->AddVariable("i", IRDataType(kSInt32Type));
  VariableSymbol* d = methodTable->AddVariable("d", IRDataType(kDoubleType));
  VariableSymbol* b = methodTable->AddVariable("b", IRDataType(kBooleanType));
  VariableSymbol* s = methodTable->AddVariable("s", IRDataType(kSInt16Type));
  // i takes bytes 0 to 3, d is aligned up from 4 to 8 and ends at 16, b goes to 16, and s needs an
  // even offset and lands on 18. The total is 20, so the end is not rounded up to the largest
  // alignment.
  EXPECT_EQ(0u, i->StorageOffset());
  EXPECT_EQ(8u, d->StorageOffset());
  EXPECT_EQ(16u, b->StorageOffset());
  EXPECT_EQ(18u, s->StorageOffset());
  EXPECT_EQ(20u, methodTable->GetTotalStorage());
  EXPECT_EQ(kStackDataStorage, d->GetStorageClass());
  EXPECT_STREQ("Main.Run.d", d->LinkID().CString());
  // A frame variable's link ID is made when first asked for, through either face.
  EXPECT_STREQ("Main.Run.i", i->GetAddr()->LinkID().CString());
  EXPECT_STREQ("Main.Run.i", i->LinkID().CString());
  // The copy is taken before b's link ID has been asked for, so it must be able to make the ID
  // itself and not just carry over an empty one.
  SymbolAddr copy;
  copy = *static_cast<SymbolAddr const*>(b->GetAddr());
  EXPECT_STREQ("Main.Run.b", copy.LinkID().CString());
  EXPECT_STREQ("Main.Run.b", b->LinkID().CString());
  EXPECT_TRUE(d->InitializationAllowed());
}

TEST_F(LocalTableTest, StaticVariablesTakeNoFrameSlot) {
  OpenMethod();
  methodTable->AddVariable("i", IRDataType(kSInt32Type));
  // The mode applies to each variable added until it is switched back, so the switch to normal
  // must come before the next frame variable.
  methodTable->StaticStorageMode();
  VariableSymbol* n = methodTable->AddVariable("n", IRDataType(kDoubleType));
  methodTable->NormalStorageMode();
  VariableSymbol* after = methodTable->AddVariable("after", IRDataType(kSInt32Type));
  EXPECT_EQ(kStaticDataStorage, n->GetStorageClass());
  EXPECT_EQ(0u, n->StorageOffset());
  // The percent sign after the method name sets a static's link ID apart from that of a frame
  // variable, which would read Main.Run.n.
  EXPECT_STREQ("Main.Run%.n", n->LinkID().CString());
  // A static keeps its value from call to call, so neither set-up nor clean-up may be allowed for
  // it as for a frame variable.
  EXPECT_FALSE(n->InitializationAllowed());
  EXPECT_FALSE(n->FinalizationAllowed());
  // i ends at 4 and the next frame variable starts right there, so the eight-byte static in
  // between has used no frame space.
  EXPECT_EQ(4u, after->StorageOffset());
  EXPECT_EQ(8u, methodTable->GetTotalStorage());
}

TEST_F(LocalTableTest, BlockVariablesShareTheirTwinsSlot) {
  OpenMethod();
  methodTable->AddVariable("first", IRDataType(kSInt32Type));
  BlockSymbolTable* block1 = new BlockSymbolTable();
  PushSymTable(block1);
  VariableSymbol* x1 = block1->AddVariable("x", IRDataType(kDoubleType));
  // Closing the first block makes the next one its sibling. Its table stays alive, since x1 is
  // read further down.
  PopSymTable();
  BlockSymbolTable* block2 = new BlockSymbolTable();
  PushSymTable(block2);
  VariableSymbol* x2 = block2->AddVariable("x", IRDataType(kDoubleType));
  // A block in a block is twinned out to the method.
  BlockSymbolTable* inner = new BlockSymbolTable();
  PushSymTable(inner);
  VariableSymbol* y = inner->AddVariable("y", IRDataType(kSInt32Type));

  // first ends at 4, so x1 is aligned to 8, x2 follows at 16 and y at 24, for a total of 28.
  // Sibling blocks do not reuse each other's slots, and all storage is counted in the method,
  // which leaves the block's own total at 0.
  EXPECT_EQ(8u, x1->StorageOffset());
  EXPECT_EQ(16u, x2->StorageOffset());
  EXPECT_EQ(24u, y->StorageOffset());
  EXPECT_EQ(28u, methodTable->GetTotalStorage());
  EXPECT_EQ(0u, block1->GetTotalStorage());
  EXPECT_TRUE(inner->IsMethodTable());
  EXPECT_EQ(methodTable, inner->Root());

  // The twins: name, blank, eight hex digits; hidden; same storage.
  int twins = 0;
  SymbolTableIterator it(&methodTable->Symbols());
  while (it.Next()) {
    VariableSymbol* v = static_cast<VariableSymbol*>(it.Value());
    string name = v->Name();
    if (name == string("first")) continue;
    ++twins;
    EXPECT_FALSE(v->UserVisible());
    ASSERT_GE(name.Length(), 10);
    // Measured from the end because a name can be twinned twice. An x becomes ten characters with
    // the blank at index 1; y gets two suffixes, nineteen characters, and its last blank at index
    // 10.
    EXPECT_EQ(' ', name[name.Length() - 9]);
    // The method table keeps insertion order, so the first twin belongs to x1 and the second to
    // x2. The twin of y gives null and skips the storage comparison.
    VariableSymbol* shared = left(name, 1) == string("x") ? (twins == 1 ? x1 : x2) : nullptr;
    if (shared) {
      EXPECT_EQ(shared->StorageOffset(), v->StorageOffset());
      EXPECT_STREQ(shared->LinkID().CString(), v->LinkID().CString());
    }
  }
  EXPECT_EQ(3, twins);  // x, x, and y (twinned in its block, then again here)

  LocalSymbolTable* where = nullptr;
  VariableSymbol* found = nullptr;
  // The search starts in inner, which has no x, and stops at the next block outward. The closed
  // first block is not on that path.
  ASSERT_TRUE(inner->LookupVariable("x", &where, &found));
  EXPECT_EQ(x2, found);
  EXPECT_EQ(block2, where);
  // The suffix in the twins' names keeps a plain x from matching them, so block variables stay
  // invisible to the method scope.
  EXPECT_FALSE(methodTable->LookupVariable("x", nullptr, &found));
  EXPECT_TRUE(x1->UserVisible());
}

TEST_F(LocalTableTest, StaticInsideABlockSwitchesTheMethod) {
  OpenMethod();
  BlockSymbolTable* block = new BlockSymbolTable();
  PushSymTable(block);
  // The block's storage lies in the method, so the mode must change there as well, and back again
  // afterwards; otherwise the twin would take a frame slot.
  block->StaticStorageMode();
  EXPECT_EQ(kStaticDataStorage, methodTable->StorageMode());
  VariableSymbol* s = block->AddVariable("s", IRDataType(kSInt32Type));
  block->NormalStorageMode();
  EXPECT_EQ(kStackDataStorage, methodTable->StorageMode());
  EXPECT_EQ(kStaticDataStorage, s->GetStorageClass());
  EXPECT_FALSE(s->InitializationAllowed());
  EXPECT_EQ(0u, methodTable->GetTotalStorage());
}

TEST_F(LocalTableTest, OverloadsKeepSeparateStatics) {
  // Foo(Integer) and Foo(String), each with Static n of its parameter's type.
  MethodSymbol* byInt = new MethodSymbol("Foo");
  ParameterSymbol* pi = new ParameterSymbol("v");
  pi->SetType(IRDataType(kSInt32Type));
  byInt->AddParameter(pi);
  MethodSymbol* byText = new MethodSymbol("Foo");
  ParameterSymbol* ps = new ParameterSymbol("v");
  ps->SetType(IRDataType(kStringType));
  byText->AddParameter(ps);
  ModuleSymbol* module = new ModuleSymbol("Main");
  decls->AddModule(module);
  module->AddMethod(byInt);
  module->AddMethod(byText);

  PushSymTable(new StaticSymbolTable("Main"));
  TacAddr const* storage[2];
  MethodSymbol* overloads[2] = {byInt, byText};
  IRDataType types[2] = {IRDataType(kSInt32Type), IRDataType(kStringType)};
  for (int k = 0; k < 2; ++k) {
    // Built from the method symbol and not from its name, which gives the table the parameters it
    // needs to tell the two overloads apart.
    MethodSymbolTable* table = new MethodSymbolTable(overloads[k]);
    PushSymTable(table);
    table->StaticStorageMode();
    VariableSymbol* n = table->AddVariable("n", types[k]);
    table->NormalStorageMode();
    // Storage is asked for by link ID. Were both IDs the same, the String variable could be handed
    // the Integer's storage.
    storage[k] = context->GetStaticSymbolAddr(n->GetType(), n->LinkID());
    PopSymTable();
  }
  EXPECT_NE(storage[0], storage[1]);
  EXPECT_NE(storage[0]->LinkID(), storage[1]->LinkID());
  EXPECT_EQ(kSInt32Type, storage[0]->GetType().GetMainType());
  EXPECT_EQ(kStringType, storage[1]->GetType().GetMainType());
}

TEST_F(LocalTableTest, LookupsGoOutwardPastOtherSymbols) {
  StaticSymbolTable* module = new StaticSymbolTable("Main");
  PushSymTable(module);
  VariableSymbol* outer = module->AddVariable("total", IRDataType(kSInt32Type));
  methodTable = new MethodSymbolTable("Run");
  PushSymTable(methodTable);
  // A constant that shares the variable's name in the inner scope. The variable look-up passes
  // over it and goes on outward, while the constant look-up stops here.
  ConstantSymbol* constant = new ConstantSymbol("total");
  methodTable->AddConstant(constant);
  LocalSymbolTable* where = nullptr;
  VariableSymbol* found = nullptr;
  ASSERT_TRUE(methodTable->LookupVariable("TOTAL", &where, &found));
  EXPECT_EQ(outer, found);
  EXPECT_EQ(module, where);
  EXPECT_EQ(constant, methodTable->LookupConstant("total"));
  EXPECT_EQ(nullptr, module->LookupConstant("total"));

  // Methods: the enclosing table's first, then this table's newest first.
  MethodSymbol* m1 = new MethodSymbol("Beep");
  MethodSymbol* m2 = new MethodSymbol("Beep");
  MethodSymbol* m3 = new MethodSymbol("Beep");
  module->AddMethod(m1);
  // The declaration mode decides the dispatch method of whatever is added next, so m2 becomes
  // weak-linked and m3 an Objective-C message send.
  methodTable->WeakDeclarationMode();
  methodTable->AddMethod(m2);
  methodTable->ObjCDeclarationMode();
  methodTable->AddMethod(m3);
  methodTable->NormalDeclarationMode();
  Ref<SimpleVector<MethodSymbol*> > methods = methodTable->LookupMethods("beep", kAllMethods);
  ASSERT_TRUE(methods);
  ASSERT_EQ(3u, methods->size());
  EXPECT_EQ(m1, (*methods)[0]);
  EXPECT_EQ(m3, (*methods)[1]);
  EXPECT_EQ(m2, (*methods)[2]);
  EXPECT_EQ(MethodSymbol::WeakLinkedAddress, m2->GetDispatchMethod());
  EXPECT_EQ(MethodSymbol::ObjCMsgSend, m3->GetDispatchMethod());
  // The name exists in both scopes, but only as a constant and a variable, so the method look-up
  // gives a null list.
  EXPECT_FALSE(methodTable->LookupMethods("total", kAllMethods));
  EXPECT_FALSE(methodTable->LookupVariable("nothing", nullptr, &found));

  // Only the variables, in insertion order.
  methodTable->AddVariable("a", IRDataType(kSInt32Type));
  methodTable->AddVariable("b", IRDataType(kSInt32Type));
  // The iterator starts before the first entry, so its value is null until Next has been called.
  // It has to skip the constant and the two methods that came before a and b.
  LocalVariableIterator it(methodTable);
  EXPECT_EQ(nullptr, it.Value());
  ASSERT_TRUE(it.Next());
  EXPECT_STREQ("a", it.Value()->Name().CString());
  ASSERT_TRUE(it.Next());
  EXPECT_STREQ("b", it.Value()->Name().CString());
  EXPECT_FALSE(it.Next());
}

TEST_F(LocalTableTest, ObjectAndModuleScopesAndLines) {
  // A table takes its start line from this global when it is opened and its end line when it is
  // popped, hence 3 and 9 below. It is set back to 0 so that no position is left behind.
  gSourceLinePosition.mCurrentLine = 3;
  StaticSymbolTable* module = new StaticSymbolTable("Main");
  int moduleIndex = PushSymTable(module);
  ObjectSymbolTable* cls = new ObjectSymbolTable("Shape");
  int classIndex = PushSymTable(cls);
  VariableSymbol* w = cls->AddVariable("width", IRDataType(kDoubleType));
  // Added to the global table while the class scope is open. The link ID follows the table that
  // holds the variable, so it is plain top without any prefix.
  VariableSymbol* top = context->mLocalTables->GetGlobalTable()->AddVariable("top", IRDataType(kSInt32Type));
  gSourceLinePosition.mCurrentLine = 9;
  PopSymTable();
  gSourceLinePosition.mCurrentLine = 0;
  EXPECT_EQ(kObjectDataStorage, w->GetStorageClass());
  EXPECT_STREQ("Main.Shape.width", w->LinkID().CString());
  EXPECT_STREQ("top", top->LinkID().CString());
  EXPECT_TRUE(cls->IsObjectTable());
  EXPECT_EQ(module, context->mSymbols);
  // Popping a scope only closes it; the table can still be reached by the index that pushing it
  // returned.
  EXPECT_EQ(cls, context->mLocalTables->GetTable(classIndex));
  EXPECT_EQ(module, context->mLocalTables->GetTable(moduleIndex));
  EXPECT_EQ(3u, cls->StartLine());
  EXPECT_EQ(9u, cls->EndLine());
  EXPECT_EQ(nullptr, context->mLocalTables->GetGlobalTable()->Deactivate(0));
  // Recording a table again keeps its index, so it is deleted once.
  EXPECT_EQ(static_cast<unsigned long>(classIndex), context->mLocalTables->AddTable(cls));
  EXPECT_EQ(3u, context->mLocalTables->GetTableCount());
}

TEST_F(LocalTableTest, BrokenInvariants) {
  AssertCapture capture;
  // Never pushed, so it has no enclosing table to pass storage questions on to, and each such call
  // must assert.
  BlockSymbolTable unattached;
  EXPECT_THROW(unattached.StaticStorageMode(), AssertionFired);
  EXPECT_THROW(unattached.IsMethodTable(), AssertionFired);
  VariableSymbol w("w", IRDataType(kSInt32Type), kStackDataStorage);
  EXPECT_THROW(unattached.PrepareVariable(&w), AssertionFired);
  EXPECT_THROW(context->mSymbols->AddMethod(nullptr), AssertionFired);
  VariableSymbol v("v", IRDataType(kSInt32Type), kStackDataStorage);
  EXPECT_THROW(v.CloneStorage(nullptr), AssertionFired);
  MethodSymbolTable method("M");
  VariableSymbol* field = new VariableSymbol("f", IRDataType(kSInt32Type), kObjectDataStorage);
  // A method scope refuses a variable with object storage. It does not take ownership on failure,
  // so the test deletes the variable itself.
  EXPECT_THROW(method.PrepareVariable(field), AssertionFired);
  delete field;
}

}  // namespace
