// The type and declaration helpers called directly inside a compile context
// with a real global symbol table, modules and classes, as a compile has them.
// The translators they call are the recording stand-ins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Compiler/CompilerDelegate.h"
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Standin.h"

namespace {

// Calls the type, scope-word and declaration helpers one at a time and checks the nodes they
// return, the symbols they leave in the tables and the errors they report. The helpers take no
// context argument, so a SrcContext with an error log as its delegate must exist before any of
// them is called. The shared fixture hangs a small module tree under a global table and enters
// that table as the lowest block; tests enter and leave modules, classes or a method on top of it.
// The rows of a test share one context, so variables get a fresh name in each row.
struct Reported {
  int code;
  SourceLocation where;
};

class ErrorLog : public CompilerDelegate {
 public:
  // Keeps the errors in the order of reporting, so a comparison with Codes() checks their number
  // and order as well as their values.
  void CompilerError(CompileError error) override { errors.push_back({error.Type(), error.Location()}); }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (Reported const& r : errors) codes.push_back(r.code);
    return codes;
  }
  std::vector<Reported> errors;
};

SourceLocation At(int column, int width = 1) { return SourceLocation(3, column, 3, column + width); }

// The width is the length of the text, so Name("Inner", 10) ends at column 15.
SemBase* Name(char const* text, int column = 0) {
  return SemIdentifier::New(string(text), At(column, static_cast<int>(std::string(text).size())));
}

// Sets the type by hand without any lookup, so the text need not name that type.
SemBase* TypedName(char const* text, IRDataType const& type) {
  SemBase* node = Name(text);
  node->SetType(type);
  return node;
}

// Global table "Outer" (public) > "Inner" (public) > classes T (public) and
// P (private); Outer > "Secret" (private) > class S; each class in its own unit.
class HelperTest : public ::testing::Test {
 public:
  // The delegate is set before anything can report, and the global table is entered last, once its
  // modules and classes are in place.
  void SetUp() override {
    standin::Reset();
    context = new SrcContext();
    context->mDelegate = &log;
    decls = new GlobalSymbolTable();
    outer = AddModule(decls, "Outer", MemberSymbol::kPublic);
    inner = AddModule(outer, "Inner", MemberSymbol::kPublic);
    secret = AddModule(outer, "Secret", MemberSymbol::kPrivate);
    // T has a unit to itself, while P and S share the other one, so unitT.Touched() speaks of T
    // alone.
    AddClass(inner, "T", MemberSymbol::kPublic, &unitT);
    AddClass(inner, "P", MemberSymbol::kPrivate, &unitOther);
    AddClass(secret, "S", MemberSymbol::kPublic, &unitOther);
    context->blocks.Enter(decls);
  }
  void TearDown() override {
    // The context goes first because its block stack still holds the global table, which SetUp
    // entered and nothing leaves.
    delete context;
    delete decls;
    standin::Reset();
  }

  // The global table is itself accepted as a container, which is how Outer becomes a top-level
  // module.
  static ModuleSymbol* AddModule(ModuleSymbol* container, char const* name, MemberSymbol::Scope scope) {
    ModuleSymbol* module = new ModuleSymbol(string(name));
    module->SetScope(scope);
    module->SetContainer(container);
    container->AddModule(module);
    return module;
  }
  static ClassSymbol* AddClass(ModuleSymbol* module, char const* name, MemberSymbol::Scope scope,
                               SourceUnitDependencyLink* unit, ClassSymbol* parent = nullptr) {
    // The prototype lives only for this call; what enters the module is its clone, made for the
    // given unit.
    ClassSymbol prototype{string(name)};
    ClassSymbol* cls = static_cast<ClassSymbol*>(prototype.Clone(unit));
    cls->SetScope(scope);
    if (parent) cls->SetParent(parent);
    module->AddType(cls);
    return cls;
  }
  // The lookup result is used unchecked, so the name must exist in the module. Case does not
  // matter: the case-blind row asks for "t" and means T.
  IRDataType TypeOf(ModuleSymbol* module, char const* name) {
    return module->LookupType(string(name))->InstanceType();
  }

