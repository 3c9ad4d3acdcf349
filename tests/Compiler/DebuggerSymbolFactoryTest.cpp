// Debug symbol factory: method scopes from the context's local tables, and
// classes (with inheritance), interfaces, delegates, structures, enums and
// modules from hand-built declarations.
#include "Compiler/DebuggerSymbolFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CompileTestSupport.h"
#include "Compiler/DebuggerSymbols.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "support/AssertCapture.h"

namespace {

// Reads the entries by position, so a comparison with the result checks the order of the symbols
// as well as their presence. The table must not be null.
std::vector<std::string> Names(DebuggerSymbolTable const* table) {
  std::vector<std::string> names;
  for (unsigned long i = 0; i < table->Count(); ++i) names.push_back(table->Item(i)->mName.CString());
  return names;
}

// The result of ToString is a temporary, so its characters are copied into a std::string before it
// goes away.
std::string Text(IRDataType const& type) { return type.ToString().CString(); }

using FactoryTest = CompileContextTest;

TEST_F(FactoryTest, MethodScopesWithVisibleVariablesBecomeTables) {
  // Stays pushed until the test ends. Its name is the first part of the link name "Main.Run.i"
  // expected below.
  PushSymTable(new StaticSymbolTable("Main"));  // not a method scope: skipped
  context->mSymbols->AddVariable("global", IRDataType(kSInt32Type));
  MethodSymbolTable* run = new MethodSymbolTable("Run");
  PushSymTable(run);
  run->AddVariable("i", IRDataType(kSInt32Type));
  // Declared between "i" and "d" on purpose: the hidden variable must leave no gap in the recorded
  // list, so "d" is expected at index 1 and not 2.
  run->AddVariable("temp", IRDataType(kDoubleType))->HideFromUser();
  VariableSymbol* dVar = run->AddVariable("d", IRDataType(kDoubleType));
  // For a by-reference variable the record describes the value referred to: the type name is that
  // of the plain integer and the size is 4. The reference shows up in mIsReference alone.
  run->AddVariable("r", IRDataType(kSInt32Type).AsReference());
  BlockSymbolTable* block = new BlockSymbolTable();  // answers as its method does
  PushSymTable(block);
  block->AddVariable("inner", IRDataType(kSInt16Type));
  // Both tables are popped, the block and then "Run", so that "Quiet" becomes a sibling of "Run"
  // and not a scope nested in it.
  PopSymTable();
  PopSymTable();
  MethodSymbolTable* hidden = new MethodSymbolTable("Quiet");
  PushSymTable(hidden);
  hidden->AddVariable("t1", IRDataType(kSInt32Type))->HideFromUser();
  PopSymTable();

  DebuggerCodeModuleData debug;
  CopyLocalSymbolsToDebugData("unit", context, &debug);
  // One table for "Run" and one for its block. The assertion ends the test here on any other
  // count, because the code below indexes into the vector.
  ASSERT_EQ(2u, debug.localSymbols.size());
  DebuggerSymbolTable* t = debug.localSymbols[0];
  EXPECT_STREQ("Run", t->Name().CString());
  EXPECT_STREQ("unit", t->mUnitName.CString());
  EXPECT_EQ(run->StartLine(), t->mStartLine);
  EXPECT_EQ(run->EndLine(), t->mEndLine);
  EXPECT_EQ((std::vector<std::string>{"i", "d", "r"}), Names(t));
  DebuggerSymbol* d = t->Item(1);
  EXPECT_FALSE(d->mIsComputed);
  // Storage class 1 marks a local variable. The tests below expect 2 for a class field, 3 for a
  // structure field and 0 for a shared or module property.
  EXPECT_EQ(1u, d->mStorageClass);
  EXPECT_EQ(Text(IRDataType(kDoubleType)), d->mTypeName.CString());
  EXPECT_EQ(dVar->StorageOffset(), d->mOffset);
  EXPECT_NE(0u, d->mOffset);  // after i, aligned
  EXPECT_EQ(8u, d->mSize);
  EXPECT_FALSE(d->mIsReference);
  DebuggerSymbol* r = t->Item(2);
  EXPECT_TRUE(r->mIsReference);
  EXPECT_EQ(Text(IRDataType(kSInt32Type)), r->mTypeName.CString());
  EXPECT_EQ(4u, r->mSize);
  EXPECT_STREQ("Main.Run.i", t->Item(0)->mLinkName.CString());
  // The block's variable gets a table of its own, placed after its method's table, and is not
  // added to the list of "Run".
  EXPECT_EQ((std::vector<std::string>{"inner"}), Names(debug.localSymbols[1]));
  // "Quiet" had only hidden variables: no table.
}

TEST_F(FactoryTest, NullArgumentsAreBrokenInvariants) {
  // Has to exist before the calls: while it lives, a broken invariant arrives as an AssertionFired
  // exception that EXPECT_THROW can catch.
  AssertCapture capture;
  DebuggerCodeModuleData debug;
  EXPECT_THROW(CopyLocalSymbolsToDebugData("u", nullptr, &debug), AssertionFired);
  EXPECT_THROW(CopyLocalSymbolsToDebugData("u", context, nullptr), AssertionFired);
  EXPECT_THROW(CopyGlobalSymbolsToDebugData(nullptr, &debug), AssertionFired);
  EXPECT_THROW(CopyGlobalSymbolsToDebugData(decls, nullptr), AssertionFired);
}

// Declarations built as the resolver leaves them: link names set.
class GlobalFactoryTest : public CompileContextTest {
 protected:
  // Adds a type to the given module, or to the global declarations when there is none. It returns
  // the pointer with its derived type, so a caller can go on filling in members after the type has
  // been added.
  template <class T>
  T* Type(T* type, char const* linkName, ModuleSymbol* into = nullptr) {
    // The link name, not the plain name, is the key under which the factory stores the finished
    // table.
    type->mLinkName = linkName;
    (into ? into : decls)->AddType(type);
    return type;
  }
  // Uses one string as both name and link name. The parent must exist already, so this helper
  // cannot add a child ahead of its parent.
  ClassSymbol* Class(char const* name, ClassSymbol* parent = nullptr,
                     ModuleSymbol* into = nullptr) {
    ClassSymbol* c = Type(new ClassSymbol(name), name, into);
    if (parent) {
      // The parent is recorded twice, as the superclass type and as the parent symbol. The two
      // must name the same class.
      c->SetSuperclassType(parent->InstanceType());
      c->SetParent(parent);
    }
    return c;
  }
  // Makes a plain instance property. Callers set the shared flag, the accessors or the storage
  // offset afterwards, and add the property to its owner themselves.
  PropertySymbol* Property(char const* name, IRDataType const& type, char const* linkName) {
    PropertySymbol* p = new PropertySymbol(name);
    p->SetType(type);
    p->mLinkName = linkName;
    return p;
  }
  // A missing entry marks the test as failed but does not stop it, so a caller that needs the
  // table should assert that the pointer is not null before using it.
  DebuggerSymbolTable* ClassTable(char const* linkName) {
    DebuggerSymbolTable* t = nullptr;
    EXPECT_TRUE(debug.classSymbols.GetEntry(linkName, t)) << linkName;
    return t;
  }

