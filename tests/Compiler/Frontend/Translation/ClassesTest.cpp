// Class, interface, module and property declarations through the compile
// road: the functions a class gets (instance initialiser and finaliser,
// retriever, record initialiser) with their shapes and order, property
// storage, accessors and their calls, module blocks, access and nil checks,
// and the errors of declarations, including names of the generated space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TranslationHarness.h"

namespace {

// The link names of the functions of the program, in order.
std::vector<std::string> FunctionNames(Translation const& t) {
  std::vector<std::string> names;
  for (std::string const& line : t.tac) {
    if (line.rfind("Enter String \"", 0) != 0) continue;
    std::string::size_type end = line.find('"', 14);
    names.push_back(line.substr(14, end - 14));
  }
  return names;
}

bool HasFunction(Translation const& t, std::string const& name) {
  for (std::string const& n : FunctionNames(t))
    if (n == name) return true;
  return false;
}

std::string const kAnimal =
    "Class Animal\n"
    "  Dim name As String = \"x\"\n"
    "  Dim legs As Integer\n"
    "  Function Speak() As String\n"
    "  End Function\n"
    "  Function Walk() As Integer\n"
    "  End Function\n"
    "End Class\n";

TEST(ClassDeclarations, GeneratedFunctionsComeInTheirOrder) {
  Translation t = Translate(kAnimal +
                            "Class Dog\n  Inherits Animal\n  Dim tail As Integer = 1\n"
                            "  Function Speak() As String\n  End Function\nEnd Class\n");
  EXPECT_EQ(Errors(t), "");
  std::vector<std::string> names = FunctionNames(t);
  std::vector<std::string> expected = {"% main",
                                       "Animal.__Init",
                                       "Animal.__Exit",
                                       "Animal.__Lookup%x%",
                                       "Animal.__ctblinit",
                                       "Animal.Speak%s%o<Animal>",
                                       "Animal.Walk%i4%o<Animal>",
                                       "Dog.__Init",
                                       "Dog.__Lookup%x%",
                                       "Dog.__ctblinit",
                                       "Dog.Speak%s%o<Dog>"};
  EXPECT_EQ(names, expected);
}

TEST(ClassDeclarations, InstanceInitialiserAndFinaliser) {
  ExpectTacRows({
      // Field defaults assigned through the object base; nothing else.
      {kAnimal, "Animal.__Init",
       "Enter | GetParam(Object) | Baseref(Int32_24) | Lock(\"x\") | Store(field+0) "
       "| Store(\"x\") | Unlock | Leave"},
      // The String field is released from the object; the Integer is not touched.
      {kAnimal, "Animal.__Exit",
       "Enter | GetParam(Animal) | Baseref(Int32_24) | Store(String_field+0) "
       "| Zero(String_field+0) | Unlock | Leave"},
  });
  // A subclass releases only its own fields; the runtime runs each class's finaliser.
  Translation t = Translate(kAnimal + "Class Dog\n  Inherits Animal\n  Dim owner As String\nEnd Class\n");
  EXPECT_EQ(MatchTac(Function(t, "Dog.__Exit"), "Baseref | Store(String_field+8) | Zero | Unlock | Leave"),
            "");
  // Value-typed fields without defaults: neither function, and no record words for them.
  t = Translate("Class P\n  Dim x As Integer\n  Dim c As Color\n  Sub M()\n  End Sub\nEnd Class\n");
  EXPECT_EQ(Errors(t), "");
  EXPECT_FALSE(HasFunction(t, "P.__Init"));
  EXPECT_FALSE(HasFunction(t, "P.__Exit"));
  EXPECT_EQ(MatchTac(Function(t, "P.__ctblinit"), "Intrinsic(Int32_54) !FuncPtr Peek(Int32_36)"), "");
  // A shared String is the module's to release, not each object's: no instance finaliser,
  // and its subclass without counted fields of its own has none either.
  t = Translate("Class S\n  Shared label As String\n  Dim n As Integer\nEnd Class\n"
                "Class T\n  Inherits S\n  Dim m As Integer\nEnd Class\n");
  EXPECT_EQ(Errors(t), "");
  EXPECT_FALSE(HasFunction(t, "S.__Exit"));
  EXPECT_FALSE(HasFunction(t, "T.__Exit"));
  EXPECT_TRUE(HasFunction(t, "S.label.__Exit"));
}

TEST(ClassDeclarations, RetrieversAndRecordInitialisers) {
  ExpectTacRows({
      // Built on first use: the record variable tested, the initialiser called, the record returned.
      {kAnimal, "Animal.__Lookup%x%",
       "Enter | IfNEI(Class) | Call(\"Animal.) | Label | Leave(Class)"},
      {"Module Zoo\n  Class Cat\n  End Class\nEnd Module\n", "Zoo.Cat.__Lookup%x%",
       "Enter | IfNEI | Call(\"Zoo.Cat.) | Label | Leave"},
      // A root class: no parent record; the record is tested before anything is stored in it.
      {"Class E\nEnd Class\n", "E.__ctblinit",
       "Enter Intrinsic(Int32_122) | IfNEI(Class) | PutParam(Int32_0) | PutParam(Int32_0) "
       "| PutParam(Int32_0) | PutParam(Int32_0) | PutParam(Int32_1) | PutParam(Int32_0) "
       "| Intrinsic(Int32_54) | IfEQI(Class) | Poke(\"E\",_Int32_4) | Lock(\"E\") "
       "| Poke(Boolean_False,_Int32_16) | Poke(Int32_24,_Int32_12) | Peek(Int32_36) | Peek(Int32_60) "
       "| Label | Leave"},
      // Header: instance size, the initialiser and finaliser; methods by dispatch
      // number with their names (no reference taken: nobody would release it);
      // the fields' property entries (1: a plain field).
      {kAnimal, "Animal.__ctblinit",
       "PutParam(Int32_0) | PutParam(Int32_2) | PutParam(Int32_0) | PutParam(Int32_0) | PutParam(Int32_1) "
       "| PutParam(Int32_2) | Intrinsic(Int32_54) Poke(Int32_32,_Int32_12) "
       "FuncPtr(Init\") | Poke(Int32_20) | FuncPtr(Exit\") | Poke(Int32_28) "
       "| Peek(Int32_36) | FuncPtr(\"Animal.Speak%s%o<Animal>\") | Poke(Int32_0) "
       "| Poke(\"Speak%s%o<Animal>\",_Int32_4) | FuncPtr(\"Animal.Walk%i4%o<Animal>\") "
       "| Poke(Int32_8) | Poke(Int32_12) | Peek(Int32_60) | Poke(\"name%s%\",_Int32_0) "
       "| Poke(Int32_24,_Int32_4) | Poke(Int32_1,_Int32_8) | Poke(Int32_1,_Int32_12) "
       "| Poke(\"legs%i4%\",_Int32_16) | Poke(Int32_28,_Int32_20) !Lock Label"},
      // A subclass builds its parent's record first and re-stores every slot, its
      // override first; the parent's properties came with the copy.
      {kAnimal + "Class Dog\n  Inherits Animal\n  Function Speak() As String\n  End Function\nEnd Class\n",
       "Dog.__ctblinit",
       "IfNEI | Call(\"Animal.) | PutParam(Class) | PutParam(Int32_2) "
       "FuncPtr(\"Dog.Speak%s%o<Dog>\") | Poke(Int32_0) !FuncPtr(\"Animal.Speak\") "
       "FuncPtr(\"Animal.Walk%i4%o<Animal>\") | Poke(Int32_8) Peek(Int32_60) | Label"},
      // Accessors: the getter's address, 0 (nothing stored) for a missing setter.
      {"Class Q\n  Property Size As Integer\n    Get\n    End Get\n  End Property\nEnd Class\n",
       "Q.__ctblinit",
       "Peek(Int32_60) | Poke(\"Size%i4%\",_Int32_0) | Poke(Int32_24,_Int32_4) "
       "| FuncPtr(\"Q.Size.Get%i4%o<Q>i4\") | Poke(Int32_8) | Label"},
  });
}

TEST(ClassDeclarations, HandlerOfAnUndeclaredEventIsReportedAndSkippedAlone) {
  std::string const script =
      "Class A\n  Event Click()\n  Event Resize()\nEnd Class\n"
      "Class B\n  Inherits A\n"
      "  Sub OnClick() Handles Click\n  End Sub\n"
      "  Sub OnFoo() Handles Foo\n  End Sub\n"
      "  Sub OnResize() Handles Resize\n  End Sub\n"
      "End Class\n";
  Translation t = Translate(script);
  EXPECT_EQ(ErrorsWithTexts(t), "9:11[Foo]");
  EXPECT_EQ(MatchTac(Function(t, "B.__ctblinit"),
                     "Peek(Int32_44) | FuncPtr(\"B.OnClick) | Poke(Int32_0) | FuncPtr(\"B.OnResize) "
                     "| Poke(Int32_8) !FuncPtr(\"B.OnFoo) Label"),
            "");
}

TEST(ClassDeclarations, SharedAndModulePropertiesHaveStartUpAndShutDownFunctions) {
  std::string const script =
      "Class C\n  Shared count As Integer = 3\n  Shared label As String\n  Shared plain As Integer\n"
      "End Class\n"
      "Module M\n  Dim title As String = \"t\"\nEnd Module\n";
  Translation t = Translate(script);
  EXPECT_EQ(Errors(t), "");
  std::vector<std::string> names = FunctionNames(t);
  std::vector<std::string> expected = {"% main",      "C.__Lookup%x%",  "C.__ctblinit", "C.count.__Init",
                                       "C.label.__Exit", "M.title.__Init", "M.title.__Exit"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(MatchTac(Function(t, "C.count.__Init"), "Enter | Intrinsic(Int32_122) | Store(Int32_3) | Leave"), "");
  EXPECT_EQ(MatchTac(Function(t, "C.label.__Exit"), "Enter | Store(String) | Zero | Unlock | Leave"), "");
}

TEST(ClassDeclarations, PropertyStorageAndAccessorCalls) {
  std::string const klass =
      "Class C\n  Dim a As Integer\n  Dim b As Double\n"
      "  Property Size As Double\n    Get\n    End Get\n    Set\n    End Set\n  End Property\n"
      "End Class\n";
  ExpectTacRows({
      // A field: the object (nil-checked) plus the field's offset (a Double
      // aligned to 8) plus 24.
      {klass + "Dim o As C\no.b = 2\n", "% main",
       "IfNEI(Int32_0) | Intrinsic(Int32_104) | Label | Add(Int32_32) | Poke(Double)"},
      // Accessors take the object and the selector; the setter the converted value.
      {klass + "Dim o As C\nDim x As Double = o.Size\n", "% main",
       "Intrinsic(Int32_104) | Label | PutParam(C) | PutParam(Int32_0) | Call(\"C.Size.Get%f8%o<C>i4\")"},
      {klass + "Dim o As C\no.Size = 3\n", "% main",
       "Intrinsic(Int32_104) | Label | PutParam(C) | PutParam(Int32_0) | PutParam(Double) "
       "| Call(\"C.Size.Set%%o<C>i4f8\")"},
      // The accessors are methods of the class with their selector.
      {klass, "C.Size.Set", "Enter | GetParam(Double) | GetParam(Int32) | GetParam(C) | Lock(C)"},
      // Module accessors take no object; the Integer reaches the setter as Double.
      {"Module M\n  Property P As Double\n    Set\n    End Set\n  End Property\nEnd Module\nM.P = 3\n",
       "% main", "PutParam(Double_3) | Call(\"M.P.Set%%f8\")"},
      // No nil test when it is turned off (unrestricted compile).
      {"#pragma NilObjectChecking False\n" + klass + "Dim o As C\no.a = 1\n", "% main",
       "Call(\"%_initialize\") !Intrinsic(Int32_104) Add(Int32_24) | Poke", false},
  });
}

TEST(ClassDeclarations, AccessChecks) {
  std::string const family =
      "Class A\n  Protected Sub Prot()\n  End Sub\n  Private Sub Priv()\n  End Sub\nEnd Class\n"
      "Class B\n  Inherits A\n  Sub Use(a As A, b As B)\n    b.Prot()\n    a.Prot()\n  End Sub\nEnd Class\n"
      "Class U\n  Sub Use(a As A)\n    a.Prot()\n    a.Priv()\n  End Sub\nEnd Class\n";
  Translation t = Translate(family + "Dim x As A\nx.Prot()\n");
  // A subclass may use a protected member (through its own class or the
  // ancestor's); an unrelated class and module code may not.
  EXPECT_EQ(Errors(t), "16:54 17:54 21:54");
}

TEST(ClassDeclarations, DeclarationErrors) {
  ExpectErrorRows({
      {"Class A\nEnd Class\nClass C\nEnd Class\nClass B\n  Inherits A\n  Inherits C\nEnd Class\n", "7:25"},
      {"Class A\nEnd Class\nClass B\n  Implements A\nEnd Class\n", "4:27"},
      // Each class of a cycle is reported once, by the resolver.
      {"Class A\n  Inherits B\nEnd Class\nClass B\n  Inherits A\nEnd Class\n", "1:69 4:69"},
      // Inherits inside an interface is the pre-pass's business.
      {"Interface I\nEnd Interface\nInterface J\n  Inherits I\nEnd Interface\n", ""},
      // Accessor words.
      {"Class A\n  Property P As Integer\n    Get\n    End Set\n  End Property\nEnd Class\n", "4:92"},
      // Reading a property without Get, assigning one without Set.
      {"Class A\n  Property P As Integer\n    Set\n    End Set\n  End Property\n"
       "  Property G As Integer\n    Get\n    End Get\n  End Property\nEnd Class\n"
       "Dim o As A\nDim x As Integer = o.P\no.G = 1\n",
       "12:71 13:70"},
      {"Module M\n  Property P As Integer\n    Set\n    End Set\n  End Property\nEnd Module\n"
       "Dim x As Integer = M.P\n",
       "7:71"},
      // Global on a class member: refused once, no property is made.
      {"Class C\n  Global k As Integer\nEnd Class\n", "2:122"},
  });
  ExpectErrorRows({{"Class A\n  Property P As Integer\n    Fetch\n    End Fetch\n  End Property\nEnd Class\n",
                    "3:91[Fetch] 3:11"},
                   {"Class A\n  Property P As Integer\n    Get\n    End Set\n  End Property\nEnd Class\n",
                    "4:92[Get|Set]"}},
                  true);
}

TEST(ClassDeclarations, NamesOfTheGeneratedSpaceAreRefusedOnce) {
  ExpectErrorRows({
      // Members named like generated ones: the class still gets its own functions,
      // and New finds the generated retriever.
      {"Class C\n  Sub __Init()\n  End Sub\n  Sub __Exit()\n  End Sub\n  Function __New() As C\n"
       "  End Function\n  Sub __ctblinit()\n  End Sub\n  Function __Lookup() As Class\n  End Function\n"
       "End Class\nDim o As C = New C\n",
       "2:22 4:22 6:22 8:22 10:22"},
      // A shared field of the record variable's name would share its storage.
      {"Class C\n  Shared __ctbl As Class\nEnd Class\n", "2:22"},
      // Every kind of declaration.
      {"Class C\n  Dim __x As Integer\n  Const __k = 1\n  Event __E()\n"
       "  Property __P As Integer\n    Get\n    End Get\n  End Property\n"
       "  Sub S(__p As Integer)\n    Dim __t As Integer\n    Static __s As Integer\n    Const __c = 2\n"
       "    For __i As Integer = 1 To 2\n    Next\n  End Sub\nEnd Class\n",
       "2:22 3:22 4:22 5:22 9:22 10:22 11:22 12:22 13:22"},
      {"Module __M\n  Dim __v As Integer\nEnd Module\nDim __top As Integer\nFor __j As Integer = 1 To 2\nNext\n",
       "1:22 2:22 4:22 5:22"},
      // Text that conditional compilation skips, behind a condition only the
      // parse knows, is still declared by the pre-pass; behind one the
      // pre-pass knows too, it is declared nowhere.
      {"Const kOff = False\n#if kOff\nSub __New()\nEnd Sub\n#endif\n", "3:22"},
      {"#if False\nSub __New()\nEnd Sub\n#endif\n", ""},
      // One underscore is an ordinary name.
      {"Class C\n  Dim _x As Integer\n  Sub _S(_p As Integer)\n    Dim _t As Integer\n  End Sub\nEnd Class\n",
       ""},
  });
}

TEST(ModuleDeclarations, NestedModulesOpenTheirOwnScope) {
  std::string const script =
      "Module Outer\n  Dim v As Integer = 1\n  Module Inner\n    Private v As Integer = 2\n"
      "    Private Sub S()\n      v = 5\n    End Sub\n  End Module\n  Sub T()\n    v = 6\n  End Sub\nEnd Module\n";
  Translation t = Translate(script);
  EXPECT_EQ(Errors(t), "");
  // Each Sub reaches its own module's v first.
  std::vector<std::string> s = Function(t, "Outer.Inner.S");
  std::vector<std::string> u = Function(t, "Outer.T");
  ASSERT_FALSE(s.empty());
  ASSERT_FALSE(u.empty());
  std::string inner, outer;
  for (std::string const& line : s)
    if (line.find("Store Int32 5") == 0) inner = line.substr(line.find("->"));
  for (std::string const& line : u)
    if (line.find("Store Int32 6") == 0) outer = line.substr(line.find("->"));
  EXPECT_FALSE(inner.empty());
  EXPECT_FALSE(outer.empty());
  EXPECT_NE(inner, outer);
}

TEST(ObjectExpressions, NewConstructorsSelfAndSuper) {
  std::string const family =
      "Class Base\n  Dim n As Integer = 1\n  Sub Constructor(k As Integer)\n  End Sub\n"
      "  Function Get1() As Integer\n    Return n\n  End Function\nEnd Class\n"
      "Class Kid\n  Inherits Base\n  Function Get1() As Integer\n    Return Super.Get1() + 1\n"
      "  End Function\nEnd Class\n"
      "Class Bare\nEnd Class\n";
  ExpectTacRows({
      // The record from the retriever, the runtime allocates (and runs the
      // initialisers); the inherited constructor runs on the new object.
      {family + "Dim k As Kid = New Kid(3)\n", "% main",
       "Call(\"Kid.) | PutParam(Class) | Intrinsic(Int32_53) | PutParam(Kid) | PutParam(Int32_3) "
       "| CallVirtual"},
      // No constructor anywhere: allocation only.
      {family + "Dim b As Bare = New Bare\n", "% main",
       "Call(\"Bare.) | PutParam(Class) | Intrinsic(Int32_53) !CallVirtual !Call Store(Bare)"},
      // Super calls the parent's implementation directly, on self.
      {family, "Kid.Get1", "Baseref | PutParam(Kid) | Call(\"Base.Get1%i4%o<Base>\") | Add"},
      // Is compares references; IsA asks the runtime with the class record.
      {family + "Dim a As Base\nDim b As Base\nDim t As Boolean = a Is b\nt = a IsA Kid\n", "% main",
       "EQ(Base) Call(\"Kid.) | PutParam(Base) | PutParam(Class) | Intrinsic(Int32_57)"},
      // Class Of: a Nil object raises, and its word is never read.
      {family + "Dim a As Base\nDim c As Class = Class Of a\n", "% main",
       "IfNEI(Int32_0) | Intrinsic(Int32_104) | Zero(Class) | Jump | Label | Peek(Int32_4) | Label"},
      // A class reference is its record; its Name is the record's name word, referenced.
      {family + "Dim r As Class = Class Kid\nDim s As String = r.Name\n", "% main",
       "Call(\"Kid.) Peek(Int32_4) | Lock(String)"},
  });
  ExpectErrorRows({
      // Arguments to a class without constructors; a private constructor from elsewhere.
      {family + "Dim x As Bare = New Bare(3)\n", "17:9"},
      {"Class A\n  Private Sub Constructor()\n  End Sub\nEnd Class\n"
       "Class B\n  Sub M()\n    Dim a As A = New A\n  End Sub\nEnd Class\n",
       "7:109"},
      {"Sub T()\n  Dim k As Integer = New Integer\nEnd Sub\n", "2:63"},
      {"Interface I\nEnd Interface\nDim x As I = New I\n", "3:26"},
      // Super without a parent, outside a class; Self outside an instance method.
      {"Class A\n  Sub M()\n    Super.M()\n  End Sub\nEnd Class\n", "3:42 3:11 3:11"},
      {"Sub T()\n  Super.X()\nEnd Sub\n", "2:41 2:11 2:11"},
      {"Sub T()\n  Self.Y()\nEnd Sub\n", "2:32 2:11 2:11"},
      {"Dim t As Boolean = 3 IsA Integer\n", "1:2 1:63 1:2"},
  });
}

}  // namespace