  ErrorLog log;
  SrcContext* context = nullptr;
  GlobalSymbolTable* decls = nullptr;
  ModuleSymbol* outer = nullptr;
  ModuleSymbol* inner = nullptr;
  ModuleSymbol* secret = nullptr;
  // Being fixture members, the units start untouched in each test.
  SourceUnitDependencyLink unitT{string("UT"), string(), nullptr};
  SourceUnitDependencyLink unitOther{string("UO"), string(), nullptr};
};

// ---- type names ----

class TypeNamespaceWalk : public HelperTest {};

TEST_F(TypeNamespaceWalk, EachPathGivesItsTypeOrTheInt32Substitute) {
  struct Row {
    std::vector<char const*> path;
    char const* type;
    std::vector<int> errors;
    int errorColumn;            // where the first error is reported
    // A pointer to member lets the table name a module of the fixture, which is read through this
    // only when the row is checked.
    ModuleSymbol* TypeNamespaceWalk::*home;  // the type's module; null: the substitute
  };
  // Path parts stand at columns 0, 10, 20; the type name at 40.
  std::vector<Row> const rows = {
      {{"Outer", "Inner"}, "T", {}, -1, &TypeNamespaceWalk::inner},
      {{"outer", "INNER"}, "t", {}, -1, &TypeNamespaceWalk::inner},  // case-blind
      {{"Outer", "Missing", "Inner"}, "T", {11}, 10, nullptr},      // the walk stops
      {{"Nowhere"}, "T", {11}, 0, nullptr},
      {{"Outer", "Secret"}, "S", {127}, 10, &TypeNamespaceWalk::secret},  // goes on
      {{"Outer", "Inner"}, "P", {121}, 40, &TypeNamespaceWalk::inner},
      {{"Outer", "Inner"}, "Nope", {63}, 40, nullptr},
      {{"Outer"}, "T", {63}, 40, nullptr},  // no climbing down on its own
  };
  for (Row const& row : rows) {
    log.errors.clear();
    SemBase* path = nullptr;
    for (size_t i = 0; i < row.path.size(); ++i) {
      SemBase* part = Name(row.path[i], static_cast<int>(10 * i));
      // A path of one part is the bare name node; ConcatList comes in from the second part on.
      path = path ? ConcatList(path, part) : part;
    }
    SemBase* name = Name(row.type, 40);
    // The type is put on the name node that was passed in, and that same node comes back.
    EXPECT_EQ(CompileType(path, name), name);
    EXPECT_EQ(log.Codes(), row.errors) << row.type;
    if (!row.errors.empty()) {
      EXPECT_EQ(log.errors[0].where.mStartColumn, row.errorColumn) << row.type;
    }
    // The access errors 121 and 127 keep the real type, whereas 11 and 63 leave Int32 in its
    // place.
    IRDataType expected = row.home ? TypeOf(this->*row.home, row.type) : IRDataType(kSInt32Type);
    EXPECT_TRUE(name->GetType() == expected) << row.type;
  }
}

TEST_F(TypeNamespaceWalk, WithoutNamespaceTheNameIsResolvedInTheCurrentModule) {
  // Makes Inner the current module, the only place here where a bare T can be found.
  context->blocks.Enter(inner);
  SemBase* name = Name("T");
  EXPECT_EQ(CompileType(nullptr, name), name);
  EXPECT_TRUE(name->GetType() == TypeOf(inner, "T"));
  // Outside the module the same name is no type: 63 and no substitute.
  context->blocks.Leave(inner);
  SemBase* again = Name("T", 7);
  CompileType(again);
  // Has to be an ASSERT, since the next line reads the first error.
  ASSERT_EQ(log.Codes(), std::vector<int>{63});
  EXPECT_EQ(log.errors[0].where.mStartColumn, 7);
  EXPECT_FALSE(again->GetType().IsResolved());
}