  // The framework builds a new fixture for each test, so every test starts with empty debug data.
  DebuggerCodeModuleData debug;
};

TEST_F(GlobalFactoryTest, ClassPropertiesByKind) {
  ClassSymbol* c = Class("Shape");
  PropertySymbol* field = Property("width", IRDataType(kSInt32Type), "Shape.width");
  field->mStorageOffset = 12;
  c->AddProperty(field);
  PropertySymbol* shared = Property("count", IRDataType(kDoubleType), "Shape.count");
  shared->mShared = true;
  shared->mStorageOffset = 99;  // not a field: offset not recorded
  c->AddProperty(shared);
  MethodSymbol* getter = new MethodSymbol("Area.Get");
  // This link ID is what the computed property's record must carry as its getter link name.
  getter->SetLinkID("Shape.Area.Get");
  c->AddMethod(getter);
  PropertySymbol* computed = Property("Area", IRDataType(kDoubleType), "Shape.Area");
  computed->mCustomAccessors = true;
  computed->mStorageOffset = 5;
  computed->SetGetter(getter);
  c->AddProperty(computed);
  // Has accessors but no getter. Without a getter the offset 6 is not recorded, whereas "Area",
  // which has one, keeps its 5 as the property offset.
  PropertySymbol* writeOnly = Property("Sink", IRDataType(kSInt32Type), "Shape.Sink");
  writeOnly->mCustomAccessors = true;
  writeOnly->mStorageOffset = 6;
  c->AddProperty(writeOnly);

  CopyGlobalSymbolsToDebugData(decls, &debug);
  DebuggerSymbolTable* t = ClassTable("Shape");
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("Shape", t->Name().CString());
  EXPECT_EQ(0, t->mSuperclassName.Length());
  ASSERT_EQ((std::vector<std::string>{"width", "count", "Area", "Sink"}), Names(t));
  // One row per property, in the order they were added. Stored properties have a size and, if they
  // are fields, an offset: "width" gives class 2, offset 12, size 4. Computed ones leave all the
  // storage values at zero and use the property offset and getter instead.
  struct Expect {
    bool computed;
    uint32_t storageClass, offset, size, propertyOffset;
    char const* getter;
    char const* link;
  } const expected[] = {{false, 2, 12, 4, 0, "", "Shape.width"},
                        {false, 0, 0, 8, 0, "", "Shape.count"},
                        {true, 0, 0, 0, 5, "Shape.Area.Get", "Shape.Area"},
                        {true, 0, 0, 0, 0, "", "Shape.Sink"}};
  for (unsigned i = 0; i < 4; ++i) {
    DebuggerSymbol* s = t->Item(i);
    // Puts the property's name into any failure message, since the checks in the loop are the same
    // for all four rows.
    SCOPED_TRACE(s->mName.CString());
    EXPECT_EQ(expected[i].computed, s->mIsComputed);
    EXPECT_EQ(expected[i].storageClass, s->mStorageClass);
    EXPECT_EQ(expected[i].offset, s->mOffset);
    EXPECT_EQ(expected[i].size, s->mSize);
    EXPECT_EQ(expected[i].propertyOffset, s->mPropertyOffset);
    EXPECT_STREQ(expected[i].getter, s->mGetterLinkName.CString());
    EXPECT_STREQ(expected[i].link, s->mLinkName.CString());
  }
}

TEST_F(GlobalFactoryTest, SubclassesGetTheirAncestorsSymbolsAfterTheirOwn) {
  // Declared child first and spread over a nested module: order must not matter.
  ModuleSymbol* inner = new ModuleSymbol("Inner");
  inner->mLinkName = "Inner";
  // The classes are created and linked before any is added, because Class() would add each parent
  // before its child. They are then added in the order C, A, B, with A reachable only through the
  // nested module.
  ClassSymbol* a = new ClassSymbol("A");
  ClassSymbol* b = new ClassSymbol("B");
  b->SetSuperclassType(a->InstanceType());
  b->SetParent(a);
  ClassSymbol* c = new ClassSymbol("C");
  c->SetSuperclassType(b->InstanceType());
  c->SetParent(b);
  Type(c, "C");
  Type(a, "A", inner);
  Type(b, "B");
  decls->AddModule(inner);
  a->AddProperty(Property("a1", IRDataType(kSInt32Type), "A.a1"));
  b->AddProperty(Property("b1", IRDataType(kSInt32Type), "B.b1"));
  c->AddProperty(Property("c1", IRDataType(kSInt32Type), "C.c1"));

  CopyGlobalSymbolsToDebugData(decls, &debug);
  EXPECT_EQ((std::vector<std::string>{"a1"}), Names(ClassTable("A")));
  // A class lists its own symbols, then those of its parent's finished table. B must therefore be
  // complete, with "a1" in it, before C copies from it; otherwise C would lack "a1".
  EXPECT_EQ((std::vector<std::string>{"b1", "a1"}), Names(ClassTable("B")));
  EXPECT_EQ((std::vector<std::string>{"c1", "b1", "a1"}), Names(ClassTable("C")));
  EXPECT_STREQ("B", ClassTable("C")->mSuperclassName.CString());
  EXPECT_STREQ("A", ClassTable("B")->mSuperclassName.CString());
  // The inherited entry is a separate record, so each table can change or free its own symbols
  // without touching the other's.
  EXPECT_NE(ClassTable("A")->Item(0), ClassTable("B")->Item(1));
}

TEST_F(GlobalFactoryTest, UnfinishableInheritanceEndsTheLoop) {
  // A's table exists already, so A is skipped and never finishes; B waits on it.
  DebuggerSymbolTable* existing = DebuggerSymbolTable::New("A");
  // One blank symbol identifies the existing table: a count of 1 afterwards shows that "a1" was
  // not added to it.
  existing->AddEntry(DebuggerSymbol::New());
  debug.AddClassTable("A", existing);
  ClassSymbol* a = Class("A");
  a->AddProperty(Property("a1", IRDataType(kSInt32Type), "A.a1"));
  ClassSymbol* b = Class("B", a);
  b->AddProperty(Property("b1", IRDataType(kSInt32Type), "B.b1"));
  // X's parent is declared outside decls.
  ClassSymbol outside("Outside");
  // Not added to any declarations, so no table is ever made for it and X waits for a parent that
  // cannot be finished.
  outside.mLinkName = "Outside";
  Class("X", &outside);

  CopyGlobalSymbolsToDebugData(decls, &debug);
  EXPECT_EQ(existing, ClassTable("A"));
  EXPECT_EQ(1u, existing->Count());
  // A class whose parent never finishes keeps its own symbols but gets neither inherited ones nor
  // a superclass name.
  EXPECT_EQ((std::vector<std::string>{"b1"}), Names(ClassTable("B")));
  EXPECT_EQ(0, ClassTable("B")->mSuperclassName.Length());
  // X declares no properties and inherits none, yet its table still exists.
  EXPECT_EQ(0u, ClassTable("X")->Count());
  EXPECT_FALSE(debug.classSymbols.HasEntry("Outside"));
}

TEST_F(GlobalFactoryTest, InterfacesAndDelegatesGetEmptyTables) {
  Type(new InterfaceSymbol("IShape"), "IShape");
  Type(new DelegateSymbol("Handler"), "Handler");
  CopyGlobalSymbolsToDebugData(decls, &debug);
  // Interfaces share the map of the classes, while delegates go into a map of their own, as the
  // last check confirms.
  ASSERT_NE(nullptr, ClassTable("IShape"));
  EXPECT_EQ(0u, ClassTable("IShape")->Count());
  DebuggerSymbolTable* t = nullptr;
  ASSERT_TRUE(debug.delegateSymbols.GetEntry("Handler", t));
  EXPECT_EQ(0u, t->Count());
  EXPECT_STREQ("Handler", t->Name().CString());
  EXPECT_FALSE(debug.classSymbols.HasEntry("Handler"));
}

TEST_F(GlobalFactoryTest, StructureFieldsWithArraysAndFixedStrings) {
  StructureSymbol* s = Type(new StructureSymbol("Rec"), "Rec");
  // One row holds both the input and the expected record. A bound of -1 goes with fields that are
  // not arrays, and a string size of 0 with fields that are not fixed-length strings.
  struct Field {
    char const* name;
    IRDataType type;
    uint32_t offset;
    int32_t bound;
    uint32_t stringSize;
    std::string text;
    // The size of a single element, not of the whole array: "names" has bound 3 and string size 20
    // and is recorded as 20, and "values" as 8 for one double. The bound appears in the type text
    // only, as "(3)" before "*20".
    uint32_t size;
  } const fields[] = {
      {"count", IRDataType(kSInt32Type), 8, -1, 0, Text(IRDataType(kSInt32Type)), 4},
      {"names", IRDataType(kStringType).AsArray(1), 12, 3, 20,
       Text(IRDataType(kStringType)) + "(3)*20", 20},
      {"title", IRDataType(kStringType), 100, -1, 10, Text(IRDataType(kStringType)) + "*10", 10},
      {"values", IRDataType(kDoubleType).AsArray(1), 112, 4, 0,
       Text(IRDataType(kDoubleType)) + "(4)", 8},
  };
  for (Field const& f : fields) {
    StructureFieldSymbol* field = new StructureFieldSymbol(f.name);
    field->SetType(f.type);
    field->mOffset = f.offset;
    field->mUpperBound = f.bound;
    field->mStringSize = f.stringSize;
    field->mLinkName = (std::string("Rec.") + f.name).c_str();
    s->AddField(field);
  }
  CopyGlobalSymbolsToDebugData(decls, &debug);
  DebuggerSymbolTable* t = nullptr;
  ASSERT_TRUE(debug.structSymbols.GetEntry("Rec", t));
  ASSERT_EQ(4u, t->Count());
  for (unsigned i = 0; i < 4; ++i) {
    DebuggerSymbol* sym = t->Item(i);
    SCOPED_TRACE(fields[i].name);
    EXPECT_STREQ(fields[i].name, sym->mName.CString());
    EXPECT_EQ(fields[i].text, sym->mTypeName.CString());
    // Structure fields have a storage class of their own, different from the 2 used for fields of
    // a class.
    EXPECT_EQ(3u, sym->mStorageClass);
    EXPECT_EQ(fields[i].offset, sym->mOffset);
    EXPECT_EQ(fields[i].size, sym->mSize);
    EXPECT_EQ(std::string("Rec.") + fields[i].name, sym->mLinkName.CString());
  }
}

TEST_F(GlobalFactoryTest, EnumValuesBySize) {
  EnumSymbol* small = Type(new EnumSymbol("Small"), "Small");
  // The element type decides both the recorded element size, 4 here and 8 for "Wide", and how many
  // bits of each constant are read.
  small->SetElementType(IRDataType(kSInt32Type));
  EnumSymbol* wide = Type(new EnumSymbol("Wide"), "Wide");
  wide->SetElementType(IRDataType(kSInt64Type));
  // 4294967295 in the numeric part: a 4-byte enum reads only its low 32 bits.
  IRValue allBits;
  allBits.uSInt64 = 4294967295LL;
  struct Element {
    EnumSymbol* owner;
    char const* name;
    IRValue value;
  } const elements[] = {{small, "AllBits", allBits},
                        {small, "Seven", IRValue::SInt32(7)},
                        {wide, "Huge", IRValue::SInt64(1LL << 40)}};
  for (Element const& e : elements) {
    ConstantSymbol* k = new ConstantSymbol(e.name);
    // Each constant must have the type of the enum that owns it; a plain integer type breaks an
    // invariant, as the last test shows.
    k->SetType(e.owner->InstanceType());
    k->SetValue(e.value);
    e.owner->AddConstant(k);
  }
  CopyGlobalSymbolsToDebugData(decls, &debug);
  DebuggerEnum* s = nullptr;
  ASSERT_TRUE(debug.enumSymbols.GetEntry("Small", s));
  EXPECT_STREQ("Small", s->mName.CString());
  EXPECT_EQ(4u, s->mElementSize);
  ASSERT_EQ(2u, s->mValues.size());
  EXPECT_STREQ("AllBits", s->mValues[0].mName.CString());
  // The low 32 bits of 4294967295 are all ones, which is -1 as a signed 32-bit number.
  EXPECT_EQ(-1, s->mValues[0].mValue);
  EXPECT_EQ(7, s->mValues[1].mValue);
  DebuggerEnum* w = nullptr;
  ASSERT_TRUE(debug.enumSymbols.GetEntry("Wide", w));
  EXPECT_EQ(8u, w->mElementSize);
  ASSERT_EQ(1u, w->mValues.size());
  // The value 2^40 does not fit in 32 bits, so it comes through only if the 8-byte enum is read at
  // full width.
  EXPECT_EQ(1LL << 40, w->mValues[0].mValue);
}

TEST_F(GlobalFactoryTest, ModulesWithNestedModulesAndUnplacedStatics) {
  ModuleSymbol* m = new ModuleSymbol("Tools");
  m->mLinkName = "Tools";
  m->AddProperty(Property("limit", IRDataType(kSInt32Type), "Tools.limit"));
  ModuleSymbol* n = new ModuleSymbol("Deep");
  n->mLinkName = "Tools.Deep";
  PropertySymbol* q = Property("q", IRDataType(kDoubleType), "Tools.Deep.q");
  q->mStorageOffset = 16;  // a module property is no field
  n->AddProperty(q);
  m->AddModule(n);
  decls->AddModule(m);
  decls->AddProperty(Property("top", IRDataType(kSInt32Type), "top"));  // not recorded

  CopyGlobalSymbolsToDebugData(decls, &debug);
  // "Deep" gets no entry of its own in the map: it is reached through the subtables of "Tools".
  EXPECT_EQ(1u, debug.moduleSymbols.Count());
  DebuggerSymbolTable* t = nullptr;
  ASSERT_TRUE(debug.moduleSymbols.GetEntry("Tools", t));
  ASSERT_EQ((std::vector<std::string>{"limit"}), Names(t));
  EXPECT_EQ(0u, t->Item(0)->mStorageClass);
  EXPECT_EQ(0u, t->Item(0)->mOffset);
  EXPECT_EQ(4u, t->Item(0)->mSize);
  ASSERT_EQ(1u, t->mSubtables.size());
  DebuggerSymbolTable* deep = t->mSubtables[0];
  // A nested module's table is named by its full link name, not by the short name "Deep".
  EXPECT_STREQ("Tools.Deep", deep->Name().CString());
  ASSERT_EQ((std::vector<std::string>{"q"}), Names(deep));
  EXPECT_EQ(0u, deep->Item(0)->mOffset);
  EXPECT_EQ(8u, deep->Item(0)->mSize);
}

// Records the message of the broken invariant and unwinds.
std::string gLastMessage;
void RecordMessage(char const* message, char const* file, int line, char const* expression) {
  // Copied before the stack unwinds, so the text can still be compared after the failed call is
  // gone.
  gLastMessage = message;
  throw AssertionFired(file, line, expression);
}

// Installs RecordMessage for the length of a scope and puts the previous handler back at its end,
// also when an exception leaves the scope. Clearing the message first keeps one case's text from
// passing for the next one's.
class MessageCapture {
 public:
  MessageCapture() : mPrevious(SetAssertionHandler(RecordMessage)) { gLastMessage.clear(); }
  ~MessageCapture() { SetAssertionHandler(mPrevious); }

