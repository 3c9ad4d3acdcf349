// Declaration text: symbols printed back as script declarations, with scope
// keywords by container, hidden private members, parameter forms, quoted
// library and alias names, and the misuse that is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/AssertCapture.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"

namespace {

// Copies by length rather than up to the first zero byte, so a stray one inside the text would
// make the comparison fail.
std::string Text(string const& s) { return std::string(s.CString(), s.Length()); }

MethodSymbol* NewMethod(char const* name, bool instance, MemberSymbol::Scope scope) {
  MethodSymbol* m = new MethodSymbol(string(name));
  // The implicit self parameter is what makes a method an instance method; without it, a method in
  // a class prints as Shared.
  if (instance) m->AddParameter(ParameterSymbol::NewImplicitSelf());
  m->SetScope(scope);
  return m;
}

ParameterSymbol* Param(char const* name, IRDataType const& type) {
  ParameterSymbol* p = new ParameterSymbol(string(name));
  p->SetType(type);
  return p;
}

class DeclarationText : public ::testing::Test {
 protected:
  // Three kinds of container, because the one passed to MakePrototype decides the scope words: a
  // public method is "Public" in a class and "Global" in a module, and has no scope word in a
  // unit.
  UnitSymbolTable unit{string("U")};
  ModuleSymbol module{string("M")};
  ClassSymbol cls{string("C")};
};

TEST_F(DeclarationText, MethodsByContainerAndScope) {
  // Self is parameter 0 and scale is parameter 1; the text lists scale and leaves self out.
  MethodSymbol* area = NewMethod("Area", true, MemberSymbol::kPublic);
  area->AddParameter(Param("scale", IRDataType(kDoubleType)));
  area->SetReturnType(IRDataType(kDoubleType));
  cls.AddMethod(area);
  EXPECT_EQ(Text(area->MakePrototype(&cls)),
            "Public Function Area(scale As Double) As Double\nEnd Function\n");

  // A private shared method of a class gives empty text, while the private instance method below
  // is still printed.
  MethodSymbol* hiddenShared = NewMethod("H", false, MemberSymbol::kPrivate);
  cls.AddMethod(hiddenShared);
  EXPECT_EQ(Text(hiddenShared->MakePrototype(&cls)), "");
  MethodSymbol* privInstance = NewMethod("Tick", true, MemberSymbol::kPrivate);
  // The text is copied after the parameter list, behind the word Handles.
  privInstance->mHandlesText = "Timer1.Action";
  cls.AddMethod(privInstance);
  EXPECT_EQ(Text(privInstance->MakePrototype(&cls)),
            "Private Sub Tick() Handles Timer1.Action\nEnd Sub\n");
  MethodSymbol* shared = NewMethod("Make", false, MemberSymbol::kProtected);
  cls.AddMethod(shared);
  EXPECT_EQ(Text(shared->MakePrototype(&cls)), "Protected Shared Sub Make()\nEnd Sub\n");

  // Private methods of a module are hidden as well.
  MethodSymbol* modPriv = NewMethod("P", false, MemberSymbol::kPrivate);
  module.AddMethod(modPriv);
  EXPECT_EQ(Text(modPriv->MakePrototype(&module)), "");

  MethodSymbol* getpid = NewMethod("getpid", false, MemberSymbol::kPublic);
  // A source library turns the method into a one-line Declare, with Lib and the quoted name before
  // the parameters and no End line.
  getpid->SetSourceLibrary(string("libc"));
  getpid->SetLinkID(string("GETPID"));  // same name but for case: no Alias
  getpid->SetReturnType(IRDataType(kSInt32Type));
  module.AddMethod(getpid);
  EXPECT_EQ(Text(getpid->MakePrototype(&module)),
            "Global Declare Function getpid Lib \"libc\" () As Int32\n");

  MethodSymbol* beep = NewMethod("Beep", false, MemberSymbol::kPublic);
  // A quote inside a library or alias name is doubled, so my"lib becomes "my""lib". The link name
  // differs from Beep by more than case, so Alias is written.
  beep->SetSourceLibrary(string("my\"lib"));
  beep->SetLinkID(string("Sys\"Beep"));
  unit.AddMethod(beep);
  EXPECT_EQ(Text(beep->MakePrototype(&unit)),
            "Declare Sub Beep Lib \"my\"\"lib\" Alias \"Sys\"\"Beep\" ()\n");

  // An event prints without a scope word, and being private does not hide it.
  MethodSymbol* ev = NewMethod("Changed", true, MemberSymbol::kPrivate);
  ev->SetDispatchMethod(MethodSymbol::Event);
  ev->AddParameter(Param("n", IRDataType(kSInt32Type)));
  cls.AddEvent(ev);
  EXPECT_EQ(Text(ev->MakePrototype(&cls)), "Event Changed(n As Int32)\n");

  // Methods of an interface print without scope word or End line. The interface was not added to
  // the module; passing the module as container is enough to get "Global".
  InterfaceSymbol iface(string("I"));
  MethodSymbol* draw = NewMethod("Draw", true, MemberSymbol::kPublic);
  iface.AddMethod(draw);
  EXPECT_EQ(Text(iface.MakePrototype(&module)), "Global Interface I\nSub Draw()\nEnd Interface\n");

  AssertCapture capture;
  // Protected has no meaning at unit level, so printing asserts instead of dropping the word.
  MethodSymbol* prot = NewMethod("Q", false, MemberSymbol::kProtected);
  unit.AddMethod(prot);
  EXPECT_THROW(prot->MakePrototype(&unit), AssertionFired);
  // Events are refused in a module.
  EXPECT_THROW(ev->MakePrototype(&module), AssertionFired);
  EXPECT_THROW(area->MakePrototype(nullptr), AssertionFired);
  // Self cannot be printed even when the right method is passed as its container.
  EXPECT_THROW(area->GetParameter(0)->MakePrototype(area), AssertionFired);  // self
  // A parameter's container is its method; passing the class that holds the method is refused.
  EXPECT_THROW(area->GetParameter(1)->MakePrototype(&cls), AssertionFired);
}

TEST_F(DeclarationText, ParameterForms) {
  MethodSymbol* m = NewMethod("F", false, MemberSymbol::kPublic);
  module.AddMethod(m);
  // One parameter and the text expected for it. Array brackets follow the name rather than the
  // type, so a rank of 3 prints as "g(,,) As Double".
  struct Row {
    ParameterSymbol* p;
    char const* text;
  } rows[] = {
      {Param("x", IRDataType(kSInt32Type).AsReference()), "ByRef x As Int32"},
      {Param("a", IRDataType(kStringType).AsArray(1)), "a() As String"},
      {Param("g", IRDataType(kDoubleType).AsArray(3).AsReference()), "ByRef g(,,) As Double"},
      {Param("n", IRDataType(kSInt32Type)), "n As Int32 = 5"},
      {Param("s", IRDataType(kStringType)), "Optional s As String"},
      {Param("v", IRDataType(kSInt32Type)), "Assigns v As Int32"},
      {Param("e", IRDataType(kSInt32Type)), "Extends e As Int32"},
      {Param("r", IRDataType(kSInt32Type).AsArray(1)), "ParamArray r() As Int32"},
  };
  // A default value with a type is written out after the declaration, as "= 5".
  rows[3].p->SetDefaultValue(ParameterDefaultValue(IRValue::SInt32(5), IRDataType(kSInt32Type)));
  // A default value without a type marks the parameter as omissible with no value to show, so it
  // prints as Optional.
  rows[4].p->SetDefaultValue(ParameterDefaultValue(IRValue(), IRDataType()));
  // The role supplies the leading keyword; the rest of the text keeps its usual form.
  rows[5].p->mRole = ParameterSymbol::kAssigns;
  rows[6].p->mRole = ParameterSymbol::kExtends;
  rows[7].p->mRole = ParameterSymbol::kParamArray;
  for (auto const& r : rows) {
    // The method gathers the parameters row by row, and each is printed alone with that method as
    // its container.
    m->AddParameter(r.p);
    EXPECT_EQ(Text(r.p->MakePrototype(m)), r.text);
  }
}

TEST_F(DeclarationText, ConstantsPropertiesAndEnums) {
  ConstantSymbol* hidden = new ConstantSymbol(string("K"));
  hidden->SetScope(MemberSymbol::kPrivate);
  cls.AddConstant(hidden);
  EXPECT_EQ(Text(hidden->MakePrototype(&cls)), "");
  // Private constants are normally left out, as with K above; this name is an exception and stays
  // visible with its scope word.
  ConstantSymbol* extra = new ConstantSymbol(string("_compiler_extrabytes"));
  extra->SetScope(MemberSymbol::kPrivate);
  extra->SetType(IRDataType(kSInt32Type));
  extra->SetValue(IRValue::SInt32(4));
  cls.AddConstant(extra);
  EXPECT_EQ(Text(extra->MakePrototype(&cls)), "Private Const _compiler_extrabytes = 4\n");
  ConstantSymbol* title = new ConstantSymbol(string("Title"));
  title->SetType(IRDataType(kStringType));
  // String values are written in quotes.
  title->SetValue(IRValue::String(string("Hi")));
  module.AddConstant(title);
  EXPECT_EQ(Text(title->MakePrototype(&module)), "Global Const Title = \"Hi\"\n");

  EnumSymbol* e = new EnumSymbol(string("Shade"));
  e->SetElementType(IRDataType(kSInt32Type));
  // No value is set, so it prints as 0. Inside an enum a constant is a bare "name = value" line
  // without scope or Const.
  ConstantSymbol* red = new ConstantSymbol(string("Red"));
  red->SetType(IRDataType(kSInt32Type));
  e->AddConstant(red);
  module.AddType(e);
  EXPECT_EQ(Text(e->MakePrototype(&module)), "Global Enum Shade As Int32\nRed = 0\nEnd Enum\n");

  PropertySymbol* getOnly = new PropertySymbol(string("Width"));
  // With custom accessors a property prints as a block, with a section for each accessor it has;
  // no setter is given, so there is no Set part. The getter's own private scope does not affect
  // the property's "Public".
  getOnly->mCustomAccessors = true;
  getOnly->SetType(IRDataType(kSInt32Type));
  MethodSymbol* getter = NewMethod("Width.Get", true, MemberSymbol::kPrivate);
  cls.AddMethod(getter);
  getOnly->SetGetter(getter);
  cls.AddProperty(getOnly);
  EXPECT_EQ(Text(getOnly->MakePrototype(&cls)),
            "Public Property Width As Int32\nGet\nEnd Get\nEnd Property\n");
  // Private hides a property that has accessors, but the stored one below prints although it is
  // private too.
  getOnly->SetScope(MemberSymbol::kPrivate);
  EXPECT_EQ(Text(getOnly->MakePrototype(&cls)), "");

  PropertySymbol* stored = new PropertySymbol(string("Grid"));
  // A property without custom accessors prints as a Dim, with its rank after the name: two
  // dimensions give "Grid(,)".
  stored->SetType(IRDataType(kSInt32Type).AsArray(2));
  stored->SetScope(MemberSymbol::kPrivate);
  stored->mShared = true;
  cls.AddProperty(stored);
  EXPECT_EQ(Text(stored->MakePrototype(&cls)), "Private Shared Dim Grid(,) As Int32\n");
}

TEST_F(DeclarationText, TypeBlocks) {
  ClassSymbol* top = new ClassSymbol(string("C"));
  unit.AddType(top);
  EXPECT_EQ(Text(top->MakePrototype(&unit)), "Class C\nEnd Class\n");
  // The same class prints differently for another container: the argument decides, not the table
  // the class was added to.
  EXPECT_EQ(Text(top->MakePrototype(&module)), "Global Class C\nEnd Class\n");

  ClassSymbol base(string("Base"));
  base.mLinkName = "Base";
  InterfaceSymbol iface(string("I"));
  iface.mLinkName = "I";
  ClassSymbol* full = new ClassSymbol(string("D"));
  full->SetSuperclassType(IRDataType(kObjectType, &base));
  full->AddImplementedInterface(IRDataType(kObjectType, &iface));
  // The members are added as method, constant, event, but the text groups them by kind: constants,
  // then events, then methods, after the Inherits and Implements lines.
  full->AddMethod(NewMethod("Run", true, MemberSymbol::kPublic));
  ConstantSymbol* k = new ConstantSymbol(string("K"));
  k->SetType(IRDataType(kSInt32Type));
  full->AddConstant(k);
  MethodSymbol* ev = NewMethod("Done", true, MemberSymbol::kPublic);
  ev->SetDispatchMethod(MethodSymbol::Event);
  full->AddEvent(ev);
  module.AddType(full);
  EXPECT_EQ(Text(full->MakePrototype(&module)),
            "Global Class D\nInherits Base\nImplements I\nPublic Const K = 0\n"
            "Event Done()\nPublic Sub Run()\nEnd Sub\nEnd Class\n");

  // A delegate whose invoker has been given no signature yields empty text.
  DelegateSymbol* none = new DelegateSymbol(string("D0"));
  module.AddType(none);
  EXPECT_EQ(Text(none->MakePrototype(&module)), "");
  DelegateSymbol* d = new DelegateSymbol(string("Op"));
  // A delegate's signature lives on its invoker. The text puts a space between name and parameter
  // list, unlike a Sub or Function.
  d->Invoker()->AddParameter(Param("a", IRDataType(kSInt32Type)));
  d->Invoker()->AddParameter(Param("b", IRDataType(kSInt32Type)));
  d->Invoker()->SetReturnType(IRDataType(kSInt32Type));
  module.AddType(d);
  EXPECT_EQ(Text(d->MakePrototype(&module)),
            "Global Delegate Function Op (a As Int32, b As Int32) As Int32\n");

  StructureSymbol* s = new StructureSymbol(string("Rec"));
  StructureFieldSymbol* name = new StructureFieldSymbol(string("name"));
  name->SetType(IRDataType(kStringType));
  // A string size prints as a fixed length, "String * 32".
  name->mStringSize = 32;
  StructureFieldSymbol* a = new StructureFieldSymbol(string("a"));
  a->SetType(IRDataType(kSInt32Type).AsArray(1));
  // The upper bound itself is written in the brackets, so 9 gives "a(9)", not an element count.
  a->mUpperBound = 9;
  s->AddField(name);
  s->AddField(a);
  module.AddType(s);
  EXPECT_EQ(Text(s->MakePrototype(&module)),
            "Global Structure Rec\nname As String * 32\na(9) As Int32\nEnd Structure\n");

  AssertCapture capture;
  // A field is printed as part of its structure; a module as its container is refused.
  EXPECT_THROW(name->MakePrototype(&module), AssertionFired);
}

TEST_F(DeclarationText, ModulesAndUnitsInGroupOrder) {
  ModuleSymbol* m = new ModuleSymbol(string("Tools"));
  unit.AddModule(m);
  // The members go in as method, class, property, inner module, constant. They come out as
  // property, constant, method, class, inner module, so the order of the Add calls does not show
  // between groups.
  MethodSymbol* run = NewMethod("Run", false, MemberSymbol::kPublic);
  m->AddMethod(run);
  m->AddType(new ClassSymbol(string("W")));
  PropertySymbol* p = new PropertySymbol(string("Count"));
  p->SetType(IRDataType(kSInt32Type));
  m->AddProperty(p);
  ModuleSymbol* inner = new ModuleSymbol(string("Inner"));
  // Unlike a private method of a module, a private module is still printed, with its scope word.
  inner->SetScope(MemberSymbol::kPrivate);
  m->AddModule(inner);
  ConstantSymbol* k = new ConstantSymbol(string("K"));
  k->SetType(IRDataType(kSInt32Type));
  m->AddConstant(k);
  // Added to the unit after Tools, yet printed before it: the unit writes its methods ahead of its
  // modules.
  unit.AddMethod(NewMethod("Main", false, MemberSymbol::kPublic));

  // A unit is outermost and takes no container, and Tools directly inside it has no scope word,
  // while the public members of Tools get "Global".
  EXPECT_EQ(Text(unit.MakePrototype()),
            "Sub Main()\nEnd Sub\n"
            "Module Tools\nGlobal Dim Count As Int32\nGlobal Const K = 0\nGlobal Sub Run()\n"
            "End Sub\nGlobal Class W\nEnd Class\nPrivate Module Inner\nEnd Module\nEnd Module\n");

  AssertCapture capture;
  GlobalSymbolTable g;
  // Units and the global table stand inside nothing, so being given a container is refused.
  EXPECT_THROW(unit.MakePrototype(&module), AssertionFired);
  EXPECT_THROW(g.MakePrototype(&module), AssertionFired);
  // A module cannot be declared inside a class.
  EXPECT_THROW(m->MakePrototype(&cls), AssertionFired);
  ModuleSymbol unnamed{string()};
  EXPECT_THROW(unnamed.MakePrototype(&unit), AssertionFired);
}

}  // namespace