TEST_F(TypeNamespaceWalk, ResolveTypeRecordsTheClassAndItsAncestors) {
  SourceUnitDependencyLink unitBase(string("UB"), string(), nullptr);
  SourceUnitDependencyLink unitDerived(string("UD"), string(), nullptr);
  ClassSymbol* base = AddClass(outer, "Base", MemberSymbol::kPublic, &unitBase);
  AddClass(outer, "Derived", MemberSymbol::kPublic, &unitDerived, base);
  context->blocks.Enter(outer);

  // A built-in type and an unknown name belong to no unit, so neither may touch one.
  EXPECT_TRUE(ResolveType(string("Integer")) == IRDataType(kSInt32Type));
  EXPECT_FALSE(ResolveType(string("Unknown")).IsResolved());
  EXPECT_FALSE(unitBase.Touched() || unitDerived.Touched());

  // Base is named before Derived, while Derived's unit is still untouched; in the other order the
  // check that naming a parent leaves its child's unit alone could not be made.
  EXPECT_TRUE(ResolveType(string("Base")) == TypeOf(outer, "Base"));
  EXPECT_TRUE(unitBase.Touched());
  EXPECT_FALSE(unitDerived.Touched());
  EXPECT_TRUE(ResolveType(string("Derived")) == TypeOf(outer, "Derived"));
  EXPECT_TRUE(unitDerived.Touched());
  EXPECT_FALSE(unitT.Touched());  // Inner's class was never named
  context->blocks.Leave(outer);
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(TypeNamespaceWalk, ArrayRanksAndArrayTypes) {
  SemBase* two = ConcatList(Name(","), Name(","));
  // The rank is one more than the number of commas: none gives 1, one gives 2, and the third row's
  // three give 4.
  struct Row {
    SemBase* commas;
    long long rank;
  } const rows[] = {{nullptr, 1}, {Name(","), 2}, {ConcatList(two, Name(",")), 4}};
  for (Row const& row : rows) {
    SemBase* rank = ArrayRank(row.commas);
    ASSERT_TRUE(rank->IsValue() && rank->IsConstant());
    EXPECT_EQ(rank->GetValue().uSInt32, row.rank);
    SemBase* element = TypedName("Integer", IRDataType(kSInt32Type));
    // ArrayType answers with a new node that keeps the element's text and has the array type.
    SemBase* array = ArrayType(element, rank);
    EXPECT_NE(array, element);
    EXPECT_TRUE(array->toString() == "Integer");
    EXPECT_TRUE(array->GetType() == IRDataType(kSInt32Type).AsArray(static_cast<unsigned>(row.rank)));
  }
  EXPECT_TRUE(log.errors.empty());

  // An array of arrays and a rank past what a type holds: 63, element type kept.
  IRDataType vector = IRDataType(kSInt32Type).AsArray(1);
  // The rank is a plain 1 here, so the error can only come from the element being an array
  // already.
  SemBase* nested = ArrayType(TypedName("v", vector), ArrayRank(nullptr));
  // The rank node is built directly, as 256 would otherwise take a list of 255 commas. The limit
  // is 255, which DeclaredTypesOfNames shows being accepted.
  SemBase* wide = ArrayType(TypedName("w", IRDataType(kSInt32Type)),
                            SemValue::New(context->GetLiteral(256, kSInt32Type), nullptr));
  EXPECT_EQ(log.Codes(), (std::vector<int>{63, 63}));
  EXPECT_TRUE(nested->GetType() == vector);
  EXPECT_TRUE(wide->GetType() == IRDataType(kSInt32Type));
}

TEST_F(TypeNamespaceWalk, BasicTypes) {
  SemBase* cls = BasicType(kTok_Class);
  SemBase* object = BasicType(kTok_Object);
  EXPECT_TRUE(cls->toString() == "Class");
  EXPECT_EQ(cls->GetType().GetMainType(), kClassType);
  EXPECT_TRUE(object->toString() == "Object");
  EXPECT_EQ(object->GetType().GetMainType(), kObjectType);
}

// ---- access-scope words ----

class ScopeWords : public HelperTest {};

TEST_F(ScopeWords, ErrorsByPlaceOfTheMember) {
  // Hung below Inner only for this test, to have a module two levels under Outer.
  ModuleSymbol* nested = AddModule(inner, "Deep", MemberSymbol::kPublic);
  ClassSymbol* cls = inner->LookupType(string("T")) ? static_cast<ClassSymbol*>(inner->LookupType(string("T")))
                                                      : nullptr;
  ASSERT_TRUE(cls);
  struct Place {
    char const* what;
    // Listed from the outermost in; the loop enters them in this order and leaves them in reverse.
    std::vector<Symbol*> blocks;  // entered above the global table
    std::vector<int> global, pub; // errors for Global and Public
  };
  std::vector<Place> const places = {
      {"top level", {}, {}, {}},
      {"module in the global table", {outer}, {}, {}},
      {"nested module", {outer, inner}, {124}, {124}},
      {"module two levels down", {outer, inner, nested}, {124}, {124}},
      {"class of a nested module", {outer, inner, cls}, {122}, {}},
  };
  for (Place const& place : places) {
    for (Symbol* block : place.blocks) context->blocks.Enter(block);
    struct Word {
      int token;
      std::vector<int> errors;
    } const words[] = {{kTok_Global, place.global}, {kTok_Public, place.pub},
                       {kTok_Private, {}}, {kTok_Protected, {}}};
    for (Word const& word : words) {
      log.errors.clear();
      // The result is null for accepted and refused words alike, so only the log tells them apart.
      EXPECT_EQ(CompileScope(word.token), nullptr);
      EXPECT_EQ(log.Codes(), word.errors) << place.what << " token " << word.token;
    }
    // Leaving in reverse keeps the block stack matched, so the next place starts again right above
    // the global table.
    for (auto it = place.blocks.rbegin(); it != place.blocks.rend(); ++it) context->blocks.Leave(*it);
  }
}

// No block is entered and there is no global table. Both words write to one log, so exactly one
// 124 is expected from the two calls.
TEST(ScopeWordsWithoutTable, GlobalNeedsAModule) {
  ErrorLog log;
  SrcContext context;
  context.mDelegate = &log;
  EXPECT_EQ(CompileScope(kTok_Global), nullptr);
  EXPECT_EQ(CompileScope(kTok_Public), nullptr);
  EXPECT_EQ(log.Codes(), std::vector<int>{124});
}

// ---- declarations ----

class DeclarationHelpers : public HelperTest {
 protected:
  // A method's scope, as the grammar opens it before the body.
  void EnterMethod() {
    // The fixture owns the method; the block stack gets a plain pointer. The method outlives
    // LeaveMethod and goes with the next EnterMethod or the end of the test.
    method.reset(new MethodSymbol(string("M")));
    context->blocks.Enter(method.get());
    PushSymTable(new MethodSymbolTable(string("M")));
  }
  void LeaveMethod() {
    // Undoes EnterMethod in reverse: the symbol table first, then the block.
    PopSymTable();
    context->blocks.Leave(method.get());
  }
  SemBase* Int(long long value, int column = 0) {
    SourceLocation where = At(column);
    return SemValue::New(context->GetLiteral(value, kSInt32Type), &where);
  }
  std::unique_ptr<MethodSymbol> method;
};

TEST_F(DeclarationHelpers, LocalConstants) {
  EnterMethod();
  SourceLocation const where = At(30);
  SemBase* computed = SemCode::New(IRDataType(kDoubleType), &where);
  struct Row {
    SemBase* name;
    SemBase* value;
    std::vector<int> errors;
    int value32;
  } const rows[] = {
      {Name("k"), Int(5), {}, 5},
      {Name("j"), computed, {115}, 0},  // not constant: Int32 0 stands in
      {Name("K"), Int(6), {61}, 6},  // clashes with k, declared all the same
  };
  for (Row const& row : rows) {
    log.errors.clear();
    EXPECT_EQ(CompileConst(row.name, row.value), nullptr);
    EXPECT_EQ(log.Codes(), row.errors) << row.name->toString().CString();
    // Looked up straight after its declaration, so for K this finds the new 6 and not the 5 of k,
    // although the two names clash.
    ConstantSymbol* constant = context->mSymbols->LookupConstant(row.name->toString());
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant->GetType().GetMainType(), kSInt32Type);
    EXPECT_EQ(constant->GetValue().uSInt32, row.value32);
  }
  LeaveMethod();

  // Outside a method constants belong to the pre-pass; a lost value is 11.
  log.errors.clear();
  // Nothing is declared and nothing reported: the 11 checked below is the only error of both
  // calls.
  EXPECT_EQ(CompileConst(Name("top"), Int(1)), nullptr);
  EXPECT_EQ(context->mSymbols->LookupConstant(string("top")), nullptr);
  CompileConst(Name("lost"), nullptr);
  EXPECT_EQ(log.Codes(), std::vector<int>{11});
}