 private:
  AssertionHandler mPrevious;
};

TEST_F(GlobalFactoryTest, DuplicateLinkNamesAreReportedWithTheName) {
  struct Case {
    char const* what;
    // A plain function pointer is enough because the lambdas capture nothing. Their return type is
    // spelled out so that each yields the base pointer and not that of its own class.
    TypeSymbol* (*make)(char const*);
  } const cases[] = {
      {"structure", [](char const* n) -> TypeSymbol* { return new StructureSymbol(n); }},
      {"enum",
       [](char const* n) -> TypeSymbol* {
         EnumSymbol* e = new EnumSymbol(n);
         // The element type is checked as well, so it must be an integer type for the duplicate to
         // be the only fault.
         e->SetElementType(IRDataType(kSInt32Type));
         return e;
       }},
      {"delegate", [](char const* n) -> TypeSymbol* { return new DelegateSymbol(n); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own declarations, so a pair of duplicates cannot disturb the next case.
    GlobalSymbolTable* own = new GlobalSymbolTable();
    TypeSymbol* first = c.make("First");
    first->mLinkName = "Same.Link";
    own->AddType(first);
    TypeSymbol* second = c.make("Second");
    second->mLinkName = "same.link";  // link names match without regard to case
    own->AddType(second);
    DebuggerCodeModuleData data;
    {
      // The inner scope restores the former handler before the message is compared and the
      // declarations are deleted.
      MessageCapture capture;
      EXPECT_THROW(CopyGlobalSymbolsToDebugData(own, &data), AssertionFired);
    }
    // The message ends with the link name as the second type spells it, "same.link", not with the
    // "Same.Link" stored first.
    EXPECT_EQ(std::string(QX_ASSERT_MESSAGE) + "same.link", gLastMessage);
    delete own;
  }
}

TEST_F(GlobalFactoryTest, MalformedDeclarationsAreBrokenInvariants) {
  AssertCapture capture;
  {
    GlobalSymbolTable own;
    // Added without a link name, which leaves the factory no key for the table.
    own.AddType(new StructureSymbol("NoLink"));
    DebuggerCodeModuleData data;
    EXPECT_THROW(CopyGlobalSymbolsToDebugData(&own, &data), AssertionFired);
  }
  {
    GlobalSymbolTable own;
    StructureSymbol* s = new StructureSymbol("Grid");
    s->mLinkName = "Grid";
    StructureFieldSymbol* ok = new StructureFieldSymbol("ok");
    ok->SetType(IRDataType(kSInt32Type));
    // A valid field comes first, so the failure strikes when the table is already partly built.
    // The count of 0 below shows that such a table does not reach the map.
    s->AddField(ok);
    StructureFieldSymbol* f = new StructureFieldSymbol("cells");
    // AsArray(2) is refused, whereas the fields built with AsArray(1) in the structure test are
    // accepted.
    f->SetType(IRDataType(kSInt32Type).AsArray(2));
    s->AddField(f);
    own.AddType(s);
    DebuggerCodeModuleData data;
    EXPECT_THROW(CopyGlobalSymbolsToDebugData(&own, &data), AssertionFired);
    EXPECT_EQ(0u, data.structSymbols.Count());
  }
  {
    GlobalSymbolTable own;
    EnumSymbol* e = new EnumSymbol("Real");
    e->mLinkName = "Real";
    // An enum needs an integer element type, so a floating-point one fires the assertion even
    // though there are no constants.
    e->SetElementType(IRDataType(kDoubleType));
    own.AddType(e);
    DebuggerCodeModuleData data;
    EXPECT_THROW(CopyGlobalSymbolsToDebugData(&own, &data), AssertionFired);
  }
  {
    GlobalSymbolTable own;
    EnumSymbol* e = new EnumSymbol("Mixed");
    e->mLinkName = "Mixed";
    e->SetElementType(IRDataType(kSInt32Type));
    ConstantSymbol* k = new ConstantSymbol("k");
    k->SetType(IRDataType(kSInt32Type));  // not the enum's own type
    e->AddConstant(k);
    own.AddType(e);
    DebuggerCodeModuleData data;
    EXPECT_THROW(CopyGlobalSymbolsToDebugData(&own, &data), AssertionFired);
    // As with the structure, the enum is not registered when one of its constants fails the check.
    EXPECT_EQ(0u, data.enumSymbols.Count());
  }
}

}  // namespace