TEST_F(DeclarationHelpers, NewObjectWithSeveralNamesReports125Once) {
  IRDataType foo = TypeOf(inner, "T");
  struct Row {
    // The error covers the second name to the last: with names at 0, 10, 20 and 30 it runs from
    // column 10 to 31, the last name being one column wide.
    std::vector<int> columns;  // of the declared names
    std::vector<int> errors;
    int start, end;            // the columns the error covers
  } const rows[] = {
      {{0}, {}, 0, 0},
      {{0, 10}, {125}, 10, 11},
      {{0, 10, 20, 30}, {125}, 10, 31},
  };
  int n = 0;
  for (Row const& row : rows) {
    log.errors.clear();
    // All rows declare into the same table, so a name used twice would add a clash error of its
    // own. The second row declares r1_0 and r1_10.
    std::string prefix = "r" + std::to_string(n++) + "_";
    auto nameAt = [&](int column) { return string((prefix + std::to_string(column)).c_str()); };
    SemBase* names = nullptr;
    for (int column : row.columns) {
      // Built without Name(), whose width follows the text: r2_30 would then end at column 35
      // instead of 31.
      SemBase* name = SemIdentifier::New(nameAt(column), At(column));
      names = names ? ConcatList(names, name) : name;
    }
    SemBase* code = CompileNewObjectDeclaration(names, TypedName("T", foo), nullptr);
    ASSERT_TRUE(code && code->Code());
    ASSERT_EQ(log.Codes(), row.errors) << row.columns.size();
    if (!row.errors.empty()) {
      EXPECT_EQ(log.errors[0].where.mStartColumn, row.start);
      EXPECT_EQ(log.errors[0].where.mEndColumn, row.end);
    }
    // Each name is declared, and of the class's type.
    for (int column : row.columns) {
      LocalSymbolTable* table = nullptr;
      VariableSymbol* variable = nullptr;
      ASSERT_TRUE(context->mSymbols->LookupVariable(nameAt(column), &table, &variable));
      EXPECT_TRUE(variable->GetType() == foo);
    }
  }
}

TEST_F(DeclarationHelpers, StaticInitialValueIsGuardedByAFirstCallFlag) {
  EnterMethod();
  // The mode must be static before x is declared, as that is when x gets its storage class.
  context->mSymbols->StaticStorageMode();
  SemBase* decls = CompileDeclaration(Name("x"), TypedName("Integer", IRDataType(kSInt32Type)), Int(5));
  SemBase* once = CompileStaticDeclaration(decls);
  ASSERT_TRUE(once && once->Code());
  std::vector<TacLine*> lines;
  for (TacBlockIterator it(once->Code()); it.Next();) lines.push_back(it.Value());
  // Room for the test, the setting of the flag and the label; the code for the initial value
  // stands between the last two.
  ASSERT_GE(lines.size(), 3u);
  TacLine const& test = *lines.front();
  TacLine const& set = *lines[1];
  TacLine const& label = *lines.back();
  // On the first call the flag is false, so control falls through, sets it and stores 5. On later
  // calls the flag is true and the jump goes to the label, past the initial value.
  EXPECT_EQ(test.opcode, TacOpcode::IfNEI);
  EXPECT_EQ(test.opB, gTacFalse);
  EXPECT_EQ(set.opcode, TacOpcode::Store);
  EXPECT_EQ(set.opA, gTacTrue);
  EXPECT_EQ(set.result, test.opA);  // the flag tested is the flag set
  EXPECT_EQ(label.opcode, TacOpcode::Label);
  EXPECT_EQ(label.opA, test.result);
  // The flag and the variable are static; the table is back to stack storage.
  TemporaryList* temps = once->Temporaries();
  // The flag is the only temporary, and it must be static too or it would not last from one call
  // to the next.
  ASSERT_EQ(temps->size(), 1u);
  EXPECT_EQ((*temps)[0]->GetStorageClass(), kStaticDataStorage);
  LocalSymbolTable* table = nullptr;
  VariableSymbol* x = nullptr;
  ASSERT_TRUE(context->mSymbols->LookupVariable(string("x"), &table, &x));
  EXPECT_EQ(x->GetStorageClass(), kStaticDataStorage);
  EXPECT_EQ(context->mSymbols->StorageMode(), kStackDataStorage);
  EXPECT_TRUE(log.errors.empty());
  // A Static clause of nothing but a reference is passed through unguarded.
  context->mSymbols->StaticStorageMode();
  // A bare name carries no code, so there is nothing to guard; the storage mode must go back to
  // the stack on this path as well.
  SemBase* plain = Name("y");
  EXPECT_EQ(CompileStaticDeclaration(plain), plain);
  EXPECT_EQ(context->mSymbols->StorageMode(), kStackDataStorage);
  LeaveMethod();
}

TEST_F(DeclarationHelpers, DeclaredTypesOfNames) {
  IRDataType int32(kSInt32Type);
  IRDataType vector = int32.AsArray(1);
  std::vector<SemBase*> bounds300;
  struct Row {
    char const* what;
    SemBase* type;
    // The number of bounds becomes the rank of the declared array, so two bounds on Integer give a
    // rank of 2.
    size_t bounds;
    std::vector<int> errors;
    IRDataType declared;
  };
  std::vector<Row> const rows = {
      {"plain", TypedName("Integer", int32), 0, {}, int32},
      {"two bounds", TypedName("Integer", int32), 2, {}, int32.AsArray(2)},
      {"255 bounds", TypedName("Integer", int32), 255, {}, int32.AsArray(255)},
      {"256 bounds", TypedName("Integer", int32), 256, {63}, int32},
      {"array of arrays", TypedName("Integer", vector), 1, {63}, vector},
      {"no type", Name("t"), 0, {63}, int32},
      {"unresolved type", TypedName("Foo", IRDataType(string("Foo"))), 0, {}, int32},
  };
  int n = 0;
  for (Row const& row : rows) {
    log.errors.clear();
    std::string name = "n" + std::to_string(n++);
    SimpleVector<SemBase*> bounds;
    for (size_t i = 0; i < row.bounds; ++i) bounds.push_back(Int(3));
    // The type nodes stand at column 0, so an error at 12 is known to be placed on the declared
    // name.
    SemBase* ident = Name(name.c_str(), 12);
    DeclareOneVar(ident, bounds, row.type, nullptr);
    EXPECT_EQ(log.Codes(), row.errors) << row.what;
    if (!row.errors.empty()) {
      EXPECT_EQ(log.errors[0].where.mStartColumn, 12) << row.what;
    }
    LocalSymbolTable* table = nullptr;
    VariableSymbol* variable = nullptr;
    // The variable must exist even after an error, with the element type or Int32 to fall back on,
    // so that later uses of the name find it.
    ASSERT_TRUE(context->mSymbols->LookupVariable(string(name.c_str()), &table, &variable)) << row.what;
    EXPECT_TRUE(variable->GetType() == row.declared) << row.what;
  }
}

TEST_F(DeclarationHelpers, StatementBlockClosesItsTable) {
  LocalSymbolTable* outerTable = context->mSymbols;
  PushSymTable(new BlockSymbolTable());
  // One label line is enough to make the statements' code non-empty.
  SemBase* statements = SemCode::New(IRDataType(), nullptr);
  statements->AddLine(TacOpcode::Label, context->GetLiteral(9, kSInt32Type), nilTacAddr, nilTacAddr);
  // The caller pushes the table and CompileStatementBlock pops it, so each call needs a push
  // before it.
  SemBase* block = CompileStatementBlock(statements);
  EXPECT_EQ(context->mSymbols, outerTable);
  ASSERT_TRUE(block && block->Code());
  EXPECT_FALSE(block->Code()->IsEmpty());
  PushSymTable(new BlockSymbolTable());
  // Null statements still give a node with a code block, only an empty one, and the table is
  // closed all the same.
  EXPECT_TRUE(CompileStatementBlock(nullptr)->Code()->IsEmpty());
  EXPECT_EQ(context->mSymbols, outerTable);
}

}  // namespace
